/*
 * Reads the command line into a ProgramOptions, checking values before storing them, and writes
 * the usage and version texts. parseProgramOptions walks the arguments from left to right and
 * tries each as a leading grid number, a run mode, a flag, an option with a value and a framework
 * switch, in that order; the first one that fits none of them, or has a bad value, ends the walk
 * with an error text. A repeated option overwrites the earlier value, but among run modes the
 * strongest stays. The XSCREENSAVER_WINDOW variable is considered after the walk, because it
 * depends on the target chosen there.
 */
#include "app/program_options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "framework/dxut/framework_switches.h"

namespace {

constexpr int kLowestVelocity = 10, kHighestVelocity = 100;  // hundredths
constexpr int kLowestRainInterval = 1, kHighestRainInterval = 100;
constexpr float kHighestDamping = 0.05f;  // the water step's stability limit
constexpr long kLongestFrameDelay = 1000000;  // microseconds: one frame a second

// A whole number with an optional sign, as the leading grid may be ("-5").
bool isSignedNumber(const std::string& text) {
    const size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// The leading grid number as atoi would read it, a number beyond an int's
// range as the nearest int; 0 keeps the default grid.
std::optional<int> readLeadingGrid(const std::string& text) {
    errno = 0;
    // strtoll stops at its own limits on overflow, so the clamp below still yields the nearest
    // int: 99999999999 becomes 2147483647.
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    if (number == 0) return std::nullopt;
    return (int)std::clamp<long long>(number, INT_MIN, INT_MAX);
}

bool isDecimal(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A run-mode word at arguments[*i], as a whole argument: "/s"; "/p" and "/c"
// also with a window handle, attached after a colon ("/c:1234") or as the
// next argument ("/p 1234"), which is then taken too. The strongest word
// given wins: "/p" over "/c", "/c" over "/s".
bool readRunMode(const std::vector<std::string>& arguments, size_t* i, ProgramOptions* options) {
    const std::string& token = arguments[*i];
    RunMode mode;
    if (token.size() < 2 || token[0] != '/') return false;
    if (token[1] == 's') mode = RunMode::screensaver;
    else if (token[1] == 'c') mode = RunMode::about;
    else if (token[1] == 'p') mode = RunMode::preview;
    else return false;
    const bool takesHandle = mode != RunMode::screensaver;
    // Longer words are refused unless a colon and digits follow /p or /c: "/c:1234" passes, while
    // "/c:", "/s:12" and "/scr" do not.
    if (token.size() > 2 && !(takesHandle && token[2] == ':' && isDecimal(token.substr(3))))
        return false;
    // Stepping over the handle keeps the caller's loop from reading it as an unknown argument; its
    // value is not kept.
    if (takesHandle && token.size() == 2 && *i + 1 < arguments.size() && isDecimal(arguments[*i + 1]))
        ++*i;
    // Relies on RunMode's values rising with strength; the order of the words on the command line
    // then makes no difference.
    options->runMode = std::max(options->runMode, mode);
    return true;
}

bool parseWhole(const std::string& text, long lowest, long highest, int* out) {
    // An empty text must go first: strtol would leave end at the terminator and return 0, which
    // could pass for a value. Text after the number, as in "10x", is caught by *end, and overflow
    // by errno, which has to be cleared beforehand because strtol does not reset it. *out changes
    // only on success.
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
    // Rounding comes before the range test, so 0.097 becomes 10 and passes, while 0.094 becomes 9
    // and is refused. Infinity and NaN are turned away earlier because lround has no defined
    // result for them.
    const long rounded = std::lround(value * 100.0);
    if (rounded < kLowestVelocity || rounded > kHighestVelocity) return false;
    *hundredths = (int)rounded;
    return true;
}

bool parseDamping(const std::string& text, float* damping) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (*end != '\0' || !(value >= 0.0f && value <= kHighestDamping)) return false;
    *damping = value;
    return true;
}

}  // namespace

bool parseWindowId(const std::string& text, unsigned long* id) {
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hexadecimal ? text.substr(2) : text;
    if (digits.empty()) return false;
    // Checked one by one because strtoull would also accept leading spaces and a sign. A bare "0x"
    // is not taken as hexadecimal and fails here at the x.
    for (char c : digits)
        if (!(c >= '0' && c <= '9') &&
            !(hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))))
            return false;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hexadecimal ? 16 : 10);
    // Ids must fit 32 bits even where unsigned long is wider. For example, "0x2a00007" is read as
    // "2a00007" in base 16 and gives 44040199.
    if (errno == ERANGE || value > 0xFFFFFFFFull) return false;
    *id = (unsigned long)value;
    return true;
}

namespace {

// An option without a value. The name has one dash, the form to which parseProgramOptions reduces
// both spellings.
struct Flag {
    const char* name;
    void (*apply)(ProgramOptions* options);
};
const Flag kFlags[] = {
    {"-root", [](ProgramOptions* o) { o->target = DrawTarget::rootWindow; }},
    {"-wireframe", [](ProgramOptions* o) { o->wireframe = true; }},
    {"-fps", [](ProgramOptions* o) { o->showFrameStats = true; }},
    {"-trace", [](ProgramOptions* o) { o->trace = true; }},
    {"-help", [](ProgramOptions* o) { o->showHelp = true; }},
    {"-h", [](ProgramOptions* o) { o->showHelp = true; }},
    {"-version", [](ProgramOptions* o) { o->showVersion = true; }},
};

// An option with a value. The texts wanted and example go straight into the error message, so
// wanted has to read on after "needs". apply returns false for a value it refuses and then leaves
// the options as they were.
struct Valued {
    const char* name;
    const char* example;
    const char* wanted;
    bool (*apply)(const std::string& value, ProgramOptions* options);
};
const Valued kValued[] = {
    {"-window-id", "0x2a00007", "an X window id, decimal or hexadecimal after 0x",
     [](const std::string& v, ProgramOptions* o) {
         if (!parseWindowId(v, &o->windowId)) return false;
         o->target = DrawTarget::existingWindow;
         return true;
     }},
    {"-grid", "256", "a whole number of cells",
     [](const std::string& v, ProgramOptions* o) {
         int cells = 0;
         // Zero and negative sizes pass here; the start-up's grid check refuses them with its own
         // message.
         if (!parseWhole(v, -2147483647L - 1, 2147483647L, &cells)) return false;
         o->gridSize = cells;
         return true;
     }},
    {"-velocity", "0.3", "a number from 0.10 to 1.00",
     [](const std::string& v, ProgramOptions* o) {
         int hundredths = 0;
         if (!parseVelocity(v, &hundredths)) return false;
         o->velocityHundredths = hundredths;
         return true;
     }},
    {"-rain-interval", "10", "a whole number of frames from 1 to 100",
     [](const std::string& v, ProgramOptions* o) {
         int frames = 0;
         if (!parseWhole(v, kLowestRainInterval, kHighestRainInterval, &frames)) return false;
         o->rainInterval = frames;
         return true;
     }},
    {"-damping", "0.008", "a number from 0 to 0.05",
     [](const std::string& v, ProgramOptions* o) {
         float damping = 0;
         if (!parseDamping(v, &damping)) return false;
         o->damping = damping;
         return true;
     }},
    {"-layout", "4", "1 or 4",
     [](const std::string& v, ProgramOptions* o) {
         if (v != "1" && v != "4") return false;
         o->layout = v == "1" ? 1 : 4;
         return true;
     }},
    {"-delay", "20000", "a whole number of microseconds from 0 to 1000000",
     [](const std::string& v, ProgramOptions* o) {
         return parseWhole(v, 0, kLongestFrameDelay, &o->frameDelayMicroseconds);
     }},
    {"-seed", "42", "a whole number from 0 to 4294967295",
     [](const std::string& v, ProgramOptions* o) {
         // Digits only, because strtoull would take "-1" and wrap it round to a huge number.
         if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return false;
         errno = 0;
         const unsigned long long seed = std::strtoull(v.c_str(), nullptr, 10);
         if (errno == ERANGE || seed > 0xFFFFFFFFull) return false;
         o->rainSeed = (std::uint32_t)seed;
         return true;
     }},
};

}  // namespace

// On false, *error holds a full sentence and the options read so far stay set. WinMain tests
// showHelp before it looks at the result, so --help ahead of a bad argument still prints the
// usage.
bool parseProgramOptions(const std::vector<std::string>& arguments, const char* screensaverWindow,
                         ProgramOptions* options, std::string* error) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& token = arguments[i];
        // The grid's side stands first, when it is given ("-5" too, which
        // the grid's check refuses with its own message).
        if (i == 0 && isSignedNumber(token)) {
            options->leadingGrid = readLeadingGrid(token);
            continue;
        }
        if (readRunMode(arguments, &i, options)) continue;
        // A number that is not the first argument is refused here even with a minus sign, though
        // it starts like an option.
        if (token.size() < 2 || token[0] != '-' || isSignedNumber(token)) {
            *error = "Unknown argument '" + token +
                     "': the run modes are /s, /c and /p, the grid's side comes first, and "
                     "options start with a dash (ondivex --help lists them).";
            return false;
        }
        // "--name" is "-name"; only the double-dash form carries "=VALUE".
        const bool doubleDash = token[1] == '-';
        // Traced for "--grid=256": equals is 6, spelled is "--grid", name is "-grid" and the value
        // is "256". With one dash equals stays npos, and substr then takes the whole token.
        const size_t equals = doubleDash ? token.find('=') : std::string::npos;
        const std::string spelled = token.substr(0, equals);
        const std::string name = doubleDash ? spelled.substr(1) : spelled;
        const bool inlineValue = equals != std::string::npos;

        const Flag* flag = nullptr;
        for (const Flag& f : kFlags)
            if (name == f.name) flag = &f;
        if (flag) {
            if (inlineValue) {
                *error = "The option " + spelled + " takes no value, but was given '" +
                         token.substr(equals + 1) + "'.";
                return false;
            }
            flag->apply(options);
            continue;
        }
        const Valued* valued = nullptr;
        for (const Valued& v : kValued)
            if (name == v.name) valued = &v;
        if (valued) {
            const std::string usage = ", as in " + spelled + " " + valued->example;
            if (!inlineValue && i + 1 == arguments.size()) {
                *error = "The option " + spelled + " needs " + valued->wanted + usage + ".";
                return false;
            }
            // The next argument is taken whatever it looks like, so "-grid -5" reads -5 and "-grid
            // -fps" is refused as a bad number. An inline "--grid=" gives an empty value, which
            // apply refuses.
            const std::string value = inlineValue ? token.substr(equals + 1) : arguments[++i];
            if (!valued->apply(value, options)) {
                *error = "The option " + spelled + " needs " + valued->wanted + usage + ", not '" +
                         value + "'.";
                return false;
            }
            continue;
        }
        // Skipped without storing anything. The test comes last, so a program option of the same
        // name would win.
        if (isFrameworkSwitch(token)) continue;
        *error = "Unknown option '" + token + "' (ondivex --help lists the options).";
        return false;
    }
    // The variable names the window unless -window-id came after any -root.
    if (options->target != DrawTarget::existingWindow && screensaverWindow && *screensaverWindow) {
        // After "-window-id 5 -root" the target is the root window, so the variable is read; after
        // "-root -window-id 5" it is ignored, even if it holds no id. An empty variable counts as
        // unset.
        if (!parseWindowId(screensaverWindow, &options->windowId)) {
            *error = std::string("XSCREENSAVER_WINDOW holds '") + screensaverWindow +
                     "', which is no X window id (decimal, or hexadecimal after 0x).";
            return false;
        }
        options->target = DrawTarget::existingWindow;
    }
    return true;
}

std::string programUsage() {
    // The defaults in brackets are plain text, so 0.30 and 10 have to be changed along with
    // initApplication, and the ranges along with the limits above.
    return std::string(
               "usage: ondivex [GRID] [/s | /p | /c] [options] [framework switches]\n"
               "The water surface as an interactive demo and as a screensaver.\n"
               "\n"
               "run modes:\n"
               "  GRID                     a leading number: the grid's longer side in cells\n"
               "                           (512); the other follows the water's shape\n"
               "  /s                       screensaver: full screen, rain on, no panels\n"
               "  /p                       end at once\n"
               "  /c                       show the about box, then end\n"
               "\n"
               "options (each also with two dashes, valued ones also as --name=VALUE):\n"
               "  -root                    draw into the root window, or the window named by\n"
               "                           XSCREENSAVER_WINDOW, as a screensaver\n"
               "  -window-id ID            draw into the X window ID (decimal, or hex after 0x)\n"
               "  -grid N                  N cells along the water's longer side (wins over GRID)\n"
               "  -velocity V              wave velocity, 0.10 to 1.00 (0.30)\n"
               "  -rain-interval N         frames between rain drops, 1 to 100 (10)\n"
               "  -damping D               how fast the waves calm, 0 to 0.05 per frame (0.008)\n"
               "  -layout 1|4              grid cells per texel of the water's vectors: 1, or\n"
               "                           4 as 2 x 2 blocks (4, the faster; the same water)\n"
               "  -seed N                  the rain's first state, 0 to 4294967295; drawing\n"
               "                           into a given window, the rain starts from the\n"
               "                           time unless this is given\n"
               "  -delay N                 frames at least N microseconds apart, 0 to 1000000\n"
               "                           (0: as the display paces them)\n"
               "  -wireframe               draw the water as lines from the start\n"
               "  -fps                     show the frame statistics from the start\n"
               "  -trace                   a line on standard output for every change of state\n"
               "  -h, --help               show this text\n"
               "  --version                show the program's version\n"
               "\n"
               "framework switches (one dash only):\n") +
           frameworkSwitchesUsage() +
           "\n"
           "environment:\n"
           "  XSCREENSAVER_WINDOW      the window a screensaver daemon hands over\n"
           "  ONDIVEX_DATA_DIR         a folder with shader/ and textures/, searched before\n"
           "                           the installed one\n"
           "  LP_NUM_THREADS           the software rasteriser's thread count\n";
}

// Has no line end of its own; WinMain adds it when printing.
std::string programVersionLine() { return std::string("ondivex ") + ONDIVEX_VERSION; }
