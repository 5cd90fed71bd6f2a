// ondivex: the water surface as an interactive windowed demo and as a
// screensaver ("/s"; "/p" ends at once, "/c" shows the about box).
//
//   ondivex [GRID] [/s | /p | /c] [-root | -window-id ID] [options]
//           [-trace] [framework switches]
//
// A leading number is the grid's side in cells (512 by default). -root,
// -window-id and XSCREENSAVER_WINDOW draw into an existing X window as a
// screensaver daemon asks; the program then behaves as with "/s" and ends on
// SIGTERM; the rain then starts from the clock unless -seed fixes it. The
// options are in app/program_options.h (--help lists them). -trace writes a
// line on standard output for every change of state a person can cause and
// every device event.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "app/controls.h"
#include "app/device_callbacks.h"
#include "app/program_options.h"
#include "app/run_modes.h"
#include "app/scene_callbacks.h"
#include "app/trace.h"
#include "framework/library_names.h"
#include "platform/d3d9/rasterizer_threads.h"
#include "framework/win32/command_line.h"
#include "framework/win32/messagebox.h"
#include "framework/win32/termination_signals.h"
#include "scene/library_messages.h"

namespace {

const wchar_t kWindowTitle[] = L"Shader 2.0 Ondivex V. 1.1 (Build:Tue May 24 09:50:34 2005)";
// The program's exit code for a grid or an option it cannot use.
constexpr int kExitBadStart = 2;

// The size the program asks for its own window: -geometry's, else the
// grid's.
void suggestedWindowSize(const ProgramOptions& options, int* width, int* height) {
    *width = options.geometry.width.value_or(windowSideForGrid(app.gridWidth));
    *height = options.geometry.height.value_or(windowSideForGrid(app.gridHeight));
}

// The first frame's work: the window DXUTCreateDevice will make (or take),
// and the grid, which takes the water's shape on it.
RasterizerWork plannedWork(const ProgramOptions& options) {
    RasterizerWork work;
    int width, height;
    suggestedWindowSize(options, &width, &height);
    DXUTPlannedBackBufferSize(app.startWindowed, width, height, &work.windowWidth,
                              &work.windowHeight);
    gridForScreen(std::clamp(app.startGridSize, 1, kMaxGridSide), work.windowWidth,
                  work.windowHeight, 0, 0, &work.gridWidth, &work.gridHeight);
    work.packedGrid = app.layout == kPackedLayout;
    return work;
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, const char* argumentText, int) {
    // SIGTERM, SIGINT and SIGHUP end the program from the first moment,
    // while a message box is up too; it then ends by the signal.
    catchTerminationSignals();
    if (drawsIntoAnotherWindow(processArguments(), std::getenv("XSCREENSAVER_WINDOW")))
        setMessageBoxesShown(false);
    showLibraryCompilerMessages();
    // The command line is read before anything else, so that --help,
    // --version and a bad option need no display.
    ProgramOptions options;
    std::string optionProblem;
    const bool optionsRead = parseProgramOptions(
        processArguments(), std::getenv("XSCREENSAVER_WINDOW"), &options, &optionProblem);
    enableTrace(options.trace);
    if (options.showHelp) {
        std::fputs(programUsage().c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("%s\n", programVersionLine().c_str());
        return 0;
    }
    if (!optionsRead) {
        std::fprintf(stderr, "ondivex: %s\n", optionProblem.c_str());
        return kExitBadStart;
    }
    // Everything that opens the display reads DISPLAY, and nothing has yet.
    if (options.display) setenv("DISPLAY", options.display->c_str(), 1);
    // The strongest run-mode word decides: "/p" over "/c", "/c" over "/s".
    if (options.runMode == RunMode::preview) std::exit(0);
    if (options.runMode == RunMode::about) {
        showAboutBox();
        std::exit(0);
    }
    // A window handed over by a screensaver daemon is a screensaver's.
    const bool existingWindow = options.target != DrawTarget::ownWindow;
    if (options.runMode == RunMode::screensaver || existingWindow) {
        changeToProgramFolder(argumentText);
        app.startWindowed = false;
        app.showControls = false;
        app.rain.rainEnabled = true;
        app.screensaverMode = true;
        app.handedOverWindow = existingWindow;
    } else {
        app.screensaverMode = false;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::uint32_t rainSeed = chooseRainSeed(
        options.rainSeed, existingWindow,
        (std::uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    app.rain.positions.seed(rainSeed);
    app.startGridSize = options.gridSize      ? *options.gridSize
                        : options.leadingGrid ? *options.leadingGrid
                        : app.screensaverMode ? kScreensaverGrid
                                              : app.startGridSize;

    DXUTSetCallbackDeviceCreated(onCreateDevice);
    DXUTSetCallbackDeviceReset(onResetDevice);
    DXUTSetCallbackDeviceLost(onLostDevice);
    DXUTSetCallbackDeviceDestroyed(onDestroyDevice);
    DXUTSetCallbackMsgProc(handleMessage);
    DXUTSetCallbackKeyboard(onKeyboard);
    DXUTSetCallbackFrameRender(onFrameRender);
    DXUTSetCallbackFrameMove(onFrameMove);
    DXUTSetCallbackMouse(onMouse, true);
    // The cursor shows in full screen only as a screensaver; it stays inside
    // the window whenever the device is full screen.
    DXUTSetCursorSettings(app.screensaverMode, true);

    initApplication();
    if (app.screensaverMode) applyScreensaverDefaults();
    applyProgramOptions(options);
    DXUTInit(true, true, true);

    if (options.target == DrawTarget::rootWindow) DXUTUseExistingWindow(DXUT_ROOT_WINDOW);
    else if (options.target == DrawTarget::existingWindow) DXUTUseExistingWindow(options.windowId);
    // The software rasteriser's thread count follows the first frame's work,
    // the grid's cells and the window's pixels; it must be set before the
    // first GL context exists (a grid refused below is past caring).
    const RasterizerThreadChoice threads = chooseRasterizerThreads(plannedWork(options));
    // A grid without cells or beyond the driver's textures is refused before
    // any window exists.
    const std::wstring problem =
        gridSizeProblem(app.gridWidth, app.gridHeight, gridSideLimit(app.gridWidth, app.gridHeight));
    if (!problem.empty()) {
        MessageBoxW(nullptr, problem.c_str(), L"Ondivex", MB_ICONERROR);
        return kExitBadStart;
    }
    trace("start grid %dx%d %s", app.gridWidth, app.gridHeight,
          app.screensaverMode ? "screensaver" : "demo");
    trace("seed %u", (unsigned)rainSeed);
    trace("wind %.2f", app.wind);
    if (threads.source == RasterizerThreadChoice::Source::Grid)
        trace("threads %d for %dx%d in %dx%d", threads.threads, threads.work.gridWidth,
              threads.work.gridHeight, threads.work.windowWidth, threads.work.windowHeight);
    if (options.target == DrawTarget::rootWindow) trace("window root");
    else if (options.target == DrawTarget::existingWindow) trace("window 0x%lx", options.windowId);
    HICON icon = loadProgramIcon();
    DXUTCreateWindow(kWindowTitle, nullptr, icon, nullptr, options.geometry.x.value_or(CW_USEDEFAULT),
                     options.geometry.y.value_or(CW_USEDEFAULT));
    DXUTDestroyIcon(icon);
    int windowWidth, windowHeight;
    suggestedWindowSize(options, &windowWidth, &windowHeight);
    DXUTCreateDevice(D3DADAPTER_DEFAULT, app.startWindowed, windowWidth, windowHeight,
                     isDeviceAcceptable, modifyDeviceSettings);
    DXUTMainLoop();
    return DXUTGetExitCode();
}

int main(int argc, char** argv) {
    setProcessCommandLine(argc, argv);
    const int code = WinMain(nullptr, nullptr, commandLineArgumentText(), 0);
    // After a signal the exit ends by that signal (termination_signals.h).
    if (terminationRequested()) trace("end by signal %d", terminationSignal());
    else trace("exit %d", code);
    return code;
}
