// What the command line chooses before anything else: the screensaver's
// switches, the about box, the program's folder and the window's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/win32/win32codes.h"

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

// The screensaver's own defaults, for water that moves for whoever passes:
// a coarser grid (the floor is drawn per pixel, so it stays as crisp) whose
// rings cross the pool within about 8 seconds at 60 frames a second at this
// velocity, and the wind's ripples (kScreensaverWind). The demo keeps 512
// cells, 0.30 and still water.
constexpr int kScreensaverGrid = 256;
constexpr int kScreensaverVelocityHundredths = 70;

// The largest grid side the program accepts before it asks the device; the
// device's own, usually lower, limit is checked once it exists. Every size
// computed from a side up to this one fits an int.
constexpr int kMaxGridSide = 1 << 15;

// Every OpenGL 3.3 driver offers textures of this many texels a side.
constexpr int kSideEveryDriverOffers = 1024;

// The largest side a grid of width x height may have: kMaxGridSide, or the
// driver's texture limit when a side goes beyond kSideEveryDriverOffers
// (the driver is then asked, without a window; see driverMaxTextureSize).
int gridSideLimit(int width, int height);

// The window's side for a grid side: 128 up to 64 cells, else twice the
// cells, at most 600.
int windowSideForGrid(int gridSide);

// True when the program draws into a window that a screensaver daemon or
// another program owns (-root, -window-id, or XSCREENSAVER_WINDOW set), read
// from the raw arguments so that it holds even when an option is malformed.
// Nobody can answer a dialog there: messages go to standard error.
bool drawsIntoAnotherWindow(const std::vector<std::string>& arguments,
                            const char* screensaverWindow);

// The grid on a screen of this size in every run mode, whose cells are
// square on the screen: `longerSide` cells along the longer side of the
// pool's water (pool_layout.h), the other side in proportion and rounded (at
// least 1); then each side doubled, or halved toward zero, once a step
// (stepsX, stepsY: positive doubles, negative halves; the keys X and Y). A
// screen of no size gives a square grid.
void gridForScreen(int longerSide, int screenWidth, int screenHeight, int stepsX, int stepsY,
                   int* width, int* height);

// The steps of gridForScreen taken back toward none, each side on its own,
// until that side lies within 1 to maxSide cells: a resize can make the
// halvings and doublings the keys took too many for the new shape. A side
// with no steps is left as it is.
void fitGridSteps(int longerSide, int screenWidth, int screenHeight, int maxSide, int* stepsX,
                  int* stepsY);

// The reason a grid of width x height cannot be simulated when a side lies
// outside 1 to maxSide (0: no upper limit), or "" when it can.
std::wstring gridSizeProblem(int width, int height, int maxSide);

// The rain's first state: the one given with -seed; else, drawing into a
// window handed over (a daemon's), one made from the clock's nanoseconds, so
// that each activation rains differently; else the generator's own start,
// the fixed sequence of the demo and of "/s".
std::uint32_t chooseRainSeed(const std::optional<std::uint32_t>& given, bool handedOverWindow,
                             std::uint64_t clockNanoseconds);
