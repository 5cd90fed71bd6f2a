/*
 * Turns the arguments into a SimOptions in two stages. parseSimOptions() walks them from left to
 * right and hands values to parsers that check form and range; checkCombination() then tests the
 * rules that span several options, so the order of those options does not matter. Failures end in
 * usageError(), which exits, so a parser that returns has accepted its text. A repeated option
 * overwrites its earlier value, except --drop, which appends.
 */
#include "sim_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "step_pattern.h"

namespace {

// Printed with fputs, not as a printf format, so the %d in the text stands for itself and needs no
// doubling.
const char kUsage[] =
    "usage: ondivex-sim [options]\n"
    "  --grid WxH         grid size (default: the shape of --current, else 512x512)\n"
    "  --velocity V       wave velocity in cells a step, 0 to 1 (default 0.3)\n"
    "  --damping D        damping of the waves per step, 0 to 0.05 (default 0.008;\n"
    "                     0 keeps every wave forever)\n"
    "  --steps N          implicit steps to run (default 100)\n"
    "  --iterations K     conjugate-gradient iterations per step (default 2)\n"
    "  --layout 1|4       grid cells per texel of the heights and the solver's vectors:\n"
    "                     1, or 4 as 2 x 2 blocks (default 4, the faster; the heights\n"
    "                     read and written are the same)\n"
    "  --current FILE     heights of the current level (.npy, float32 or float64, shape (H, W))\n"
    "  --previous FILE    heights of the previous level (default: the current ones)\n"
    "  --output FILE      write the current heights after the last step (.npy)\n"
    "  --output-previous FILE\n"
    "                     write the previous level too: --current and --previous\n"
    "                     given both files continue the run exactly\n"
    "  --start-step N     the steps the run continued has made (default 0): rain goes\n"
    "                     on as it would have, and reports and names count from N\n"
    "  --drop X,Y         add a drop before the first step at X, Y: fractions of the\n"
    "                     water from its top-left corner, 0 to 1 (repeatable)\n"
    "  --rain INTERVAL    rain from the first step: a drop every INTERVAL + 1 steps (1-100)\n"
    "  --seed N           the rain's first state, 0 to 4294967295 (default 1, as the\n"
    "                     program's demo)\n"
    "  --every N          sample the water after every N-th step: --series, the\n"
    "                     pictures (their names numbered by a %d) and the report\n"
    "  --series FILE      every sample's heights in one .npy of shape (frames, H, W)\n"
    "  --render FILE      draw the pool into FILE (.png), after the last step or at\n"
    "                     each sample\n"
    "  --render-heights FILE\n"
    "                     the heights as a picture (.png): blue below rest, white at\n"
    "                     rest, red above; its scale is in the file's text and the\n"
    "                     report\n"
    "  --height-scale S   the height drawn deepest blue and red (default: each\n"
    "                     picture's largest)\n"
    "  --picture WxH      the pool picture's size in pixels (default: the grid's)\n"
    "  --report text|json the water's figures (lowest, highest and mean height,\n"
    "                     volume, energy) after the last step or at each sample, the\n"
    "                     timing and the device's work per step; json: one object a\n"
    "                     line\n"
    "  --stats            the same as --report text\n"
    "  --benchmark        time 10000 reductions and 10000 additions at the grid size\n"
    "  -h, --help         show this text\n"
    "  --version          show the program's version\n"
    "A valued option is also written --name=VALUE, as in --grid=64x64. On a terminal\n"
    "a run longer than two seconds shows its progress on standard error.\n"
    "Heights that are no longer finite after the run end it with exit status 1,\n"
    "and nothing more is written. man ondivex-sim gives the equations.\n"
    "environment:\n"
    "  ONDIVEX_DATA_DIR   a folder with shader/ and textures/, searched before the\n"
    "                     installed one\n"
    "  LP_NUM_THREADS     the software rasteriser's thread count; unset, it is\n"
    "                     chosen from the grid (one for small grids, all processors\n"
    "                     for large ones)\n";

constexpr int kMaxPictureSide = 8192;
// Must stay within the range of int: --steps and --every are read as long and then cast to int.
constexpr long kMaxSteps = 100000000;

// Accepts the text only if all of it is one decimal number within [low, high]. strtol itself
// allows leading blanks and a sign, so "+5" passes, while "-5" parses and then fails the range
// check when low is 0 or 1.
long parseInteger(const std::string& option, const std::string& text, long low, long high) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would reject a good number.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // For "12x" end stops at the 'x'. Empty text needs its own test, because end then points at
    // the terminator, just as it does after a complete number.
    if (text.empty() || *end != '\0' || errno == ERANGE)
        usageError(option + " expects a whole number, not '" + text + "'");
    if (value < low || value > high)
        usageError(option + " must lie between " + std::to_string(low) + " and " +
                   std::to_string(high) + ", not " + text);
    return value;
}

// A number within [low, high], written as the message says.
float parseNumber(const std::string& option, const std::string& text, float low, float high,
                  const char* range) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0') usageError(option + " expects a number, not '" + text + "'");
    // Negating the whole condition also rejects NaN, which strtof reads from "nan" and which fails
    // both comparisons. A number too large for a float becomes infinity and fails the upper bound.
    if (!(value >= low && value <= high)) usageError(option + " must lie " + range + ", not " + text);
    return value;
}

// "WxH" with two sides from 1 to `most`.
void parseSize(const std::string& option, const std::string& text, int most, int* width,
               int* height) {
    // Splits at the first 'x': "640x480" gives 640 and 480, while "1x2x3" leaves "2x3" for the
    // height, which parseInteger() refuses.
    const size_t x = text.find('x');
    if (x == std::string::npos) usageError(option + " expects WxH, such as 512x512, not '" + text + "'");
    *width = (int)parseInteger(option + " width", text.substr(0, x), 1, most);
    *height = (int)parseInteger(option + " height", text.substr(x + 1), 1, most);
}

// "X,Y" with two numbers from 0 to 1.
Drop parseDrop(const std::string& text) {
    const size_t comma = text.find(',');
    Drop d{};
    bool valid = comma != std::string::npos;
    float* parts[] = {&d.x, &d.y};
    // Without a comma the first piece is the whole text and the second is empty; neither is
    // parsed, because valid is already false and the loop does not start.
    const std::string texts[] = {text.substr(0, comma), valid ? text.substr(comma + 1) : ""};
    for (int i = 0; valid && i < 2; ++i) {
        char* end = nullptr;
        *parts[i] = std::strtof(texts[i].c_str(), &end);
        // "nan" and "inf" are reported here as malformed, before the range check. A third number
        // fails too: in "0.1,0.2,0.3" the second piece is "0.2,0.3", and parsing stops at its
        // comma.
        valid = !texts[i].empty() && *end == '\0' && std::isfinite(*parts[i]);
    }
    if (!valid) usageError("--drop expects X,Y with two numbers, such as 0.25,0.5, not '" + text + "'");
    if (!(d.x >= 0 && d.x <= 1 && d.y >= 0 && d.y <= 1))
        usageError("--drop expects X and Y from 0 to 1 (fractions of the water), not '" + text + "'");
    return d;
}

// Stricter than parseInteger(), since strtoull would accept "-1" and wrap it to its largest value:
// only digits may appear. ERANGE catches numbers too long for unsigned long long, and the
// comparison those that fit there but not in 32 bits, such as 4294967296.
std::uint32_t parseSeed(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        errno == ERANGE || seed > 0xFFFFFFFFull)
        usageError("--seed expects a whole number from 0 to 4294967295, not '" + text + "'");
    return (std::uint32_t)seed;
}

bool endsWith(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    // The size test must come first: for a text shorter than the ending, text.size() - n would
    // wrap round and compare() would throw. The match is case-sensitive, so "a.NPY" does not end
    // with ".npy".
    return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

// The options that fit together only in some ways.
void checkCombination(const SimOptions& o) {
    // An empty path means that the option was not given, so it passes.
    for (const std::string* path : {&o.current, &o.previous, &o.output, &o.outputPrevious, &o.series})
        if (!path->empty() && !endsWith(*path, ".npy"))
            usageError("'" + *path + "' is not a .npy file name");
    for (const std::string* path : {&o.render, &o.renderHeights}) {
        std::string error;
        if (!path->empty() && !endsWith(*path, ".png"))
            usageError("'" + *path + "' is not a .png file name");
        // Runs without --every as well, so a single picture's name may hold the step too, and a
        // malformed pattern is refused in either case. An empty name passes.
        if (!checkStepPattern(*path, &error)) usageError(error);
        // checkStepPattern() has already refused names with a percent sign but no number, such as
        // "a%%.png", so finding a percent sign here is enough to prove that the step is in the
        // name.
        if (o.every && !path->empty() && !hasStepPattern(*path))
            usageError("with --every every picture needs its own name: '" + *path +
                       "' needs the step in it, as in frame-%05d.png");
    }
    if (!o.series.empty() && !o.every) usageError("--series needs --every N: the steps between frames");
    if (o.every && o.series.empty() && o.render.empty() && o.renderHeights.empty() &&
        o.report == ReportFormat::none)
        usageError("--every samples for --series, --render, --render-heights or --report; none is given");
    // N equal to the number of steps is allowed. Without --every the field is 0 and cannot exceed
    // steps, which is at least 0.
    if (o.every > o.steps)
        usageError("--every " + std::to_string(o.every) + " samples nothing in " +
                   std::to_string(o.steps) + " steps");
}

}  // namespace

// Does not return, and callers rely on it: they go on to use the value just tested without an
// error path of their own.
void usageError(const std::string& message) {
    std::fprintf(stderr, "ondivex-sim: %s\n", message.c_str());
    std::exit(2);
}

SimOptions parseSimOptions(int argc, char** argv) {
    SimOptions o;
    for (int i = 1; i < argc; ++i) {
        // "--name=VALUE" is "--name VALUE".
        std::string arg = argv[i];
        // rfind() from position 0 can match only at the start, which makes it a prefix test. The
        // first '=' splits, so "--output=a=b.npy" names the file "a=b.npy". An argument without
        // the two dashes is not split.
        const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const bool inlineValue = equals != std::string::npos;
        // Copied before arg is cut back to the bare option name, since the cut discards this text.
        const std::string given = inlineValue ? arg.substr(equals + 1) : "";
        if (inlineValue) arg.resize(equals);
        bool valueTaken = false;
        // Fetches the value from after the '=' or from the next argument, and moves i past the
        // latter so that the loop does not read it as an option. A branch must call it at most
        // once, or the second call would consume another argument. The next argument is taken even
        // if it starts with a dash, so "--velocity -1" reaches the range check.
        auto value = [&]() -> std::string {
            valueTaken = true;
            if (inlineValue) return given;
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        // An empty file name would otherwise read as no file at all.
        auto fileName = [&]() -> std::string {
            const std::string name = value();
            if (name.empty()) usageError(arg + " needs a file name, not an empty one");
            return name;
        };
        // Help and version act as soon as they are reached: an error in an earlier argument is
        // reported instead, and later arguments are not looked at.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("ondivex-sim %s\n", ONDIVEX_VERSION);
            std::exit(0);
        } else if (arg == "--grid") {
            parseSize(arg, value(), kMaxGridSide, &o.width, &o.height);
            // Tells an explicit 512x512 from the default, which width and height alone cannot
            // show.
            o.gridGiven = true;
        } else if (arg == "--picture") {
            parseSize(arg, value(), kMaxPictureSide, &o.pictureWidth, &o.pictureHeight);
        } else if (arg == "--velocity") {
            o.velocity = parseNumber(arg, value(), 0.0f, 1.0f, "between 0 and 1");
        } else if (arg == "--damping") {
            o.damping = parseNumber(arg, value(), 0.0f, kMaxDamping, "between 0 and 0.05");
        } else if (arg == "--height-scale") {
            // The lower bound lies just above 0 because a heightScale of 0 means that each picture
            // uses its own largest height.
            o.heightScale = parseNumber(arg, value(), 1e-30f, 1e30f, "above 0");
        } else if (arg == "--steps") {
            o.steps = (int)parseInteger(arg, value(), 0, kMaxSteps);
        } else if (arg == "--start-step") {
            o.startStep = parseInteger(arg, value(), 0, kMaxSteps);
        } else if (arg == "--every") {
            o.every = (int)parseInteger(arg, value(), 1, kMaxSteps);
        } else if (arg == "--iterations") {
            o.iterations = (int)parseInteger(arg, value(), 0, 10000);
        } else if (arg == "--layout") {
            const std::string text = value();
            if (text != "1" && text != "4") usageError("--layout expects 1 or 4, not '" + text + "'");
            o.layout = text == "1" ? kOneCellLayout : kPackedLayout;
        } else if (arg == "--current") {
            o.current = fileName();
        } else if (arg == "--previous") {
            o.previous = fileName();
        } else if (arg == "--output") {
            o.output = fileName();
        } else if (arg == "--output-previous") {
            o.outputPrevious = fileName();
        } else if (arg == "--series") {
            o.series = fileName();
        } else if (arg == "--drop") {
            o.drops.push_back(parseDrop(value()));
        } else if (arg == "--rain") {
            o.rainInterval = (int)parseInteger(arg, value(), 1, 100);
        } else if (arg == "--seed") {
            o.rainSeed = parseSeed(value());
        } else if (arg == "--render") {
            o.render = fileName();
        } else if (arg == "--render-heights") {
            o.renderHeights = fileName();
        } else if (arg == "--report") {
            const std::string text = value();
            if (text != "text" && text != "json")
                usageError("--report expects text or json, not '" + text + "'");
            o.report = text == "json" ? ReportFormat::json : ReportFormat::text;
        } else if (arg == "--stats") {
            // Shares its field with --report, so of the two the later one on the command line
            // decides.
            o.report = ReportFormat::text;
        } else if (arg == "--benchmark") {
            o.benchmark = true;
        } else {
            usageError("unknown option '" + arg + "' (see --help)");
        }
        // Catches flags written with a value, such as "--benchmark=1": their branches do not call
        // value(), so valueTaken is still false.
        if (inlineValue && !valueTaken) usageError(arg + " takes no value, but was given '" + given + "'");
    }
    // Has to wait for the end of the loop: "--every 10 --steps 5" and "--steps 5 --every 10" must
    // fail alike, and the default of 100 steps may still be replaced by a later argument.
    checkCombination(o);
    return o;
}
