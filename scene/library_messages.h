// The library's effect messages, shown as the programs show those of their
// own media (message boxes, or standard error where boxes are not shown).
// The library itself shows nothing: it returns its failures and hands
// compiler warnings to a handler.
#pragma once

// From now on, compiler warnings on a library effect show in an "HLSL
// Compile Error" box, as they come.
void showLibraryCompilerMessages();

// When a library effect could not be loaded since the library started
// (clEffectError), shows its message in a box, "HLSL Compile Error" for the
// compiler's messages and "Critical Error" otherwise, and returns true.
bool showLibraryEffectError();
