// The program's own options: where it draws (-root, -window-id and
// XSCREENSAVER_WINDOW, and which wins), the values the screensaver
// description passes, the sentence for each malformed value, and the grid a
// daemon's window gets.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/program_options.h"
#include "app/run_modes.h"

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

TEST(ProgramOptions, WhereTheProgramDraws) {
    struct Case {
        const char* arguments;
        const char* variable;  // XSCREENSAVER_WINDOW, null when unset
        DrawTarget target;
        unsigned long windowId;
    };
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
        ProgramOptions options;
        std::string error;
        ASSERT_TRUE(parseProgramOptions(words(c.arguments), c.variable, &options, &error))
            << c.arguments << ": " << error;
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
        words("64 -grid 256 -velocity 0.1 -rain-interval 100 -damping 0.02 -fps -trace -windowed /s"), nullptr,
        &options, &error))
        << error;
    EXPECT_EQ(options.gridSize, 256);
    EXPECT_EQ(options.velocityHundredths, 10);
    EXPECT_EQ(options.rainInterval, 100);
    EXPECT_EQ(options.damping, 0.02f);
    EXPECT_TRUE(options.showFrameStats);
    EXPECT_EQ(options.target, DrawTarget::ownWindow);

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
                 none.showFrameStats);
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

TEST(GridForWindow, TheLongerSideHasTheGivenCellsAndCellsStaySquare) {
    struct Case {
        int side, windowWidth, windowHeight, width, height;
    } cases[] = {
        {128, 400, 200, 128, 64},     // 2 : 1
        {128, 200, 400, 64, 128},     // 1 : 2
        {64, 1024, 768, 64, 48},
        {512, 1280, 1024, 512, 410},  // 409.6 rounds up
        {512, 1920, 1080, 512, 288},
        {128, 400, 160, 128, 51},     // 51.2 rounds down
        {300, 300, 300, 300, 300},
        {4, 1000, 10, 4, 1},          // never a side without cells
        {128, 0, 0, 128, 128},        // no size yet: square
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        gridForWindow(c.side, c.windowWidth, c.windowHeight, &width, &height);
        EXPECT_EQ(width, c.width) << c.side << " in " << c.windowWidth << " x " << c.windowHeight;
        EXPECT_EQ(height, c.height) << c.side << " in " << c.windowWidth << " x " << c.windowHeight;
    }
}

}  // namespace
