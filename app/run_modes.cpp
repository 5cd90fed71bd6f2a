/*
 * Answers the questions that come up before and around the simulation: which folder to work in,
 * how large the window and the grid may be, whether another program owns the window, and how the
 * rain starts. The grid functions build on one another. fitGridSteps recomputes the sides through
 * gridForScreen after each step it takes back, and gridSizeProblem then judges the sides that
 * remain. None of them keeps state, so a caller must store the steps and sizes it gets back.
 */
#include "app/run_modes.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/trace.h"
#include "framework/library_names.h"
#include "media/media_files.h"
#include "platform/d3d9/headless.h"
#include "framework/dxut/dxut.h"
#include "framework/win32/messagebox.h"
#include "platform/win32/text_encoding.h"
#include "scene/pool_layout.h"
#include "scene/rain.h"

void showAboutBox() {
    MessageBoxA(nullptr,
                "Ondivex\n"
                "Written by the Ondivex developers\n"
                " https://ondivex.example.org\n"
                "Hit ESC to exit the Screensaver\n"
                "Hit F1 for help ",
                "Implict Ondivex", MB_OK);
}

void changeToProgramFolder(const char*) {
    const std::string folder = utf8FromWide(programMediaFolder());
    // A failure is only traced, and the program goes on in the folder it was started from.
    if (folder.empty() || chdir(folder.c_str()) != 0)
        trace("folder unchanged: %s", folder.empty() ? "the executable is not known" : folder.c_str());
    else
        trace("folder %s", folder.c_str());
}

HICON loadProgramIcon() { return DXUTLoadIconFromFile(findMediaPath(L"textures/icon.png").c_str()); }

int gridSideLimit(int width, int height) {
    if (std::max(width, height) <= kSideEveryDriverOffers) return kMaxGridSide;
    const unsigned driver = driverMaxTextureSize();
    // A limit of 0 from the driver counts as no answer and leaves kMaxGridSide in force.
    return driver > 0 ? (int)std::min<unsigned>(driver, kMaxGridSide) : kMaxGridSide;
}

int windowSideForGrid(int gridSide) {
    if (gridSide <= 64) return 128;
    return gridSide > 300 ? 600 : 2 * gridSide;
}

bool drawsIntoAnotherWindow(const std::vector<std::string>& arguments,
                            const char* screensaverWindow) {
    if (screensaverWindow && *screensaverWindow) return true;
    for (const std::string& a : arguments) {
        // Cutting at '=' lets "--window-id=0x1a" match by its name; without a '=' the whole
        // argument is compared.
        const std::string name = a.substr(0, a.find('='));
        if (name == "-root" || name == "--root" || name == "-window-id" || name == "--window-id")
            return true;
    }
    return false;
}

namespace {

int stepped(int side, int steps) {
    for (; steps > 0; --steps) side = side > (1 << 30) ? side : side * 2;
    // Integer halving drops remainders and can reach 0: 5 goes to 2, 1, then 0.
    for (; steps < 0; ++steps) side /= 2;
    return side;
}

}  // namespace

void gridForScreen(int longerSide, int screenWidth, int screenHeight, int stepsX, int stepsY,
                   int* width, int* height) {
    *width = *height = longerSide;
    if (screenWidth > 0 && screenHeight > 0 && longerSide > 0)
        gridForWater(poolLayoutFor(screenWidth, screenHeight), longerSide, width, height);
    *width = stepped(*width, stepsX);
    *height = stepped(*height, stepsY);
}

void fitGridSteps(int longerSide, int screenWidth, int screenHeight, int maxSide, int* stepsX,
                  int* stepsY) {
    auto fits = [&](int side) { return side >= 1 && side <= maxSide; };
    int width = 0, height = 0;
    gridForScreen(longerSide, screenWidth, screenHeight, *stepsX, *stepsY, &width, &height);
    // The width is computed afresh from longerSide, since undoing a halving by doubling would lose
    // the dropped remainders. A width of 256 with 3 steps is 2048; under a maxSide of 1024 one
    // step is taken back, leaving 2 steps and 1024 cells.
    while (*stepsX != 0 && !fits(width)) {
        *stepsX += *stepsX > 0 ? -1 : 1;
        gridForScreen(longerSide, screenWidth, screenHeight, *stepsX, *stepsY, &width, &height);
    }
    while (*stepsY != 0 && !fits(height)) {
        *stepsY += *stepsY > 0 ? -1 : 1;
        gridForScreen(longerSide, screenWidth, screenHeight, *stepsX, *stepsY, &width, &height);
    }
}

std::wstring gridSizeProblem(int width, int height, int maxSide) {
    const bool tooSmall = width < 1 || height < 1;
    const bool tooLarge = maxSide > 0 && (width > maxSide || height > maxSide);
    if (!tooSmall && !tooLarge) return L"";
    // With one side too small and the other too large, the range with the upper limit is named, as
    // it covers both.
    const std::wstring range = tooLarge ? L"1 to " + std::to_wstring(maxSide) + L" cells"
                                        : L"at least 1 cell";
    return L"The grid " + std::to_wstring(width) + L" x " + std::to_wstring(height) +
           L" cannot be used: each side must be " + range + L".";
}

std::uint32_t chooseRainSeed(const std::optional<std::uint32_t>& given, bool handedOverWindow,
                             std::uint64_t clockNanoseconds) {
    if (given) return *given;
    if (!handedOverWindow) return RainPositions::kFirstState;
    // Folds the upper half into the lower before the cut to 32 bits: 0x0000000500000003 gives 3 ^
    // 5 = 6.
    return (std::uint32_t)(clockNanoseconds ^ (clockNanoseconds >> 32));
}
