#include "app/program_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kLowestVelocity = 10, kHighestVelocity = 100;  // hundredths
constexpr int kLowestRainInterval = 1, kHighestRainInterval = 100;
constexpr float kHighestDamping = 0.05f;  // the water step's stability limit

bool parseWhole(const std::string& text, long lowest, long highest, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < lowest || value > highest) return false;
    *out = (int)value;
    return true;
}

// A velocity in whole hundredths, rounded to the nearest.
bool parseVelocity(const std::string& text, int* hundredths) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) return false;
    const long rounded = std::lround(value * 100.0);
    if (rounded < kLowestVelocity || rounded > kHighestVelocity) return false;
    *hundredths = (int)rounded;
    return true;
}

bool parseDamping(const std::string& text, float* damping) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (*end != '\0' || !(value >= 0.0f && value <= kHighestDamping)) return false;
    *damping = value;
    return true;
}

}  // namespace

bool parseWindowId(const std::string& text, unsigned long* id) {
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hexadecimal ? text.substr(2) : text;
    if (digits.empty()) return false;
    for (char c : digits)
        if (!(c >= '0' && c <= '9') &&
            !(hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))))
            return false;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hexadecimal ? 16 : 10);
    if (errno == ERANGE || value > 0xFFFFFFFFull) return false;
    *id = (unsigned long)value;
    return true;
}

bool parseProgramOptions(const std::vector<std::string>& arguments, const char* screensaverWindow,
                         ProgramOptions* options, std::string* error) {
    struct Valued {
        const char* name;
        const char* example;
        const char* wanted;
        bool choosesTarget;
        bool (*apply)(const std::string& value, ProgramOptions* options);
    };
    static const Valued valued[] = {
        {"-window-id", "0x2a00007", "an X window id, decimal or hexadecimal after 0x", true,
         [](const std::string& v, ProgramOptions* o) {
             if (!parseWindowId(v, &o->windowId)) return false;
             o->target = DrawTarget::existingWindow;
             return true;
         }},
        {"-grid", "256", "a whole number of cells", false,
         [](const std::string& v, ProgramOptions* o) {
             int cells = 0;
             if (!parseWhole(v, -2147483647L - 1, 2147483647L, &cells)) return false;
             o->gridSize = cells;
             return true;
         }},
        {"-velocity", "0.3", "a number from 0.10 to 1.00", false,
         [](const std::string& v, ProgramOptions* o) {
             int hundredths = 0;
             if (!parseVelocity(v, &hundredths)) return false;
             o->velocityHundredths = hundredths;
             return true;
         }},
        {"-rain-interval", "10", "a whole number of frames from 1 to 100", false,
         [](const std::string& v, ProgramOptions* o) {
             int frames = 0;
             if (!parseWhole(v, kLowestRainInterval, kHighestRainInterval, &frames)) return false;
             o->rainInterval = frames;
             return true;
         }},
        {"-damping", "0.008", "a number from 0 to 0.05", false,
         [](const std::string& v, ProgramOptions* o) {
             float damping = 0;
             if (!parseDamping(v, &damping)) return false;
             o->damping = damping;
             return true;
         }},
    };

    bool windowChosen = false;  // -window-id is the last of -root and -window-id
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& token = arguments[i];
        if (token == "-root") {
            options->target = DrawTarget::rootWindow;
            windowChosen = false;
            continue;
        }
        if (token == "-fps") {
            options->showFrameStats = true;
            continue;
        }
        for (const Valued& option : valued) {
            if (token != option.name) continue;
            const std::string usage = std::string(", as in ") + option.name + " " + option.example;
            if (i + 1 == arguments.size()) {
                *error = std::string("The option ") + option.name + " needs " + option.wanted + usage + ".";
                return false;
            }
            const std::string& value = arguments[++i];
            if (!option.apply(value, options)) {
                *error = std::string("The option ") + option.name + " needs " + option.wanted + usage +
                         ", not '" + value + "'.";
                return false;
            }
            if (option.choosesTarget) windowChosen = true;
        }
    }
    if (!windowChosen && screensaverWindow && *screensaverWindow) {
        if (!parseWindowId(screensaverWindow, &options->windowId)) {
            *error = std::string("XSCREENSAVER_WINDOW holds '") + screensaverWindow +
                     "', which is no X window id (decimal, or hexadecimal after 0x).";
            return false;
        }
        options->target = DrawTarget::existingWindow;
    }
    return true;
}
