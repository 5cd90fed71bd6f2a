// The framework's command-line switches.
//
// A switch is written -name or -name:value, the name in any case. Unknown
// tokens (anything not starting with '-', and unknown names) are skipped, so
// the program's own arguments can stand beside them. A known switch with a
// malformed value is an error. When two switches contradict each other
// (-windowed and -fullscreen, -forcehal and -forceref, the three vertex
// processing switches), the later one wins.
//
//   -adapter:N           adapter ordinal (only 0 exists here)
//   -windowed            start windowed
//   -fullscreen          start full screen
//   -forcehal            offer only the driver's device type (HAL)
//   -forceref            offer only the software device type (REF)
//   -forcepurehwvp       report pure hardware vertex processing
//   -forcehwvp           report hardware vertex processing
//   -forceswvp           report software vertex processing
//   -width:N, -height:N  back-buffer size (at least 1)
//   -startx:N, -starty:N window position on the screen
//   -constantframetime[:S]  every frame advances time by S seconds (0.0333)
//   -quitafterframe:N    close the window after N frames (at least 1)
//   -noerrormsgboxes     framework errors, and every other message box of
//                        the program, go to standard error instead of dialogs
//   -automation          for scripted runs: the same as -noerrormsgboxes
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class VertexProcessingSwitch { None, PureHardware, Hardware, Software };
enum class DeviceTypeSwitch { None, ForceHal, ForceRef };

struct FrameworkSwitches {
    std::optional<int> adapter;
    std::optional<bool> windowed;  // set by -windowed (true) or -fullscreen (false)
    DeviceTypeSwitch deviceType = DeviceTypeSwitch::None;
    VertexProcessingSwitch vertexProcessing = VertexProcessingSwitch::None;
    std::optional<int> width, height;
    std::optional<int> startX, startY;
    std::optional<double> constantFrameTime;  // seconds per frame
    std::optional<int> quitAfterFrame;
    bool noErrorMessageBoxes = false;
    bool automation = false;
};

// Reads the switches from the arguments (without the program name). False,
// with a sentence naming the switch and the fault in *error, for a malformed
// value (the first one); *switches then holds every well-formed switch, also
// those after it, so -noerrormsgboxes counts wherever it stands.
bool parseFrameworkSwitches(const std::vector<std::string>& arguments, FrameworkSwitches* switches,
                            std::string* error);

// True when the token is one of these switches, whatever its value: the
// program's own parser leaves it to the framework.
bool isFrameworkSwitch(const std::string& token);

// The switches as usage lines ("  -windowed, -fullscreen   ..."), one per
// line, for a program's --help.
const char* frameworkSwitchesUsage();
