/*
 * Turns command-line tokens into fields of FrameworkSwitches and answers whether a token belongs
 * to the framework. A token is split at its first colon into name and value, and the lower-cased
 * name is looked up in two tables and against one special name. The parser and the yes-or-no query
 * share these lookups, so they recognise the same names. Value errors come back as sentences, and
 * the parser hands on the first.
 */
#include "framework/dxut/framework_switches.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Folds only ASCII A to Z, so the result does not depend on the locale and the bytes of a UTF-8
// sequence pass unchanged.
std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return text;
}

// Writes *out only on success; on failure *error holds the sentence and *out keeps its old value.
bool parseWhole(const std::string& name, const std::string& value, int lowest, int* out,
                std::string* error) {
    // Must come before the conversion: strtol turns an empty text into 0 with *end at the
    // terminator, which would pass as a number where 0 is allowed.
    if (value.empty()) {
        *error = "The switch -" + name + " needs a value, as in -" + name + ":1.";
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so a stale ERANGE would reject a good
    // number.
    errno = 0;
    const long parsed = std::strtol(value.c_str(), &end, 10);
    // The end test rejects "12x" and "abc". Where long has 64 bits, 3000000000 converts without
    // ERANGE, so the int limits are tested too, before the cast below.
    if (*end != '\0' || errno == ERANGE || parsed < -2147483647L - 1 ||
        parsed > 2147483647L) {
        *error = "The switch -" + name + " needs a whole number, as in -" + name + ":1, not '" +
                 value + "'.";
        return false;
    }
    if (parsed < lowest) {
        *error = "The switch -" + name + ":" + value + " is out of range: the value must be at least " +
                 std::to_string(lowest) + ".";
        return false;
    }
    *out = (int)parsed;
    return true;
}

bool parseSeconds(const std::string& name, const std::string& value, double* out,
                  std::string* error) {
    char* end = nullptr;
    const double parsed = std::strtod(value.c_str(), &end);
    // strtod also reads "inf" and "nan" and turns "1e999" into infinity; isfinite keeps these out
    // of the frame time.
    if (value.empty() || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0) {
        *error = "The switch -" + name + " needs a positive number of seconds, as in -" + name +
                 ":0.02, not '" + value + "'.";
        return false;
    }
    *out = parsed;
    return true;
}

// The switches without a value, and those with a whole number.
struct Flag {
    const char* name;
    void (*apply)(FrameworkSwitches*);
};
// Switches that contradict each other write the same field, which is what makes the later one win.
const Flag flags[] = {
    {"windowed", [](FrameworkSwitches* f) { f->windowed = true; }},
    {"fullscreen", [](FrameworkSwitches* f) { f->windowed = false; }},
    {"forcehal", [](FrameworkSwitches* f) { f->deviceType = DeviceTypeSwitch::ForceHal; }},
    {"forceref", [](FrameworkSwitches* f) { f->deviceType = DeviceTypeSwitch::ForceRef; }},
    {"forcepurehwvp",
     [](FrameworkSwitches* f) { f->vertexProcessing = VertexProcessingSwitch::PureHardware; }},
    {"forcehwvp",
     [](FrameworkSwitches* f) { f->vertexProcessing = VertexProcessingSwitch::Hardware; }},
    {"forceswvp",
     [](FrameworkSwitches* f) { f->vertexProcessing = VertexProcessingSwitch::Software; }},
    {"noerrormsgboxes", [](FrameworkSwitches* f) { f->noErrorMessageBoxes = true; }},
    {"automation", [](FrameworkSwitches* f) { f->automation = true; }},
};

// The pointer to member lets one loop check and store whichever field the matching row names.
struct Whole {
    const char* name;
    int lowest;
    std::optional<int> FrameworkSwitches::*field;
};
const Whole wholes[] = {
    {"adapter", 0, &FrameworkSwitches::adapter},
    {"width", 1, &FrameworkSwitches::width},
    {"height", 1, &FrameworkSwitches::height},
    {"startx", -1000000, &FrameworkSwitches::startX},
    {"starty", -1000000, &FrameworkSwitches::startY},
    {"quitafterframe", 1, &FrameworkSwitches::quitAfterFrame},
};

// The one switch whose value may be left out.
const char kConstantFrameTime[] = "constantframetime";

// The name of a -name or -name:value token, in lower case; "" for a token
// that is no switch.
std::string switchName(const std::string& token) {
    // A lone "-" is no switch, and "-:5" yields an empty name as well, which callers treat alike.
    if (token.size() < 2 || token[0] != '-') return "";
    const size_t colon = token.find(':');
    // The count leaves out the dash: in "-Width:640" the colon is at 6, so 5 characters from
    // position 1 give "Width".
    return lowerCase(token.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
}

}  // namespace

// Fields are not reset first: a switch that is absent or malformed leaves what *s already held, so
// "-width:800 -width:x" keeps 800 and reports the second token.
bool parseFrameworkSwitches(const std::vector<std::string>& arguments, FrameworkSwitches* s,
                            std::string* firstError) {
    // Every token is read even after a malformed one, so that a later
    // -noerrormsgboxes still keeps the report of the first fault out of a
    // dialog.
    firstError->clear();
    std::string tokenError;
    std::string* error = &tokenError;
    // tokenError is overwritten by later faults; only the first is copied out.
    auto fault = [&]() {
        if (firstError->empty()) *firstError = tokenError;
    };
    for (const std::string& token : arguments) {
        const std::string name = switchName(token);
        if (name.empty()) continue;
        const size_t colon = token.find(':');
        const bool hasValue = colon != std::string::npos;
        const std::string value = hasValue ? token.substr(colon + 1) : std::string();

        bool known = false;
        for (const Flag& flag : flags) {
            if (name != flag.name) continue;
            // Set before the value is checked, so a malformed switch still counts as recognised
            // and skips the later lookups.
            known = true;
            if (hasValue) {
                *error = "The switch -" + name + " takes no value, but was given '" + value + "'.";
                fault();
                continue;
            }
            flag.apply(s);
        }
        if (known) continue;

        for (const Whole& whole : wholes) {
            if (name != whole.name) continue;
            known = true;
            int parsed = 0;
            if (parseWhole(name, value, whole.lowest, &parsed, error)) s->*whole.field = parsed;
            else fault();
        }
        if (known) continue;

        if (name == kConstantFrameTime) {
            // Stands when there is no colon. "-constantframetime:" has an empty value and is a
            // fault. The usage text repeats this number.
            double seconds = 0.0333;
            if (hasValue && !parseSeconds(name, value, &seconds, error)) fault();
            else s->constantFrameTime = seconds;
        }
    }
    return firstError->empty();
}

// Looks at the name alone, so "-width:abc" is true here although parsing it fails.
bool isFrameworkSwitch(const std::string& token) {
    const std::string name = switchName(token);
    if (name.empty()) return false;
    for (const Flag& flag : flags)
        if (name == flag.name) return true;
    for (const Whole& whole : wholes)
        if (name == whole.name) return true;
    return name == kConstantFrameTime;
}

// Written by hand, apart from the tables: a switch added there needs its line here too.
const char* frameworkSwitchesUsage() {
    return "  -adapter:N               adapter ordinal (only 0 exists)\n"
           "  -windowed, -fullscreen   start in a window or full screen\n"
           "  -forcehal, -forceref     offer only the driver's or the software device\n"
           "  -forcepurehwvp, -forcehwvp, -forceswvp\n"
           "                           the vertex processing reported\n"
           "  -width:N, -height:N      back-buffer size\n"
           "  -startx:N, -starty:N     window position on the screen\n"
           "  -constantframetime[:S]   every frame advances time by S seconds (0.0333)\n"
           "  -quitafterframe:N        close the window after N frames\n"
           "  -noerrormsgboxes         messages on standard error instead of dialogs\n"
           "  -automation              for scripted runs: as -noerrormsgboxes\n";
}
