// What the command line chooses before anything else: the screensaver's
// switches, the about box, the program's folder and the window's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32/win32codes.h"

// The about box of "/c": "Implict Ondivex", and waits until it is closed.
void showAboutBox();

// Screensaver mode: makes the folder the program's media are read from the
// working directory. The folder is found from the running executable, not
// from the argument text, which is accepted and not needed.
void changeToProgramFolder(const char* argumentText);

// The program's window icon: textures/icon.png from the media folders, or
// null (the framework's own icon) when it cannot be read. Free it with
// DXUTDestroyIcon.
HICON loadProgramIcon();

// The leading integer of the argument text as atoi reads it, or `fallback`
// when the text is empty or the number is 0.
int gridSizeFromArguments(const char* argumentText, int fallback);

// The window's side for a grid side: 128 up to 64 cells, else twice the
// cells, at most 600.
int windowSideForGrid(int gridSide);

// The grid of a screensaver drawing into a daemon's window, whose cells
// stay square: `longerSide` cells along the window's longer side, the other
// side scaled by the window's aspect and rounded (at least 1). A window of
// no size gives a square grid.
void gridForWindow(int longerSide, int windowWidth, int windowHeight, int* width, int* height);

// The reason a grid of width x height cannot be simulated when a side lies
// outside 1 to maxSide (0: no upper limit known yet), or "" when it can.
std::wstring gridSizeProblem(int width, int height, int maxSide);

// The rain's first state: the one given with -seed; else, drawing into a
// window handed over (a daemon's), one made from the clock's nanoseconds, so
// that each activation rains differently; else the generator's own start,
// the fixed sequence of the demo and of "/s".
std::uint32_t chooseRainSeed(const std::optional<std::uint32_t>& given, bool handedOverWindow,
                             std::uint64_t clockNanoseconds);
