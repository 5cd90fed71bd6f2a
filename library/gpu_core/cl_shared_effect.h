// The library's effects, each shared by every object of one class: the first
// object loads the file from shader/ and looks up every technique and
// parameter the class uses, the last one releases it.
//
// The library cannot work without its effects, but it neither ends the
// process nor shows anything when one is missing: the object being created
// fails (its create returns the failure and everything it had taken is
// released), and the first such failure since the library started is kept
// with a message for the caller to show (`clEffectError`). The message names
// the file and what is missing, or the folders searched, ONDIVEX_DATA_DIR
// among them. Compiler warnings on an effect that loads go to the handler
// set with `clSetCompilerMessageHandler`; without one they are dropped.
#pragma once

#include <initializer_list>
#include <string>

#include "media/effect_loading.h"

struct clError {
    HRESULT result = S_OK;  // S_OK while no effect has failed
    EffectFailure kind = EffectFailure::none;  // what went wrong
    std::string fileName;  // "clVector.fx"
    std::string message;   // UTF-8, one or more lines, ready to print
};

// The first effect failure since clInitDevice or clClearEffectError.
const clError& clEffectError();
void clClearEffectError();

// Receives the compiler's messages on a library effect that was created
// (warnings): the file's name and the text, both UTF-8.
using clCompilerMessageHandler = void (*)(const char* fileName, const char* text, void* context);
// Replaces the handler; null drops the messages (the default).
void clSetCompilerMessageHandler(clCompilerMessageHandler handler, void* context);

// Adds one user of the effect in *effect, counted in *users: the first loads
// it. On failure nothing is counted, *effect stays null, the failure is
// recorded for clEffectError and returned.
HRESULT clAcquireEffect(ID3DXEffect** effect, int* users, const wchar_t* fileName,
                        std::initializer_list<EffectName> techniques,
                        std::initializer_list<EffectName> parameters);
// Removes one user; the last releases the effect.
void clReleaseEffect(ID3DXEffect** effect, int* users);
