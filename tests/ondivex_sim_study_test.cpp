// The headless simulator as someone who studies the water uses it from a
// shell and numpy: runs continued exactly, series sampled every N steps and
// read back with numpy, the water's figures (the energy the scheme keeps,
// the volume), the plain height picture and the progress line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cpu_water.h"
#include "program_run.h"
#include "scratch_folder.h"
#include "tools/npy_file.h"

namespace {

ProgramRun sim(const ScratchFolder& folder, const std::string& arguments,
               const std::string& prefix = "") {
    return runCommand(folder, prefix + " " + shellWord(ONDIVEX_SIM) + " " + arguments);
}

HeightField load(const std::string& path) {
    HeightField field;
    std::string error;
    EXPECT_TRUE(readHeightField(path, &field, &error)) << error;
    return field;
}

// A smooth bump away from the walls, at rest (both levels alike).
std::vector<float> restingBump(int w, int h) {
    std::vector<float> out((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            out[(size_t)y * w + x] = (float)(0.5 * std::exp(-(dx * dx + dy * dy) / 18.0));
        }
    return out;
}

// The values of `key` on every line of `text` that has it.
std::vector<double> valuesOf(const std::string& text, const std::string& key) {
    std::vector<double> out;
    const std::regex pattern("\"" + key + "\": (-?[0-9.eE+-]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
        out.push_back(std::stod((*it)[1]));
    return out;
}

// E = ½|u − p|² + ½·e·(uᵀKu + pᵀKp), K = −L, computed here from the matrix
// A = I + e·K of the reference step: e·uᵀKu = uᵀAu − uᵀu.
double schemeEnergy(const CpuWater<double>& cpu, const std::vector<double>& u,
                    const std::vector<double>& p) {
    double kinetic = 0;
    for (size_t i = 0; i < u.size(); ++i) kinetic += (u[i] - p[i]) * (u[i] - p[i]);
    const double potential = CpuWater<double>::dot(u, cpu.apply(u)) - CpuWater<double>::dot(u, u) +
                             CpuWater<double>::dot(p, cpu.apply(p)) - CpuWater<double>::dot(p, p);
    return 0.5 * kinetic + 0.5 * potential;
}

}  // namespace

// 10 steps and 10 more from the files the first run wrote give the 20
// steps' heights bit for bit: both levels, the solve's start and the rain's
// state carry over.
TEST(OndivexSimStudy, ARunContinuedFromItsTwoLevelsMatchesOneRunBitForBit) {
    struct Case {
        const char* what;
        std::string options;
    } cases[] = {
        {"a drop", "--grid 40x28 --drop 0.3,0.6"},
        {"rain", "--grid 40x28 --rain 3 --seed 7"},
        {"rain, one cell a texel, damped", "--grid 41x27 --rain 2 --layout 1 --damping 0.03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        ASSERT_TRUE(folder.valid());
        ProgramRun whole = sim(folder, c.options + " --steps 20 --output " + folder.file("whole.npy") +
                                           " --output-previous " + folder.file("whole-previous.npy"));
        ProgramRun first = sim(folder, c.options + " --steps 10 --output " + folder.file("half.npy") +
                                           " --output-previous " + folder.file("half-previous.npy"));
        // The drop fell in the first half; the rest of the options stay.
        const std::string rest = std::regex_replace(c.options, std::regex(" --drop [^ ]+"), "");
        ProgramRun second =
            sim(folder, rest + " --steps 10 --start-step 10 --current " + folder.file("half.npy") +
                            " --previous " + folder.file("half-previous.npy") + " --output " +
                            folder.file("continued.npy") + " --output-previous " +
                            folder.file("continued-previous.npy"));
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(second.status, 0) << second.err;
        const HeightField straight = load(folder.file("whole.npy"));
        EXPECT_EQ(load(folder.file("continued.npy")).values, straight.values);
        EXPECT_EQ(load(folder.file("continued-previous.npy")).values,
                  load(folder.file("whole-previous.npy")).values);
        EXPECT_NE(load(folder.file("half.npy")).values, straight.values) << "the water moved on";
    }
}

// --every 5 over 15 steps: one .npy of shape (3, H, W) that numpy maps, whose
// frames are the heights single runs of 5, 10 and 15 steps write.
TEST(OndivexSimStudy, ASeriesIsOneStackedNpyThatNumpyMapsFrameByFrame) {
    if (std::string(ONDIVEX_PYTHON).empty()) GTEST_SKIP() << "no python3 to run numpy";
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    const std::string options = "--grid 36x22 --drop 0.4,0.5 --rain 4";
    ProgramRun series = sim(folder, options + " --steps 17 --every 5 --series " + folder.file("series.npy"));
    ASSERT_EQ(series.status, 0) << series.err;
    std::string frames;
    for (int steps : {5, 10, 15}) {
        const std::string name = folder.file("single" + std::to_string(steps) + ".npy");
        ProgramRun single = sim(folder, options + " --steps " + std::to_string(steps) + " --output " + name);
        ASSERT_EQ(single.status, 0) << single.err;
        frames += " " + shellWord(name);
    }
    folder.write("check.py",
                 "import sys, numpy\n"
                 "series = numpy.load(sys.argv[1], mmap_mode='r')\n"
                 "print(type(series).__name__, series.dtype, series.shape)\n"
                 "for k, name in enumerate(sys.argv[2:]):\n"
                 "    print(k, numpy.array_equal(series[k], numpy.load(name)))\n");
    ProgramRun python = runCommand(folder, shellWord(ONDIVEX_PYTHON) + " " + shellWord(folder.file("check.py")) +
                                               " " + shellWord(folder.file("series.npy")) + frames);
    ASSERT_EQ(python.status, 0) << python.err;
    EXPECT_EQ(python.out, "memmap float32 (3, 22, 36)\n0 True\n1 True\n2 True\n");
}

// The figures of --report json: the energy of the scheme (the test's own
// computation from the levels written) is kept without damping within the
// solve's and the floats' error, falls at every sample with damping, and the
// volume of water at rest away from the walls is kept.
TEST(OndivexSimStudy, TheReportedEnergyIsKeptWithoutDampingAndFallsWithIt) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    const int w = 64, h = 64;
    std::string error;
    ASSERT_TRUE(writeHeightField(folder.file("bump.npy"), HeightField{w, h, restingBump(w, h)}, &error));
    struct Case {
        const char* damping;
        bool kept;
    } cases[] = {{"0", true}, {"0.01", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("damping ") + c.damping);
        ProgramRun r = sim(folder, "--current " + folder.file("bump.npy") + " --velocity 0.3 --damping " +
                                       c.damping + " --steps 40 --every 5 --report json --output " +
                                       folder.file("u.npy") + " --output-previous " + folder.file("p.npy"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << "no progress line off a terminal";
        const std::vector<double> energy = valuesOf(r.out, "energy"), volume = valuesOf(r.out, "volume");
        ASSERT_EQ(energy.size(), 9u) << r.out;  // 8 samples and the run's line
        ASSERT_EQ(valuesOf(r.out, "step").size(), 8u) << r.out;
        EXPECT_EQ(valuesOf(r.out, "last_step"), std::vector<double>{40});

        // The run's figures against the levels it wrote, in double here too.
        const HeightField u = load(folder.file("u.npy")), p = load(folder.file("p.npy"));
        // The coupling as the library rounds it from the float velocity.
        CpuWater<double> cpu(w, h, (float)((double)0.3f * 0.3f / 2));
        const std::vector<double> ud(u.values.begin(), u.values.end()), pd(p.values.begin(), p.values.end());
        EXPECT_NEAR(energy.back(), schemeEnergy(cpu, ud, pd), 1e-9 * energy.back());
        double sum = 0;
        for (double v : ud) sum += v;
        EXPECT_NEAR(volume.back(), sum, 1e-9 * std::fabs(sum));

        // Two conjugate-gradient iterations a step leave a residual of about
        // 1e-7 of the heights here, and float levels round at 6e-8: over 40
        // steps the energy may drift by some 1e-6 of itself. A potential term
        // of one level only, or of the wrong coupling, swings it by 1e-2.
        double highest = energy[0], lowest = energy[0];
        for (double e : energy) highest = std::max(highest, e), lowest = std::min(lowest, e);
        if (c.kept) {
            EXPECT_LT((highest - lowest) / energy[0], 2e-5) << r.out;
        } else {
            for (size_t k = 1; k + 1 < energy.size(); ++k) EXPECT_LT(energy[k], energy[k - 1]) << k;
            EXPECT_LT(energy[energy.size() - 2], 0.9 * energy[0]) << r.out;
        }
        // Waves that start at rest and keep off the walls move no water.
        for (double v : volume) EXPECT_NEAR(v, volume[0], 1e-4 * volume[0]);
    }
}

// The plain height picture: one pixel a cell, row 0 at the top, white at
// rest, red above and blue below, with its scale in the PNG's text; with
// --every one picture a sample, named by its step.
TEST(OndivexSimStudy, HeightPicturesShowTheHeightsWithTheirScale) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    const int w = 30, h = 20;
    std::vector<float> heights((size_t)w * h, 0.0f);
    heights[(size_t)4 * w + 6] = 0.25f;    // row 4, column 6: up
    heights[(size_t)15 * w + 20] = -0.5f;  // row 15, column 20: down, the largest
    heights[(size_t)15 * w + 22] = -0.25f;
    std::string error;
    ASSERT_TRUE(writeHeightField(folder.file("h.npy"), HeightField{w, h, heights}, &error));
    ProgramRun r = sim(folder, "--current " + folder.file("h.npy") + " --steps 0 --render-heights " +
                                   folder.file("h.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto pixel = [&](const std::string& file, int x, int y) {
        ProgramRun p = runCommand(folder, "convert " + shellWord(file) + " -format '%[pixel:p{" +
                                              std::to_string(x) + "," + std::to_string(y) + "}]' info:");
        return p.out;
    };
    const std::string png = folder.file("h.png");
    EXPECT_EQ(runCommand(folder, "identify -format '%w %h %[Height scale]' " + shellWord(png)).out, "30 20 0.5");
    EXPECT_EQ(pixel(png, 0, 0), "srgb(246,246,246)") << "rest is white";
    const std::regex rgb("srgb\\(([0-9]+),([0-9]+),([0-9]+)\\)");
    std::smatch up, down, half;
    const std::string upText = pixel(png, 6, 4), downText = pixel(png, 20, 15), halfText = pixel(png, 22, 15);
    ASSERT_TRUE(std::regex_match(upText, up, rgb)) << upText;
    ASSERT_TRUE(std::regex_match(downText, down, rgb)) << downText;
    ASSERT_TRUE(std::regex_match(halfText, half, rgb)) << halfText;
    EXPECT_GT(std::stoi(up[1]), std::stoi(up[3]) + 60) << "above rest is red: " << upText;
    EXPECT_GT(std::stoi(down[3]), std::stoi(down[1]) + 100) << "below rest is blue: " << downText;
    // Half the depth is half way to the deepest blue: lighter than it.
    EXPECT_GT(std::stoi(half[2]), std::stoi(down[2]) + 40) << halfText << " " << downText;

    ProgramRun series = sim(folder, "--grid 16x12 --drop 0.5,0.5 --steps 6 --every 3 --height-scale 2 "
                                    "--render-heights " + shellWord(folder.file("frame-%03d.png")) +
                                    " --render " + shellWord(folder.file("pool-%d.png")));
    ASSERT_EQ(series.status, 0) << series.err;
    for (const char* name : {"frame-003.png", "frame-006.png", "pool-3.png", "pool-6.png"})
        EXPECT_TRUE(std::filesystem::exists(folder.file(name))) << name;
    EXPECT_EQ(runCommand(folder, "identify -format '%[Height scale]' " + shellWord(folder.file("frame-006.png"))).out,
              "2");
}

// Off a terminal a long run prints nothing on standard error; on one (a
// pseudo-terminal that script(1) gives it) it shows its progress after two
// seconds and clears the line at the end. The run is made to last about
// three seconds of steps on this machine.
TEST(OndivexSimStudy, AProgressLineOnlyOnATerminal) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    const std::string grid = " --grid 256x256";
    ProgramRun measured = sim(folder, grid + " --steps 40 --report json");
    ASSERT_EQ(measured.status, 0) << measured.err;
    const std::vector<double> rate = valuesOf(measured.out, "steps_per_second");
    ASSERT_EQ(rate.size(), 1u) << measured.out;
    const long steps = std::max(100L, std::lround(3.0 * rate[0]));
    const std::string run = shellWord(ONDIVEX_SIM) + grid + " --steps " + std::to_string(steps);
    ProgramRun plain = runCommand(folder, run);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    ProgramRun terminal = runCommand(folder, "script -qec " + shellWord(run + " 2>&1") + " /dev/null");
    ASSERT_EQ(terminal.status, 0) << terminal.out;
    EXPECT_TRUE(std::regex_search(
        terminal.out, std::regex("\\rondivex-sim: \\[#*-*\\] +[0-9]+%, step [0-9]+ of " +
                                 std::to_string(steps) + ", [0-9]+ s left")))
        << terminal.out;
    EXPECT_NE(terminal.out.rfind("\r\033[K"), std::string::npos) << "the line is cleared";
}

// A series is written under a temporary name for the whole run: SIGTERM in
// the middle ends the program by that signal and leaves no file behind.
TEST(OndivexSimStudy, ASeriesCutShortBySigtermLeavesNoFile) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    const std::string command = "exec " + shellWord(ONDIVEX_SIM) +
                                " --grid 128x128 --steps 100000000 --every 1000 --series " +
                                shellWord(folder.file("series.npy")) + " 2>" + shellWord(folder.file("err.txt"));
    // The shell prints the program's process id, then waits for it and
    // prints how it ended.
    folder.write("run.sh", command + " &\necho $! >" + shellWord(folder.file("pid")) +
                               "\nwait $!\necho $? >" + shellWord(folder.file("status")) + "\n");
    ASSERT_EQ(std::system(("sh " + shellWord(folder.file("run.sh")) + " &").c_str()), 0);
    auto temporaries = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            count += entry.path().filename().string().rfind("series.npy.tmp.", 0) == 0;
        return count;
    };
    // Waits up to 60 seconds for the temporary file, then for the end.
    for (int i = 0; i < 600 && temporaries() == 0; ++i) usleep(100000);
    ASSERT_EQ(temporaries(), 1);
    ASSERT_EQ(std::system(("kill -TERM $(cat " + shellWord(folder.file("pid")) + ")").c_str()), 0);
    for (int i = 0; i < 600 && !std::filesystem::exists(folder.file("status")); ++i) usleep(100000);
    EXPECT_EQ(slurp(folder.file("status")), "143\n") << "ended by SIGTERM";
    EXPECT_EQ(temporaries(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.file("series.npy")));
}
