/*
 * Checking and naming share one parser, walk(), so nameForStep() reads a name just as
 * checkStepPattern() did. The callback tells its two cases apart by the width: -1 marks a literal
 * character, 0 or more the place of the number.
 */
#include "step_pattern.h"

namespace {

// Walks the name once; `each` receives the literal text and, at the number,
// its width (0: no padding). Returns the count of numbers, -1 when malformed.
template <typename Each>
int walk(const std::string& name, Each each) {
    int numbers = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            each(name[i], -1);
            continue;
        }
        if (i + 1 < name.size() && name[i + 1] == '%') {
            each('%', -1);
            ++i;
            continue;
        }
        size_t j = i + 1;
        int width = 0;
        // A width is a zero and one digit from 1 to 9: "%05d" gives 5, while "%5d" and "%010d"
        // fail the test for 'd' below.
        if (j + 1 < name.size() && name[j] == '0' && name[j + 1] >= '1' && name[j + 1] <= '9') {
            width = name[j + 1] - '0';
            j += 2;
        }
        if (j >= name.size() || name[j] != 'd') return -1;
        each('\0', width);
        ++numbers;
        i = j;
    }
    return numbers;
}

}  // namespace

bool hasStepPattern(const std::string& name) { return name.find('%') != std::string::npos; }

bool checkStepPattern(const std::string& name, std::string* error) {
    const int numbers = walk(name, [](char, int) {});
    if (numbers == 1 || (numbers == 0 && !hasStepPattern(name))) return true;
    *error = "'" + name + "' must hold the step once, as %d or %05d (and %% for a percent sign)";
    return false;
}

std::string nameForStep(const std::string& name, long step) {
    std::string out;
    walk(name, [&](char c, int width) {
        if (width < 0) {
            out += c;
            return;
        }
        std::string digits = std::to_string(step);
        // Padding only lengthens: width 5 turns 120 into 00120, but 1234567 keeps its seven
        // digits.
        if ((int)digits.size() < width) digits.insert(0, (size_t)width - digits.size(), '0');
        out += digits;
    });
    return out;
}
