// The program's own options: where it draws (-root, -window-id and
// XSCREENSAVER_WINDOW, and which wins), the values the screensaver
// description passes, the sentence for each malformed value, the grid a
// daemon's window gets, the double-dash forms and unknown options, the
// rain's seed, and the program's answers to --help, --version and a bad
// option without a display.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/program_options.h"
#include "app/run_modes.h"
#include "program_run.h"
#include "scene/rain.h"

namespace {

// Splits on runs of white space through the stream's >>, so an empty line gives an empty vector
// and no word can be empty or hold a blank. There is no quoting. An empty option value therefore
// has to be written with the equals form, as "--layout=" does further down.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Each row pairs a command line with a value of the environment variable, handed over as a
// parameter, so the test neither reads nor changes the real environment. The rows fix an order of
// precedence: -window-id beats the variable, the variable beats a bare -root, and of -root and
// -window-id the one written last counts.
TEST(ProgramOptions, WhereTheProgramDraws) {
    // windowId is compared only in the rows whose target is existingWindow; in the others its 0 is
    // a filler.
    struct Case {
        const char* arguments;
        const char* variable;  // XSCREENSAVER_WINDOW, null when unset
        DrawTarget target;
        unsigned long windowId;
    };
    // 0x2A00007 and 44040199 are the same id in both notations, and the prefix is taken as 0x or
    // 0X. 4294967295 is 2^32 - 1, the largest id accepted; the next number up is among the
    // malformed values below. "-window-id 7 -root" shows that a later -root drops the id 7:
    // without the variable it means the root window, with it the daemon's window.
    const Case cases[] = {
        {"", nullptr, DrawTarget::ownWindow, 0},
        {"256 /s", "", DrawTarget::ownWindow, 0},  // an empty variable is no window
        {"-root", nullptr, DrawTarget::rootWindow, 0},
        {"-window-id 0x2A00007", nullptr, DrawTarget::existingWindow, 0x2a00007},
        {"-window-id 0Xff", nullptr, DrawTarget::existingWindow, 0xff},
        {"-window-id 44040199", nullptr, DrawTarget::existingWindow, 44040199},
        {"-window-id 0", nullptr, DrawTarget::existingWindow, 0},  // the framework says it does not exist
        {"-window-id 4294967295", nullptr, DrawTarget::existingWindow, 0xffffffff},
        {"", "0x400001", DrawTarget::existingWindow, 0x400001},
        {"", "123", DrawTarget::existingWindow, 123},
        // A daemon's window is the root window a screensaver draws into.
        {"-root", "0x400001", DrawTarget::existingWindow, 0x400001},
        {"-window-id 7", "0x400001", DrawTarget::existingWindow, 7},
        {"-root -window-id 7", "0x400001", DrawTarget::existingWindow, 7},  // the later wins
        {"-window-id 7 -root", nullptr, DrawTarget::rootWindow, 0},
        {"-window-id 7 -root", "0x400001", DrawTarget::existingWindow, 0x400001},
    };
    for (const Case& c : cases) {
        // Fresh options for each row, so a target or id set by one command line cannot leak into
        // the next.
        ProgramOptions options;
        std::string error;
        // ASSERT leaves the whole test at the first line that does not parse, since the fields
        // compared below would then mean nothing.
        ASSERT_TRUE(parseProgramOptions(words(c.arguments), c.variable, &options, &error))
            << c.arguments << ": " << error;
        // The message tells an unset variable from an empty one, which are different cases in the
        // table.
        EXPECT_EQ(options.target, c.target) << c.arguments << " / " << (c.variable ? c.variable : "unset");
        if (c.target == DrawTarget::existingWindow) {
            EXPECT_EQ(options.windowId, c.windowId) << c.arguments;
        }
    }
}

TEST(ProgramOptions, ValuesAndTheirLimits) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(parseProgramOptions(
        words("64 -grid 256 -velocity 0.1 -rain-interval 100 -damping 0.02 -wind 0 -fps -trace -windowed /s"),
        nullptr, &options, &error))
        << error;
    EXPECT_EQ(options.gridSize, 256);
    EXPECT_EQ(options.velocityHundredths, 10);
    EXPECT_EQ(options.rainInterval, 100);
    EXPECT_EQ(options.damping, 0.02f);
    EXPECT_EQ(options.wind, 0.0f) << "0 is given, not left out";
    EXPECT_TRUE(options.showFrameStats);
    EXPECT_EQ(options.target, DrawTarget::ownWindow);
    EXPECT_FALSE(options.layout) << "the default layout stands";

    for (const auto& [spelled, layout] : {std::pair<const char*, int>{"-layout 1", 1},
                                          {"--layout 4", 4}, {"--layout=1", 1}}) {
        ProgramOptions l;
        ASSERT_TRUE(parseProgramOptions(words(spelled), nullptr, &l, &error)) << spelled << ": " << error;
        EXPECT_EQ(l.layout, layout) << spelled;
    }

    // Velocities as the description's slider may write them, to the nearest hundredth.
    const std::pair<const char*, int> velocities[] = {{"1", 100}, {"1.00", 100}, {"0.30", 30},
                                                      {"0.333", 33}, {"0.996", 100}, {"0.104", 10}};
    for (const auto& [text, hundredths] : velocities) {
        ProgramOptions v;
        ASSERT_TRUE(parseProgramOptions({"-velocity", text}, nullptr, &v, &error)) << text << ": " << error;
        EXPECT_EQ(v.velocityHundredths, hundredths) << text;
    }
    ProgramOptions none;
    ASSERT_TRUE(parseProgramOptions({}, nullptr, &none, &error));
    EXPECT_FALSE(none.gridSize || none.velocityHundredths || none.rainInterval || none.damping ||
                 none.wind || none.showFrameStats);
}

TEST(ProgramOptions, MalformedValuesAreNamed) {
    struct Case {
        const char* arguments;
        const char* variable;
        const char* error;
    };
    const Case cases[] = {
        {"-window-id", nullptr,
         "The option -window-id needs an X window id, decimal or hexadecimal after 0x, as in "
         "-window-id 0x2a00007."},
        {"-window-id 0x", nullptr, "not '0x'."},
        {"-window-id -5", nullptr, "not '-5'."},
        {"-window-id 12ab", nullptr, "not '12ab'."},
        {"-window-id 0x1g", nullptr, "not '0x1g'."},
        {"-window-id 4294967296", nullptr, "not '4294967296'."},
        {"-grid", nullptr, "The option -grid needs a whole number of cells, as in -grid 256."},
        {"-grid 2.5", nullptr, "The option -grid needs a whole number of cells, as in -grid 256, not '2.5'."},
        {"-velocity 0.09", nullptr,
         "The option -velocity needs a number from 0.10 to 1.00, as in -velocity 0.3, not '0.09'."},
        {"-velocity 1.01", nullptr, "not '1.01'."},
        {"-velocity fast", nullptr, "not 'fast'."},
        {"-velocity nan", nullptr, "not 'nan'."},
        {"-rain-interval 0", nullptr,
         "The option -rain-interval needs a whole number of frames from 1 to 100, as in "
         "-rain-interval 10, not '0'."},
        {"-rain-interval 101", nullptr, "not '101'."},
        {"-damping 0.06", nullptr,
         "The option -damping needs a number from 0 to 0.05, as in -damping 0.008, not '0.06'."},
        {"-damping -0.01", nullptr, "not '-0.01'."},
        {"-damping calm", nullptr, "not 'calm'."},
        {"-wind 2.5", nullptr, "The option -wind needs a number from 0 to 2, as in -wind 1, not '2.5'."},
        {"-wind -1", nullptr, "not '-1'."},
        {"-layout 2", nullptr, "The option -layout needs 1 or 4, as in -layout 4, not '2'."},
        {"--layout=", nullptr, "not ''."},
        {"", "0x12z", "XSCREENSAVER_WINDOW holds '0x12z', which is no X window id (decimal, or hexadecimal after 0x)."},
        {"-root", "root", "XSCREENSAVER_WINDOW holds 'root'"},
    };
    for (const Case& c : cases) {
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(parseProgramOptions(words(c.arguments), c.variable, &options, &error)) << c.arguments;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.arguments << ": " << error;
    }
}

// The water lies within the coping, a thirtieth of the screen's shorter side
// (at least 6 pixels): the grid takes the water's shape.
TEST(GridForScreen, TheWatersLongerSideHasTheGivenCellsCellsStaySquareAndStepsHalveOrDouble) {
    // side is the number of cells along the water's longer side. For 400 x 200 the coping is 200 /
    // 30, rounded to 7 pixels on each edge, which leaves 386 x 186; 128 cells along 386 pixels
    // make 128 * 186 / 386 = 61.7, so 62 rows. The steps then act on that finished grid: one step
    // down in X turns 128 into 64, one up in Y turns 62 into 124, and eight down turn 128 into 0.
    // The least of one cell therefore holds for the shape, not for the steps.
    struct Case {
        int side, screenWidth, screenHeight, stepsX, stepsY, width, height;
    } cases[] = {
        {128, 400, 200, 0, 0, 128, 62},      // water 386 x 186
        {128, 200, 400, 0, 0, 62, 128},
        {64, 1024, 768, 0, 0, 64, 47},       // water 972 x 716
        {512, 1280, 1024, 0, 0, 512, 404},   // water 1212 x 956
        {512, 1920, 1080, 0, 0, 512, 279},   // water 1848 x 1008
        {512, 800, 600, 0, 0, 512, 377},     // water 760 x 560
        {300, 300, 300, 0, 0, 300, 300},
        {4, 1000, 10, 0, 0, 4, 1},           // never a side without cells
        {128, 0, 0, 0, 0, 128, 128},         // no size yet: square
        {128, 400, 200, -1, 1, 64, 124},     // X halves, Alt+Y doubles
        {128, 400, 200, -2, 0, 32, 62},
        {5, 300, 300, -1, 0, 2, 5},          // halving rounds toward zero
        {128, 400, 200, -8, 0, 0, 62},       // down to nothing: refused by the reset
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        gridForScreen(c.side, c.screenWidth, c.screenHeight, c.stepsX, c.stepsY, &width, &height);
        EXPECT_EQ(width, c.width) << c.side << " in " << c.screenWidth << " x " << c.screenHeight;
        EXPECT_EQ(height, c.height) << c.side << " in " << c.screenWidth << " x " << c.screenHeight;
    }
}

// After a resize the steps the keys took are taken back, side by side, until
// the side has 1 to maxSide cells; steps that fit stay.
TEST(GridForScreen, AResizeTakesBackTheStepsThatNoLongerFit) {
    struct Case {
        int side, screenWidth, screenHeight, maxSide, stepsX, stepsY, fittedX, fittedY;
    } cases[] = {
        {512, 600, 600, 16384, -1, 0, -1, 0},     // fits: kept
        {512, 9, 681, 16384, -1, 0, 0, 0},        // X, then a window 9 wide: a side of 0
        {200, 527, 14, 16384, 0, -1, 0, 0},       // Y, then a window 14 high
        {16, 9, 681, 16384, -3, 0, 0, 0},
        {128, 400, 200, 16384, -7, 0, -7, 0},     // 1 cell after seven halvings
        {128, 400, 200, 16384, -8, 0, -7, 0},
        {2, 100, 400, 2048, 12, 0, 11, 0},        // 1 x 2 doubled past the limit
        {2, 400, 100, 2048, 11, 0, 10, 0},        // and again once wider: 2 x 1
        {64, 400, 200, 256, 3, 3, 2, 3},          // each side on its own
        {128, 400, 200, 16384, -8, -8, -7, -5},   // 128 x 62
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " in " + std::to_string(c.screenWidth) + " x " +
                     std::to_string(c.screenHeight) + ", steps " + std::to_string(c.stepsX) + ", " +
                     std::to_string(c.stepsY));
        int stepsX = c.stepsX, stepsY = c.stepsY;
        fitGridSteps(c.side, c.screenWidth, c.screenHeight, c.maxSide, &stepsX, &stepsY);
        EXPECT_EQ(stepsX, c.fittedX);
        EXPECT_EQ(stepsY, c.fittedY);
        int width = 0, height = 0;
        gridForScreen(c.side, c.screenWidth, c.screenHeight, stepsX, stepsY, &width, &height);
        EXPECT_TRUE(width >= 1 && width <= c.maxSide && height >= 1 && height <= c.maxSide)
            << width << " x " << height;
    }
}

TEST(ProgramOptions, DoubleDashFormsAndWhatIsLeftToOthers) {
    // The velocity starts at 10 hundredths and the rain interval at 1, so 0 is free to mean "not
    // given" for them. Damping and seed accept 0 as a real value, as "--damping=0" and "-seed 0"
    // show, so their mark is -1. The seed is a long long to hold both that mark and 4294967295.
    struct Case {
        const char* arguments;
        DrawTarget target;
        int grid, velocity, rainInterval;  // 0: not given
        float damping;                     // -1: not given
        long long seed;                    // -1: not given
        bool fps, trace, help, version;
    };
    const DrawTarget own = DrawTarget::ownWindow;
    // Both spellings of a value, after a blank and after an equals sign, have to give the same
    // fields. The row with two seeds shows that the later one replaces the earlier.
    const Case cases[] = {
        {"--root", DrawTarget::rootWindow, 0, 0, 0, -1, -1, false, false, false, false},
        {"--window-id 0x2a", DrawTarget::existingWindow, 0, 0, 0, -1, -1, false, false, false, false},
        {"--window-id=42", DrawTarget::existingWindow, 0, 0, 0, -1, -1, false, false, false, false},
        {"--grid 64 --velocity 0.5 --rain-interval 5 --damping 0.02 --seed 9 --fps --trace", own, 64,
         50, 5, 0.02f, 9, true, true, false, false},
        {"--grid=64 --velocity=0.5 --rain-interval=5 --damping=0 --seed=9", own, 64, 50, 5, 0.0f, 9,
         false, false, false, false},
        {"-seed 0 -seed 4294967295", own, 0, 0, 0, -1, 4294967295LL, false, false, false, false},
        {"-h", own, 0, 0, 0, -1, -1, false, false, true, false},
        {"--help", own, 0, 0, 0, -1, -1, false, false, true, false},
        {"--version", own, 0, 0, 0, -1, -1, false, false, false, true},
        // The run-mode words, the grid number and framework switches are the others'.
        {"256 /s /c:123 -windowed -WIDTH:300 -quitafterframe:2 -constantframetime "
         "-noerrormsgboxes",
         own, 0, 0, 0, -1, -1, false, false, false, false},
    };
    for (const Case& c : cases) {
        ProgramOptions o;
        std::string error;
        ASSERT_TRUE(parseProgramOptions(words(c.arguments), nullptr, &o, &error)) << c.arguments << ": " << error;
        EXPECT_EQ(o.target, c.target) << c.arguments;
        // The table has no column for the id: its existingWindow rows all name the same window,
        // 0x2a in hexadecimal or 42 in decimal.
        if (c.target == DrawTarget::existingWindow) {
            EXPECT_EQ(o.windowId, 42ul) << c.arguments;
        }
        // value_or turns an absent option into the table's mark for "not given", so one comparison
        // covers both the presence and the value.
        EXPECT_EQ(o.gridSize.value_or(0), c.grid) << c.arguments;
        EXPECT_EQ(o.velocityHundredths.value_or(0), c.velocity) << c.arguments;
        EXPECT_EQ(o.rainInterval.value_or(0), c.rainInterval) << c.arguments;
        EXPECT_EQ(o.damping.value_or(-1.0f), c.damping) << c.arguments;
        // The cast makes both branches signed and wide. With an unsigned 32-bit seed and a plain
        // -1, the -1 would be converted to 4294967295 and look like the largest seed.
        EXPECT_EQ(o.rainSeed ? (long long)*o.rainSeed : -1, c.seed) << c.arguments;
        EXPECT_EQ(o.showFrameStats, c.fps) << c.arguments;
        EXPECT_EQ(o.trace, c.trace) << c.arguments;
        EXPECT_EQ(o.showHelp, c.help) << c.arguments;
        EXPECT_EQ(o.showVersion, c.version) << c.arguments;
    }
}

// The options the screensaver daemon's other programs share, in both dash
// forms: each is taken, the honoured ones with their effect, the colour
// choices with none.
TEST(ProgramOptions, EveryStockOptionIsTakenInBothDashForms) {
    struct Case {
        const char* arguments;  // written with one dash; the test adds a second
        bool (*holds)(const ProgramOptions&);
    } cases[] = {
        {"-window", [](const ProgramOptions& o) { return o.target == DrawTarget::ownWindow && o.ownWindowAsked; }},
        {"-root", [](const ProgramOptions& o) { return o.target == DrawTarget::rootWindow; }},
        {"-window-id 0x2a", [](const ProgramOptions& o) { return o.target == DrawTarget::existingWindow && o.windowId == 42; }},
        {"-display :7.0", [](const ProgramOptions& o) { return o.display == std::string(":7.0"); }},
        {"-visual default", [](const ProgramOptions& o) { return o.target == DrawTarget::ownWindow; }},
        {"-visual 0x21", [](const ProgramOptions& o) { return o.target == DrawTarget::ownWindow; }},
        {"-install", [](const ProgramOptions& o) { return o.target == DrawTarget::ownWindow; }},
        {"-mono", [](const ProgramOptions& o) { return !o.wireframe && !o.showFrameStats; }},
        {"-fps", [](const ProgramOptions& o) { return o.showFrameStats; }},
        {"-fps -no-fps", [](const ProgramOptions& o) { return !o.showFrameStats; }},
        {"-no-fps -fps", [](const ProgramOptions& o) { return o.showFrameStats; }},
        {"-wireframe", [](const ProgramOptions& o) { return o.wireframe; }},
        {"-wireframe -no-wireframe", [](const ProgramOptions& o) { return !o.wireframe; }},
        {"-geometry 800x600+40+30",
         [](const ProgramOptions& o) {
             return o.geometry.width == 800 && o.geometry.height == 600 && o.geometry.x == 40 &&
                    o.geometry.y == 30;
         }},
        {"-geometry 640x480", [](const ProgramOptions& o) { return o.geometry.width == 640 && !o.geometry.x; }},
        {"-geometry +5+6", [](const ProgramOptions& o) { return !o.geometry.width && o.geometry.x == 5 && o.geometry.y == 6; }},
        {"-geometry 300x200-0-0", [](const ProgramOptions& o) { return o.geometry.width == 300 && !o.geometry.x; }},
        {"-delay 20000", [](const ProgramOptions& o) { return o.frameDelayMicroseconds == 20000; }},
        // a daemon's whole command line, as it runs the other programs
        {"-root -install -visual best -delay 20000 -no-fps -no-wireframe -mono",
         [](const ProgramOptions& o) {
             return o.target == DrawTarget::rootWindow && o.frameDelayMicroseconds == 20000 &&
                    !o.showFrameStats && !o.wireframe;
         }},
    };
    for (const Case& c : cases)
        for (bool doubleDash : {false, true}) {
            std::vector<std::string> arguments = words(c.arguments);
            if (doubleDash)
                for (std::string& a : arguments)
                    if (a[0] == '-' && a.size() > 2 && (a[1] < '0' || a[1] > '9')) a = "-" + a;
            const std::string line = (doubleDash ? "(two dashes) " : "") + std::string(c.arguments);
            ProgramOptions o;
            std::string error;
            ASSERT_TRUE(parseProgramOptions(arguments, nullptr, &o, &error)) << line << ": " << error;
            EXPECT_TRUE(c.holds(o)) << line;
        }
    // -window after -root or -window-id keeps the program's own window, which
    // the daemon's variable then does not replace; before them it does not.
    ProgramOptions o;
    std::string error;
    ASSERT_TRUE(parseProgramOptions(words("-root --window"), "0x2a", &o, &error)) << error;
    EXPECT_EQ(o.target, DrawTarget::ownWindow);
    ProgramOptions later;
    ASSERT_TRUE(parseProgramOptions(words("--window -window-id 7"), nullptr, &later, &error)) << error;
    EXPECT_EQ(later.target, DrawTarget::existingWindow);
    // Geometries and values that are none.
    for (const char* bad : {"-geometry 800", "-geometry 800x", "-geometry x600", "-geometry 0x600",
                            "-geometry 800x600+1", "-geometry 800x600+1+2+3", "-geometry +1+2x",
                            "-geometry=1x1", "--geometry", "--display=", "--visual="}) {
        ProgramOptions refused;
        EXPECT_FALSE(parseProgramOptions(words(bad), nullptr, &refused, &error)) << bad;
    }
}

// The run-mode words count as whole arguments only, the grid's number only
// first; any other word without a dash is refused by name.
TEST(ProgramOptions, RunModeWordsAreWholeArgumentsAndOtherWordsAreRefused) {
    // mode and leadingGrid are also expected in the refused rows: they hold what was recognised
    // although the parse fails. "/s 1234" is refused but still reports the screensaver mode.
    struct Case {
        const char* arguments;
        RunMode mode;
        int leadingGrid;            // 0: none
        const char* refused;        // the argument named in the refusal, or null
    };
    // A number after /c or /p is taken along with the mode, after a blank or a colon, but after /s
    // it is refused. "-5" is a grid when it comes first and an unknown argument after "/s". A
    // leading number too large for an int is held at 2147483647, that is 2^31 - 1. Among several
    // run modes the rank decides, not the order, so "/p /s" and "/s /c /p" both mean the preview.
    const Case cases[] = {
        {"", RunMode::demo, 0, nullptr},
        {"/s", RunMode::screensaver, 0, nullptr},
        {"256 /s", RunMode::screensaver, 256, nullptr},
        {"-5", RunMode::demo, -5, nullptr},
        {"+7 /c", RunMode::about, 7, nullptr},
        {"0", RunMode::demo, 0, nullptr},  // keeps the default grid
        {"99999999999", RunMode::demo, 2147483647, nullptr},
        {"/c", RunMode::about, 0, nullptr},
        {"/c:1234", RunMode::about, 0, nullptr},
        {"/c 1234", RunMode::about, 0, nullptr},
        {"/p", RunMode::preview, 0, nullptr},
        {"/p 1234", RunMode::preview, 0, nullptr},
        {"/p:1234", RunMode::preview, 0, nullptr},
        {"/s /c /p", RunMode::preview, 0, nullptr},  // "/p" over "/c" over "/s"
        {"/p /s", RunMode::preview, 0, nullptr},
        {"/s /c", RunMode::about, 0, nullptr},
        {"/s -grid 64 -windowed", RunMode::screensaver, 0, nullptr},
        // Words that only hold a run-mode word, or stand where none belongs.
        {"64 pics/pool", RunMode::demo, 64, "pics/pool"},
        {"64 ./c", RunMode::demo, 64, "./c"},
        {"64 ab/sx", RunMode::demo, 64, "ab/sx"},
        {"hello", RunMode::demo, 0, "hello"},
        {"/S", RunMode::demo, 0, "/S"},
        {"/s:1", RunMode::demo, 0, "/s:1"},
        {"/s 1234", RunMode::screensaver, 0, "1234"},
        {"/c:12x", RunMode::demo, 0, "/c:12x"},
        {"/px", RunMode::demo, 0, "/px"},
        {"/s 256", RunMode::screensaver, 0, "256"},  // the grid only comes first
        {"256 512", RunMode::demo, 256, "512"},
        {"/s -5", RunMode::screensaver, 0, "-5"},
        {"12abc", RunMode::demo, 0, "12abc"},
        {"/", RunMode::demo, 0, "/"},
        {"-", RunMode::demo, 0, "-"},
    };
    for (const Case& c : cases) {
        ProgramOptions o;
        std::string error;
        // The outcome is kept rather than asserted, because acceptance and refusal are both
        // expected here, depending on the row. The two comparisons that follow apply to either.
        const bool read = parseProgramOptions(words(c.arguments), nullptr, &o, &error);
        EXPECT_EQ(o.runMode, c.mode) << c.arguments;
        EXPECT_EQ(o.leadingGrid.value_or(0), c.leadingGrid) << c.arguments;
        if (!c.refused) {
            EXPECT_TRUE(read) << c.arguments << ": " << error;
            continue;
        }
        EXPECT_FALSE(read) << c.arguments;
        // The whole sentence is compared, so the refusal must quote exactly the offending word:
        // for "64 ./c" that is "./c", not the 64 before it.
        EXPECT_EQ(error, "Unknown argument '" + std::string(c.refused) +
                             "': the run modes are /s, /c and /p, the grid's side comes first, and "
                             "options start with a dash (ondivex --help lists them).")
            << c.arguments;
    }
}

TEST(ProgramOptions, UnknownOptionsAndValuesWhereNoneBelongAreRefused) {
    // Messages repeat the option with the dashes the user typed, also in the example: "--grid" is
    // answered with "as in --grid 256", "-seed" with "as in -seed 42". An unknown option is quoted
    // whole, including an equals sign and what follows it, as in '-grid=64'. In "/s -bogus 256"
    // the option is reported, not the stray number behind it.
    const std::pair<const char*, const char*> cases[] = {
        {"--bogus", "Unknown option '--bogus' (ondivex --help lists the options)."},
        {"/s -bogus 256", "Unknown option '-bogus'"},
        {"--windowed", "Unknown option '--windowed'"},  // framework switches have one dash
        {"-grid=64", "Unknown option '-grid=64'"},      // '=' belongs to the double-dash form
        {"--", "Unknown option '--'"},
        {"--fps=1", "The option --fps takes no value, but was given '1'."},
        {"--root=0x2a", "The option --root takes no value"},
        {"--grid=", "The option --grid needs a whole number of cells, as in --grid 256, not ''."},
        {"--rain-interval", "The option --rain-interval needs a whole number of frames from 1 to 100"},
        {"-seed -1", "The option -seed needs a whole number from 0 to 4294967295, as in -seed 42, not '-1'."},
        {"--seed 4294967296", "not '4294967296'."},
        {"--seed=1.5", "not '1.5'."},
        {"--damping=0.06", "The option --damping needs a number from 0 to 0.05, as in --damping 0.008, not '0.06'."},
    };
    for (const auto& [arguments, message] : cases) {
        ProgramOptions o;
        std::string error;
        EXPECT_FALSE(parseProgramOptions(words(arguments), nullptr, &o, &error)) << arguments;
        EXPECT_NE(error.find(message), std::string::npos) << arguments << ": " << error;
    }
}

TEST(ProgramOptions, RainStartsFromTheClockOnlyInAWindowHandedOver) {
    // A fixed clock value keeps the test repeatable: the comparisons below never depend on the
    // time at which it runs.
    const std::uint64_t clock = 0x1234567890abcdefull;
    // The demo and "/s" keep the generator's own sequence; -seed wins everywhere.
    EXPECT_EQ(chooseRainSeed(std::nullopt, false, clock), RainPositions::kFirstState);
    EXPECT_EQ(chooseRainSeed(7u, false, clock), 7u);
    EXPECT_EQ(chooseRainSeed(7u, true, clock), 7u);
    // A seed of 0 counts as given. Testing the seed's value instead of its presence would fall
    // back to the clock here.
    EXPECT_EQ(chooseRainSeed(0u, true, clock), 0u);
    // Handed over, each activation (another nanosecond, another second) differs.
    const std::uint32_t now = chooseRainSeed(std::nullopt, true, clock);
    // The smallest change of the clock, one nanosecond, must already reach the seed. Dividing the
    // clock down to seconds first would lose it.
    EXPECT_NE(now, chooseRainSeed(std::nullopt, true, clock + 1));
    EXPECT_NE(now, chooseRainSeed(std::nullopt, true, clock + 1000000000ull));
    // Adding 2^32 leaves the low 32 bits of the clock as they were, so a seed that merely cut the
    // clock to 32 bits would come out the same. The upper half has to take part as well.
    EXPECT_NE(now, chooseRainSeed(std::nullopt, true, clock + (1ull << 32)));
}

// The program itself, as a user starts it without any display.
TEST(ProgramCommandLine, HelpVersionAndBadOptionsNeedNoDisplay) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    // env -u removes the three variables for the child alone, so the results do not depend on the
    // session the tests run in. The arguments are appended as plain text, so "/p 1234" arrives as
    // two words.
    auto run = [&](const std::string& arguments) {
        return runCommand(folder, std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW ") +
                                      shellWord(ONDIVEX) + " " + arguments);
    };
    const ProgramRun help = run("--help"), shortHelp = run("-h");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.err, "");
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // output begins with the usage line. The refused options below use the same test.
    EXPECT_EQ(help.out.rfind("usage: ondivex ", 0), 0u) << help.out;
    // Its own options, the run modes and the framework's switches.
    for (const char* part : {"-window-id ID", "-rain-interval N", "-damping D", "-seed N", "--version", "/s ", "/c ",
                             "-windowed", "-noerrormsgboxes", "-quitafterframe:N", "XSCREENSAVER_WINDOW"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(shortHelp.status, 0);
    EXPECT_EQ(shortHelp.out, help.out);

    const ProgramRun version = run("--version");
    EXPECT_EQ(version.status, 0) << version.err;
    // Equality including the newline: the version is one line with nothing before or after it,
    // which a script can rely on.
    EXPECT_EQ(version.out, std::string("ondivex ") + ONDIVEX_VERSION + "\n");

    // The run-mode words end at once without a display; the about box's
    // text goes to standard error where no dialog can be shown.
    for (const char* arguments : {"/p", "/p 1234", "64 /p:1234", "/s /p"}) {
        // A preview request without a display is no failure: the exit code is 0 and standard error
        // stays empty, whether or not a window number follows.
        const ProgramRun r = run(arguments);
        EXPECT_EQ(r.status, 0) << arguments;
        EXPECT_EQ(r.err, "") << arguments;
    }
    const ProgramRun about = run("/c:1234");
    EXPECT_EQ(about.status, 0) << about.err;
    // A search rather than a comparison, since other text may surround this line of the about box.
    EXPECT_NE(about.err.find("Implict Ondivex: Ondivex\n"), std::string::npos) << about.err;

    // The parser's sentence appears behind the program's name. Rows ending in a newline pin the
    // whole line; the "hello" row checks just its beginning. "/s --grid=many" shows that a bad
    // value is reported even though the run mode would need a display.
    const std::pair<const char*, const char*> refused[] = {
        {"64 pics/pool", "ondivex: Unknown argument 'pics/pool': the run modes are /s, /c and /p, "
                         "the grid's side comes first, and options start with a dash (ondivex "
                         "--help lists them).\n"},
        {"hello", "ondivex: Unknown argument 'hello'"},
        {"--bogus", "ondivex: Unknown option '--bogus' (ondivex --help lists the options).\n"},
        {"/s --grid=many", "ondivex: The option --grid needs a whole number of cells, as in --grid 256, not 'many'.\n"},
    };
    for (const auto& [arguments, message] : refused) {
        const ProgramRun r = run(arguments);
        // Status 2 sets a refused command line apart from the 0 of help, version, preview and
        // about box. The message goes to standard error and standard output stays empty, so a
        // caller reading the output never mistakes an error for a result.
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.err.rfind(message, 0), 0u) << arguments << ": " << r.err;
        EXPECT_EQ(r.out, "") << arguments;
    }
}

}  // namespace
