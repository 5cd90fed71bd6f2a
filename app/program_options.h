// The program's own options, read beside the screensaver switches of the
// argument text ("/s", "/p", "/c", the leading grid number) and the
// framework's switches, which they do not collide with:
//
//   -root               draw into the root window: the one a screensaver
//                       daemon names in XSCREENSAVER_WINDOW (its "virtual
//                       root"), else the screen's
//   -window-id ID       draw into the existing X window ID (decimal, or
//                       hexadecimal after 0x)
//   -grid N             N cells along the water's longer side (wins over a
//                       leading number)
//   -velocity V         wave velocity, 0.10 to 1.00 (whole hundredths)
//   -rain-interval N    frames between rain drops, 1 to 100
//   -damping D          how fast the waves calm, 0 (never) to 0.05 per step
//   -layout 1|4         grid cells per texel of the water's vectors (4, as
//                       2 x 2 blocks, by default: the faster)
//   -seed N             the rain's first state, 0 to 4294967295
//   -delay N            frames at least N microseconds apart, 0 to 1000000
//                       (0: as the display paces them)
//   -wireframe          start with the water drawn as lines
//   -fps                start with the text overlay (frame statistics) shown
//   -trace              a line on standard output for every change of state
//   -help, -h           the usage text on standard output
//   -version            the program's name and version on standard output
//
// Every option is also taken with two dashes (--root, --grid 256), and a
// valued one in the double-dash form as --name=VALUE too (--grid=256), as
// the daemons and their users write them. A token starting with '-' that is
// neither one of these, a framework switch nor a number is an unknown
// option.
//
// The run-mode words count only as whole arguments: "/s" (the screensaver),
// "/c" (the about box) and "/p" (end at once), the last two also with a
// window handle as "/c:1234" or "/p 1234"; given together, "/p" wins over
// "/c" and "/c" over "/s". A number that stands first is the grid's side.
// Any other argument without a dash is refused.
//
// A daemon starts its screensaver with -root (the command its users list) and
// names its own window in the environment variable XSCREENSAVER_WINDOW; with
// neither -root nor -window-id that variable, when it is set and not empty,
// names the window too. -window-id always wins over the variable; when both
// -root and -window-id are given, the later wins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class DrawTarget { ownWindow, rootWindow, existingWindow };
// In the order in which they win over each other.
enum class RunMode { demo, screensaver, about, preview };

struct ProgramOptions {
    RunMode runMode = RunMode::demo;
    std::optional<int> leadingGrid;  // the first argument's number, unless 0
    DrawTarget target = DrawTarget::ownWindow;
    unsigned long windowId = 0;  // for existingWindow
    std::optional<int> gridSize;
    std::optional<int> velocityHundredths;
    std::optional<int> rainInterval;
    std::optional<float> damping;
    std::optional<int> layout;
    std::optional<std::uint32_t> rainSeed;
    int frameDelayMicroseconds = 0;
    bool wireframe = false;
    bool showFrameStats = false;
    bool trace = false;
    bool showHelp = false;
    bool showVersion = false;
};

// Reads the options from the arguments (without the program's name) and the
// value of XSCREENSAVER_WINDOW (null when it is not set). False, with a
// sentence naming the argument, option or variable and the fault in *error,
// for an unknown argument or option and for a missing or malformed value;
// *options then holds what was read before it.
bool parseProgramOptions(const std::vector<std::string>& arguments, const char* screensaverWindow,
                         ProgramOptions* options, std::string* error);

// An X window id: decimal digits, or 0x (0X) and hexadecimal digits, at most
// 32 bits. False for anything else.
bool parseWindowId(const std::string& text, unsigned long* id);

// The text of --help: the command's form, the run modes, the program's
// options, the framework's switches and the environment.
std::string programUsage();

// The line of --version: "ondivex" and the version, as "ondivex 1.3.0".
std::string programVersionLine();
