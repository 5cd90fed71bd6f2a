/*
 * Turns command-line tokens into the fields of a FrameworkSwitches. Each token is split at its
 * first colon into a lower-cased name and an optional value; the name is looked up among the
 * flags, then among the whole-number switches, and last compared with the one switch that takes
 * seconds. The number parsers write their result only on success, so a malformed value leaves its
 * field as it was. The caller gets the sentence of the first fault alone.
 */
#include "platform/dxut/framework_switches.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return text;
}

// Succeeds only when the entire text is a number of at least lowest that fits an int: "12x" fails
// because strtol stops at the x. *out is untouched on failure.
bool parseWhole(const std::string& name, const std::string& value, int lowest, int* out,
                std::string* error) {
    if (value.empty()) {
        *error = "The switch -" + name + " needs a value, as in -" + name + ":1.";
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this number's.
    errno = 0;
    const long parsed = std::strtol(value.c_str(), &end, 10);
    // Where long has 64 bits, 3000000000 parses without ERANGE, so the int limits are compared as
    // well before the cast below.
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
    // strtod also reads "nan" and "inf", and turns 1e999 into infinity; isfinite turns these away.
    if (value.empty() || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0) {
        *error = "The switch -" + name + " needs a positive number of seconds, as in -" + name +
                 ":0.02, not '" + value + "'.";
        return false;
    }
    *out = parsed;
    return true;
}

}  // namespace

bool parseFrameworkSwitches(const std::vector<std::string>& arguments, FrameworkSwitches* s,
                            std::string* firstError) {
    // Every token is read even after a malformed one, so that a later
    // -noerrormsgboxes still keeps the report of the first fault out of a
    // dialog.
    firstError->clear();
    std::string tokenError;
    std::string* error = &tokenError;
    // Called after each failed token. A later fault overwrites tokenError but not the sentence
    // already kept in firstError.
    auto fault = [&]() {
        if (firstError->empty()) *firstError = tokenError;
    };
    for (const std::string& token : arguments) {
        if (token.size() < 2 || token[0] != '-') continue;
        const size_t colon = token.find(':');
        // For "-Width:800" the colon is at 6, so five characters from index 1 give "width" and the
        // rest after the colon gives "800".
        const std::string name = lowerCase(token.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
        const bool hasValue = colon != std::string::npos;
        const std::string value = hasValue ? token.substr(colon + 1) : std::string();

        struct Flag {
            const char* name;
            void (*apply)(FrameworkSwitches*);
        };
        static const Flag flags[] = {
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
        bool known = false;
        for (const Flag& flag : flags) {
            if (name != flag.name) continue;
            known = true;
            // A bare colon counts as a value too, so "-windowed:" is a fault and the flag is not
            // applied.
            if (hasValue) {
                *error = "The switch -" + name + " takes no value, but was given '" + value + "'.";
                fault();
                continue;
            }
            flag.apply(s);
        }
        if (known) continue;

        struct Whole {
            const char* name;
            int lowest;
            // A pointer to member lets one loop store into whichever field the matching row names.
            std::optional<int> FrameworkSwitches::*field;
        };
        static const Whole wholes[] = {
            {"adapter", 0, &FrameworkSwitches::adapter},
            {"width", 1, &FrameworkSwitches::width},
            {"height", 1, &FrameworkSwitches::height},
            {"startx", -1000000, &FrameworkSwitches::startX},
            {"starty", -1000000, &FrameworkSwitches::startY},
            {"quitafterframe", 1, &FrameworkSwitches::quitAfterFrame},
        };
        for (const Whole& whole : wholes) {
            if (name != whole.name) continue;
            known = true;
            int parsed = 0;
            // A switch written without a colon arrives here with an empty value, which parseWhole
            // reports as missing.
            if (parseWhole(name, value, whole.lowest, &parsed, error)) s->*whole.field = parsed;
            else fault();
        }
        if (known) continue;

        if (name == "constantframetime") {
            double seconds = 0.0333;
            // Without a colon the default of 0.0333 stands; with one, the text after it must
            // parse, so an empty value is a fault.
            if (hasValue && !parseSeconds(name, value, &seconds, error)) fault();
            else s->constantFrameTime = seconds;
        }
    }
    return firstError->empty();
}
