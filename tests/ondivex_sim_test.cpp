// The headless simulator as a user runs it: its answers to bad input, its
// heights against a double-precision CPU simulation of the same steps, and
// the device work per step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cpu_water.h"
#include "scratch_folder.h"
#include "tools/npy_file.h"

namespace {

struct SimRun {
    int status;
    std::string out, err;
};

SimRun run(const ScratchFolder& folder, const std::string& arguments) {
    std::string out = folder.file("stdout.txt"), err = folder.file("stderr.txt");
    std::string command = std::string(ONDIVEX_SIM) + " " + arguments + " >" + out + " 2>" + err;
    int status = std::system(command.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

std::vector<float> bump(int w, int h) {
    std::vector<float> out((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = x - w / 2.0, dy = y - h / 3.0;
            out[(size_t)y * w + x] = (float)std::exp(-(dx * dx + dy * dy) / 4.0);
        }
    return out;
}

}  // namespace

TEST(OndivexSim, BadInputGetsOneLineAndExitStatus2) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    HeightField wrongShape{4, 3, std::vector<float>(12, 0.0f)};
    HeightField notFinite{8, 8, std::vector<float>(64, 0.0f)};
    notFinite.values[9] = NAN;
    std::string error;
    ASSERT_TRUE(writeHeightField(folder.file("shape.npy"), wrongShape, &error));
    ASSERT_TRUE(writeHeightField(folder.file("nan.npy"), notFinite, &error));
    folder.write("text.npy", "just text");
    {
        std::ofstream f64(folder.file("double.npy"), std::ios::binary);
        std::string header = "{'descr': '<f8', 'fortran_order': False, 'shape': (8, 8), }";
        header.append(128 - 10 - header.size() - 1, ' ');
        f64 << "\x93NUMPY" << '\x01' << '\x00' << (char)(header.size() + 1) << '\x00' << header << '\n';
    }
    struct Case {
        std::string arguments, mentions;
    } cases[] = {
        {"--grid 8", "--grid"},
        {"--grid 0x8", "--grid width"},
        {"--grid 8xz", "--grid height"},
        {"--velocity fast", "--velocity"},
        {"--velocity 1.5", "--velocity"},
        {"--steps", "--steps needs a value"},
        {"--iterations -2", "--iterations"},
        {"--wave", "--wave"},
        {"--grid 8x8 --current " + folder.file("missing.npy"), "missing.npy"},
        {"--grid 8x8 --current " + folder.file("notes.txt"), "notes.txt"},
        {"--grid 8x8 --current " + folder.file("text.npy"), "not a .npy file"},
        {"--grid 8x8 --current " + folder.file("double.npy"), "float32"},
        {"--grid 8x8 --current " + folder.file("shape.npy"), "does not match the grid"},
        {"--grid 8x8 --previous " + folder.file("nan.npy"), "not finite"},
    };
    for (const Case& c : cases) {
        SimRun r = run(folder, c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.arguments << ": " << r.err;
    }
    SimRun tooLarge = run(folder, "--grid 20000x2 --steps 1");
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_NE(tooLarge.err.find("cannot hold a 20000x2 grid"), std::string::npos) << tooLarge.err;
}

TEST(OndivexSim, HeightsMatchADoublePrecisionSimulationOfTheSameSteps) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    const int w = 20, h = 12, steps = 4;
    HeightField current{w, h, bump(w, h)};
    std::string error;
    ASSERT_TRUE(writeHeightField(folder.file("current.npy"), current, &error)) << error;
    SimRun r = run(folder, "--grid 20x12 --velocity 0.5 --steps 4 --iterations 2 --current " +
                            folder.file("current.npy") + " --output " + folder.file("out.npy"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.npy.tmp")));
    HeightField out;
    ASSERT_TRUE(readHeightField(folder.file("out.npy"), &out, &error)) << error;
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);

    std::vector<double> start(current.values.begin(), current.values.end());
    CpuWater<double> cpu(w, h, 0.5 * 0.5 / 2);
    cpu.previous = cpu.current = start;
    for (int s = 0; s < steps; ++s) cpu.step(2);
    // Four steps of float passes against double: the heights are near 1 and
    // each step adds a few rounding errors of 2^-24 per pass; 1e-4 absolute
    // leaves room without hiding a wrong pass, which moves heights by 1e-2.
    double moved = 0;
    for (size_t i = 0; i < out.values.size(); ++i) {
        ASSERT_NEAR(out.values[i], cpu.current[i], 1e-4) << "height " << i;
        moved = std::max(moved, std::fabs(cpu.current[i] - start[i]));
    }
    EXPECT_GT(moved, 1e-2) << "the water moved";
}

TEST(OndivexSim, StatsShowNoReadBackAndNoTextureCreationPerStep) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    SimRun r = run(folder, "--grid 64x64 --steps 3 --stats");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0.0 read-backs, 0.0 texture creations"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0.0 uploads"), std::string::npos) << r.out;
    SimRun bench = run(folder, "--grid 16x8 --steps 0 --benchmark");
    ASSERT_EQ(bench.status, 0) << bench.err;
    EXPECT_EQ(bench.out.rfind("vector size 16 8\na vector reduce takes ", 0), 0u) << bench.out;
    EXPECT_NE(bench.out.find("\na vector-vector add takes "), std::string::npos);
}

TEST(OndivexSim, DropsRainAndPicturesHaveCheckedOptions) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    struct Case {
        std::string arguments, mentions;
    } cases[] = {
        {"--drop 0.5", "--drop expects X,Y"},
        {"--drop a,b", "--drop expects X,Y"},
        {"--drop 0.5,", "--drop expects X,Y"},
        {"--drop 0.5,nan", "--drop expects X,Y"},
        {"--rain 0", "--rain must lie between 1 and 100"},
        {"--rain 101", "--rain must lie between 1 and 100"},
        {"--rain often", "--rain expects a whole number"},
        {"--render picture.jpg", "not a .png file name"},
        {"--render", "--render needs a value"},
    };
    for (const Case& c : cases) {
        SimRun r = run(folder, c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.arguments << ": " << r.err;
    }
}

TEST(OndivexSim, RainFallsTheSameInEveryRunAndDropsLandWhereTheyAreAsked) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    std::string error;
    HeightField runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = folder.file("rain" + std::to_string(i) + ".npy");
        SimRun r = run(folder, "--grid 32x24 --steps 12 --rain 1 --output " + out);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(readHeightField(out, &runs[i], &error)) << error;
    }
    EXPECT_EQ(runs[0].values, runs[1].values);
    EXPECT_NE(runs[0].values, std::vector<float>(32 * 24, 0.0f)) << "rain fell";

    // One drop at a quarter of the width and three quarters of the height,
    // after no step: only the heights around cell (8, 18) move.
    SimRun r = run(folder, "--grid 32x24 --steps 0 --drop 0.25,0.75 --output " + folder.file("drop.npy"));
    ASSERT_EQ(r.status, 0) << r.err;
    HeightField drop;
    ASSERT_TRUE(readHeightField(folder.file("drop.npy"), &drop, &error)) << error;
    int moved = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            if (drop.values[(size_t)y * 32 + x] == 0.0f) continue;
            ++moved;
            EXPECT_LE(std::hypot(x + 0.5 - 8, y + 0.5 - 18), 3.0) << "cell " << x << ", " << y;
        }
    EXPECT_GT(moved, 8);
}

TEST(OndivexSim, RenderWritesTheShadedSurfaceAsAnRgbPicture) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    SimRun r = run(folder, "--grid 40x24 --steps 3 --drop 0.5,0.5 --render " + folder.file("water.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream png(folder.file("water.png"), std::ios::binary);
    unsigned char header[26] = {};
    png.read((char*)header, sizeof header);
    ASSERT_TRUE(png.good());
    EXPECT_EQ(std::string((char*)header + 1, 3), "PNG");
    auto bigEndian = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    EXPECT_EQ(bigEndian(16), 40);  // IHDR: width, height, bit depth 8, colour type 2 (RGB)
    EXPECT_EQ(bigEndian(20), 24);
    EXPECT_EQ(header[24], 8);
    EXPECT_EQ(header[25], 2);
}
