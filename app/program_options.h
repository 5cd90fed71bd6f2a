// The program's own options, read beside the screensaver switches of the
// argument text ("/s", "/p", "/c", the leading grid number) and the
// framework's switches, which they do not collide with:
//
//   -root               draw into the root window: the one a screensaver
//                       daemon names in XSCREENSAVER_WINDOW (its "virtual
//                       root"), else the screen's
//   -window-id ID       draw into the existing X window ID (decimal, or
//                       hexadecimal after 0x)
//   -grid N             a grid of N x N cells (wins over a leading number)
//   -velocity V         wave velocity, 0.10 to 1.00 (whole hundredths)
//   -rain-interval N    frames between rain drops, 1 to 100
//   -damping D          how fast the waves calm, 0 (never) to 0.05 per step
//   -fps                start with the text overlay (frame statistics) shown
//
// A daemon starts its screensaver with -root (the command its users list) and
// names its own window in the environment variable XSCREENSAVER_WINDOW; with
// neither -root nor -window-id that variable, when it is set and not empty,
// names the window too. -window-id always wins over the variable; when both
// -root and -window-id are given, the later wins. These are the options the
// screensaver description offers.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class DrawTarget { ownWindow, rootWindow, existingWindow };

struct ProgramOptions {
    DrawTarget target = DrawTarget::ownWindow;
    unsigned long windowId = 0;  // for existingWindow
    std::optional<int> gridSize;
    std::optional<int> velocityHundredths;
    std::optional<int> rainInterval;
    std::optional<float> damping;
    bool showFrameStats = false;
};

// Reads the options from the arguments (without the program's name) and the
// value of XSCREENSAVER_WINDOW (null when it is not set). Tokens that are not
// these options are left to others. False, with a sentence naming the option
// (or the variable) and the fault in *error, for a missing or malformed value.
bool parseProgramOptions(const std::vector<std::string>& arguments, const char* screensaverWindow,
                         ProgramOptions* options, std::string* error);

// An X window id: decimal digits, or 0x (0X) and hexadecimal digits, at most
// 32 bits. False for anything else.
bool parseWindowId(const std::string& text, unsigned long* id);
