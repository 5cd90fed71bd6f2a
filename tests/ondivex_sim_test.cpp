// The headless simulator as a user runs it: its answers to bad input, its
// heights against a double-precision CPU simulation of the same steps, and
// the device work per step.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cpu_water.h"
#include "framework/library_names.h"
#include "gpu_solvers/cl_crni_vector.h"
#include "npy_bytes.h"
#include "program_run.h"
#include "scratch_folder.h"
#include "tools/npy_file.h"

namespace {

using SimRun = ProgramRun;

// `environment`: a prefix for the command, such as "env -u LP_NUM_THREADS".
SimRun run(const ScratchFolder& folder, const std::string& arguments,
           const std::string& environment = "", const std::string& program = ONDIVEX_SIM) {
    return runCommand(folder, environment + " " + shellWord(program) + " " + arguments);
}

// A copy of the program and of the library it loads in the scratch folder,
// for a run as another user: the build may lie in a private folder. Returns
// the copy; its runs take the environment runsBesideItsLibrary gives.
std::string copyForAnotherUser(const ScratchFolder& folder) {
    const std::string program = folder.file("ondivex-sim");
    std::filesystem::copy_file(ONDIVEX_SIM, program);
    std::filesystem::copy_file(ONDIVEX_LIBRARY, folder.file(ONDIVEX_LIBRARY_SONAME));
    return program;
}
std::string runsBesideItsLibrary(const ScratchFolder& folder) {
    return "LD_LIBRARY_PATH=" + shellWord(folder.path().string());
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
    folder.write("integers.npy",
                 npyBytes(1, "{'descr': '<i4', 'fortran_order': False, 'shape': (8, 8), }\n",
                          std::string(256, '\0')));
    // rows x columns x 8 wraps past 2^64 to the size of the data given.
    folder.write("wraps.npy",
                 npyBytes(1, "{'descr': '<f8', 'fortran_order': False, 'shape': (1073764994, 2147437309), }\n",
                          std::string(537552, '\0')));
    folder.write("long.npy", npyBytes(1, "{'descr': '<f4', 'fortran_order': False, 'shape': (1, 32769), }\n",
                                      std::string(32769 * 4, '\0')));
    std::filesystem::create_directory(folder.file("folder.npy"));
    ASSERT_EQ(mkfifo(folder.file("fifo.npy").c_str(), 0600), 0);
    // With its temporary companion (11 characters more) the name exceeds 255.
    const std::string longName = folder.file(std::string(246, 'h') + ".npy");
    struct Case {
        std::string arguments, mentions;
    } cases[] = {
        {"--grid 8", "--grid"},
        {"--grid 0x8", "--grid width"},
        {"--grid 8xz", "--grid height"},
        {"--velocity fast", "--velocity"},
        {"--velocity 1.5", "--velocity"},
        {"--damping some", "--damping"},
        {"--damping -0.1", "--damping"},
        {"--wind 2.5", "--wind"},
        {"--steps", "--steps needs a value"},
        {"--iterations -2", "--iterations"},
        {"--wave", "--wave"},
        {"--grid 8x8 --current " + folder.file("missing.npy"), "missing.npy"},
        {"--grid 8x8 --current " + folder.file("notes.txt"), "notes.txt"},
        {"--grid 8x8 --current " + folder.file("text.npy"), "not a .npy file"},
        {"--grid 8x8 --current " + folder.file("integers.npy"), "'<i4', not float32 or float64"},
        {"--grid 8x8 --current " + folder.file("shape.npy"), "does not match the grid"},
        {"--grid 8x8 --previous " + folder.file("nan.npy"), "not finite"},
        // Without --grid the shape is the grid's: checked before the heights are allocated.
        {"--current " + folder.file("wraps.npy"), "its shape (1073764994, 2147437309) is too large"},
        {"--current " + folder.file("long.npy"), "its shape (1, 32769) is no grid of 1 to 32768 cells a side"},
        // Output files are checked before the run, by the name the user gave.
        {"--grid 8x8 --stats --output " + folder.file("missing/out.npy"), folder.file("missing/out.npy") + ": its directory"},
        {"--grid 8x8 --stats --output " + folder.file("folder.npy"), "folder.npy: is a directory"},
        {"--grid 8x8 --stats --render " + folder.file("missing/surface.png"), folder.file("missing/surface.png") + ": its directory"},
        // A FIFO is refused without waiting for a writer.
        {"--grid 8x8 --current " + folder.file("fifo.npy"), "fifo.npy: is not a regular file"},
        {"--grid 8x8 --previous " + folder.file("fifo.npy"), "fifo.npy: is not a regular file"},
        {"--grid 8x8 --output ''", "--output needs a file name, not an empty one"},
        {"--grid 8x8 --current ''", "--current needs a file name, not an empty one"},
        {"--grid 8x8 --previous ''", "--previous needs a file name, not an empty one"},
        {"--grid 8x8 --output=", "--output needs a file name, not an empty one"},
        {"--grid 8x8 --render ''", "--render needs a file name, not an empty one"},
        {"--grid 8x8 --output " + longName, "the name is too long"},
    };
    for (const Case& c : cases) {
        SimRun r = run(folder, c.arguments, "timeout 30");
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.arguments << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.arguments << ": nothing ran";
    }
    SimRun tooLarge = run(folder, "--grid 20000x2 --steps 1");
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_NE(tooLarge.err.find("cannot hold a 20000x2 grid"), std::string::npos) << tooLarge.err;
}

TEST(OndivexSim, AnswersHelpVersionAndUnknownOptionsAndTakesNameEqualsValue) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    struct Case {
        std::string arguments;
        int status;
        std::string out, err;  // the start of standard output; a part of standard error
    } cases[] = {
        {"--help", 0, "usage: ondivex-sim [options]\n", ""},
        {"-h", 0, "usage: ondivex-sim [options]\n", ""},
        {"--version", 0, std::string("ondivex-sim ") + ONDIVEX_VERSION + "\n", ""},
        {"--bogus", 2, "", "unknown option '--bogus'"},
        {"--bogus=3", 2, "", "unknown option '--bogus'"},
        {"-grid 8x8", 2, "", "unknown option '-grid'"},
        {"--stats=yes", 2, "", "--stats takes no value, but was given 'yes'"},
        {"--grid=", 2, "", "--grid expects WxH"},
        {"--steps=", 2, "", "--steps expects a whole number, not ''"},
        {"--damping=0.5", 2, "", "--damping must lie between 0 and 0.05, not 0.5"},
    };
    for (const Case& c : cases) {
        SimRun r = run(folder, c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << ": " << r.err;
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << c.arguments << ": " << r.out;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "") << c.arguments;
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.arguments << ": " << r.err;
        }
    }
    // --name=VALUE runs what --name VALUE runs.
    SimRun spaced = run(folder, "--grid 12x8 --steps 3 --velocity 0.5 --damping 0.01 --drop 0.5,0.5 "
                                "--output " + folder.file("spaced.npy"));
    SimRun joined = run(folder, "--grid=12x8 --steps=3 --velocity=0.5 --damping=0.01 --drop=0.5,0.5 "
                                "--output=" + folder.file("joined.npy"));
    ASSERT_EQ(spaced.status, 0) << spaced.err;
    ASSERT_EQ(joined.status, 0) << joined.err;
    HeightField heights;
    std::string error;
    ASSERT_TRUE(readHeightField(folder.file("joined.npy"), 12, 8, &heights, &error)) << error;
    EXPECT_TRUE(std::any_of(heights.values.begin(), heights.values.end(), [](float h) { return h != 0.0f; }))
        << "the drop fell";
    EXPECT_EQ(slurp(folder.file("joined.npy")), slurp(folder.file("spaced.npy")));
}

// Without --grid the grid takes the shape of --current; --previous must then
// match it.
TEST(OndivexSim, TheGridTakesTheShapeOfTheCurrentHeights) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    std::string error;
    ASSERT_TRUE(writeHeightField(folder.file("current.npy"), HeightField{12, 8, bump(12, 8)}, &error));
    ASSERT_TRUE(writeHeightField(folder.file("other.npy"), HeightField{8, 12, bump(8, 12)}, &error));
    SimRun r = run(folder, "--steps 3 --stats --current " + folder.file("current.npy") + " --output " +
                               folder.file("out.npy"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("grid 12x8, 3 steps"), std::string::npos) << r.out;
    HeightField out;
    ASSERT_TRUE(readHeightField(folder.file("out.npy"), 12, 8, &out, &error)) << error;
    SimRun mismatch = run(folder, "--current " + folder.file("current.npy") + " --previous " +
                                      folder.file("other.npy"));
    EXPECT_EQ(mismatch.status, 2) << mismatch.err;
    EXPECT_NE(mismatch.err.find("does not match the grid"), std::string::npos) << mismatch.err;
}

// Heights that are huge but finite overflow in the run: the result is
// checked, and neither the heights nor the picture are written.
TEST(OndivexSim, HeightsThatAreNoLongerFiniteAfterTheRunAreNotWritten) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    std::string error;
    HeightField huge{16, 16, std::vector<float>(256, 0.0f)};
    for (size_t i = 0; i < huge.values.size(); i += 2) huge.values[i] = 1e38f;
    ASSERT_TRUE(writeHeightField(folder.file("huge.npy"), huge, &error));
    folder.write("old.npy", "old");
    SimRun r = run(folder, "--steps 5 --current " + folder.file("huge.npy") + " --output " +
                               folder.file("old.npy") + " --render " + folder.file("new.png"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("no longer finite: the water diverged; nothing is written"), std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(slurp(folder.file("old.npy")), "old");
    EXPECT_FALSE(std::filesystem::exists(folder.file("new.png")));
}

TEST(OndivexSim, HeightsMatchADoublePrecisionSimulationOfTheSameSteps) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    const int steps = 25;
    // Both layouts, on an even grid and an odd one (whose four-cells-a-texel
    // vectors carry cells beyond the grid). Damping 0 is the undamped
    // scheme; 0.03 damps strongly enough that a missing friction or viscous
    // term moves heights by far more than the tolerance.
    struct Case {
        int w, h;
        const char* layout;
        const char* damping;
    } cases[] = {{20, 12, "4", "0"}, {20, 12, "4", "0.03"}, {21, 13, "4", "0"},
                 {21, 13, "4", "0.03"}, {20, 12, "1", "0"}, {21, 13, "1", "0.03"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + ", layout " + c.layout +
                     ", damping " + c.damping);
        const int w = c.w, h = c.h;
        HeightField current{w, h, bump(w, h)};
        std::string error;
        ASSERT_TRUE(writeHeightField(folder.file("current.npy"), current, &error)) << error;
        const std::string out = folder.file("out.npy");
        SimRun r = run(folder, "--grid " + std::to_string(w) + "x" + std::to_string(h) +
                                   " --velocity 0.5 --steps 25 --iterations 2 --layout " + c.layout +
                                   " --damping " + c.damping + " --current " +
                                   folder.file("current.npy") + " --output " + out);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"current.npy", "out.npy", "stderr.txt", "stdout.txt"}))
            << "no temporary file is left behind";
        HeightField result;
        ASSERT_TRUE(readHeightField(out, &result, &error)) << error;
        ASSERT_EQ(result.width, w);
        ASSERT_EQ(result.height, h);

        std::vector<double> start(current.values.begin(), current.values.end());
        CpuWater<double> cpu(w, h, 0.5 * 0.5 / 2);
        const float g = std::strtof(c.damping, nullptr);
        cpu.friction = g;
        cpu.viscosity = g * clCrNiVector::kViscousDamping;  // as the float the effect gets
        // Given heights are a state a run left: the first solve starts from
        // the current level, as the solve after that level's step did.
        cpu.previous = cpu.current = cpu.next = start;
        for (int s = 0; s < steps; ++s) cpu.step(2);
        // 25 steps of float passes against double: each step adds a few
        // rounding errors of 2^-24 relative per pass, and the implicit scheme
        // damps them rather than amplifying them; 1e-5 of the field's
        // amplitude leaves room without hiding a wrong pass, which moves
        // heights by 1e-2 of it.
        double amplitude = 0;
        for (double v : start) amplitude = std::max(amplitude, std::fabs(v));
        double moved = 0;
        for (size_t i = 0; i < result.values.size(); ++i) {
            ASSERT_NEAR(result.values[i], cpu.current[i], 1e-5 * amplitude) << "height " << i;
            moved = std::max(moved, std::fabs(cpu.current[i] - start[i]));
        }
        EXPECT_GT(moved, 1e-2) << "the water moved";
        std::filesystem::remove(out);
    }
}

TEST(OndivexSim, ReadsNumpysFloat64AndWritesThroughLinksButNotOverOthersFiles) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    // np.save of a plain (float64) array in Fortran order, run for no step:
    // the heights come out as the floats nearest to the input.
    const std::vector<double> rowMajor = {0.1, -2.0, 3.5, 1e-3, 0.0, -7.25};
    folder.write("f64.npy", npyBytes(1, "{'descr': '<f8', 'fortran_order': True, 'shape': (2, 3), }\n",
                                     elementBytes<double>({0.1, 1e-3, -2.0, 0.0, 3.5, -7.25}, false)));
    folder.write("data/real.npy", "old");
    folder.write("data/real.png", "old");
    std::filesystem::create_symlink("data/real.npy", folder.file("link.npy"));
    std::filesystem::create_symlink("data/real.png", folder.file("link.png"));
    SimRun r = run(folder, "--grid 3x2 --steps 0 --current " + folder.file("f64.npy") +
                               " --output " + folder.file("link.npy") + " --render " +
                               folder.file("link.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.npy")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.png")));
    // A PNG of 3 x 2 pixels: the signature, then the header chunk's width and height.
    const std::string png = slurp(folder.file("data/real.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x03\0\0\0\x02", 8));
    HeightField out;
    std::string error;
    ASSERT_TRUE(readHeightField(folder.file("data/real.npy"), &out, &error)) << error;
    ASSERT_EQ(out.values.size(), rowMajor.size());
    for (size_t i = 0; i < rowMajor.size(); ++i) EXPECT_EQ(out.values[i], (float)rowMajor[i]);

    // Another user's read-only file in a folder anyone may write is refused
    // before the run, and stays as it was. That user runs a copy of the
    // program in the scratch folder: the build may lie in a private folder.
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    for (const char* name : {"stdout.txt", "stderr.txt"}) std::filesystem::remove(folder.file(name));
    folder.write("theirs.npy", "keep");
    ASSERT_EQ(chmod(folder.file("theirs.npy").c_str(), 0444), 0);
    const std::string program = copyForAnotherUser(folder);
    if (!unprivilegedCanReach(program))
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder " << folder.path()
                     << ": a folder above it is private (set TMPDIR to a folder anyone may enter)";
    SimRun refused;
    int status = runUnprivileged([&] {
        refused = run(folder, "--grid 3x2 --stats --output " + folder.file("theirs.npy"),
                      runsBesideItsLibrary(folder), program);
        return refused.status == 2 && refused.out.empty() &&
                       refused.err.find("theirs.npy: cannot be written") != std::string::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0) << "exit status 2 with a message naming the file, before the run";
    EXPECT_EQ(slurp(folder.file("theirs.npy")), "keep");
}

// The steps per second of the steps alone: the device, the effects and the
// first two steps, in which the driver compiles its shaders, are the
// start-up's, on a line of their own.
double stepsPerSecond(const std::string& out) {
    std::smatch found;
    if (!std::regex_search(out, found, std::regex("after the first 2 in [0-9.]+ s: ([0-9.]+) steps per second")))
        return 0;
    return std::stod(found[1]);
}

// Run as root, a replaced file keeps its owner and group; run as another
// user, a file it may write but not replace (another user's, in a sticky
// folder such as /tmp) is refused before the run and stays as it was.
TEST(OndivexSim, ReplacedFilesKeepTheirOwnerAndStickyFoldersAreCheckedFirst) {
    if (geteuid() != 0) GTEST_SKIP() << "owners can only be given and taken as root";
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    const uid_t nobody = 65534;
    folder.write("theirs.npy", "keep");
    ASSERT_EQ(chown(folder.file("theirs.npy").c_str(), nobody, nobody), 0);
    SimRun r = run(folder, "--grid 3x2 --steps 1 --output " + folder.file("theirs.npy"));
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat replaced;
    ASSERT_EQ(stat(folder.file("theirs.npy").c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_uid, nobody);
    EXPECT_EQ(replaced.st_gid, nobody);
    HeightField heights;
    std::string error;
    EXPECT_TRUE(readHeightField(folder.file("theirs.npy"), 3, 2, &heights, &error)) << error;

    // Another user's file, and another user's link to the user's own
    // private file, in a sticky folder: both refused by the name given.
    ASSERT_EQ(chmod(folder.path().c_str(), 01777), 0);
    for (const char* name : {"stdout.txt", "stderr.txt"}) std::filesystem::remove(folder.file(name));
    folder.write("roots.npy", "keep");
    ASSERT_EQ(chmod(folder.file("roots.npy").c_str(), 0666), 0);
    folder.write("private/precious.npy", "keep");
    for (const char* name : {"private", "private/precious.npy"})
        ASSERT_EQ(chown(folder.file(name).c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(folder.file("private").c_str(), 0700), 0);
    std::filesystem::create_symlink(folder.file("private/precious.npy"), folder.file("result.npy"));
    ASSERT_EQ(lchown(folder.file("result.npy").c_str(), 12345, 12345), 0);
    const std::string program = copyForAnotherUser(folder);
    if (!unprivilegedCanReach(program))
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder " << folder.path();
    struct Case {
        const char* name;
        std::string mentions, keeps;
    } cases[] = {
        {"roots.npy", "roots.npy: cannot be replaced: its directory " + folder.path().string() +
                          " is sticky and the file belongs to another user", "roots.npy"},
        {"result.npy", "result.npy: is another user's symbolic link in the sticky directory",
         "private/precious.npy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRun refused;
        const int status = runUnprivileged([&] {
            refused = run(folder, "--grid 3x2 --stats --output " + folder.file(c.name),
                          runsBesideItsLibrary(folder), program);
            return refused.status == 2 && refused.out.empty() &&
                           refused.err.find(c.mentions) != std::string::npos
                       ? 0
                       : 1;
        });
        EXPECT_EQ(status, 0) << "exit status 2 with a message naming the file, before the run";
        EXPECT_EQ(slurp(folder.file(c.keeps)), "keep");
    }
}

// The output is written under a temporary name and renamed over the old
// file: another name of the old file keeps the old bytes, and a write cut
// short by a signal (a file-size limit's SIGXFSZ) leaves the old file as it
// was and nothing beside it.
TEST(OndivexSim, TheOutputReplacesTheOldFileByARename) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    folder.write("out/heights.npy", "the old heights");
    std::filesystem::create_hard_link(folder.file("out/heights.npy"), folder.file("old.npy"));
    SimRun r = run(folder, "--grid 3x2 --steps 1 --output " + folder.file("out/heights.npy"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(slurp(folder.file("old.npy")) == "the old heights") << "written in place";
    HeightField written;
    std::string error;
    EXPECT_TRUE(readHeightField(folder.file("out/heights.npy"), 3, 2, &written, &error)) << error;

    folder.write("out/heights.npy", "the old heights");
    r = runCommand(folder, "ulimit -f 8; exec " + shellWord(ONDIVEX_SIM) +
                               " --grid 64x64 --steps 1 --output " + folder.file("out/heights.npy"));
    EXPECT_EQ(r.status, -1) << "the file-size limit's signal ends the program: " << r.err;
    EXPECT_TRUE(slurp(folder.file("out/heights.npy")) == "the old heights") << "the old file changed";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("out")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"heights.npy"});
}

TEST(OndivexSim, StatsShowNoReadBackAndNoTextureCreationPerStep) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    SimRun r = run(folder, "--grid 64x64 --steps 3 --stats");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0.0 read-backs, 0.0 texture creations"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0.0 uploads"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\nstart-up: [0-9.]+ s \\(files, device and effects [0-9.]+ s, the first 2 "
                          "steps [0-9.]+ s\\)\ngrid 64x64, 3 steps of 2 iterations; the 1 after the "
                          "first 2 in [0-9.]+ s: [0-9.]+ steps per second\n")))
        << r.out;
    // Sampling reads both levels back in one read-back a sample, and the
    // pool picture in one more; the steps between read nothing back and no
    // sample creates a texture: 4 samples of 2 read-backs over 20 steps.
    SimRun sampled = run(folder, "--grid 64x64 --steps 20 --every 5 --report text --series " +
                                     folder.file("s.npy") + " --render-heights " + folder.file("h%d.png") +
                                     " --render " + folder.file("p%d.png"));
    ASSERT_EQ(sampled.status, 0) << sampled.err;
    EXPECT_NE(sampled.out.find(" 0.4 read-backs, 0.0 texture creations"), std::string::npos) << sampled.out;
    // Counted with the start-up, the compiles made a short run look several
    // times slower than a long one.
    SimRun shortRun = run(folder, "--grid 64x64 --steps 30 --stats");
    SimRun longRun = run(folder, "--grid 64x64 --steps 300 --stats");
    ASSERT_EQ(shortRun.status, 0) << shortRun.err;
    ASSERT_EQ(longRun.status, 0) << longRun.err;
    EXPECT_GT(stepsPerSecond(shortRun.out), stepsPerSecond(longRun.out) / 4)
        << shortRun.out << longRun.out;
    // The renderer, and on llvmpipe the thread count chosen for the grid
    // before the device was made, or the one LP_NUM_THREADS gave.
    SimRun chosen = run(folder, "--grid 64x32 --steps 1 --stats", "env -u LP_NUM_THREADS");
    SimRun given = run(folder, "--grid 64x32 --steps 1 --stats", "env LP_NUM_THREADS=3");
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    ASSERT_EQ(chosen.out.rfind("renderer: ", 0), 0u) << chosen.out;
    if (chosen.out.find("llvmpipe") != std::string::npos) {
        EXPECT_NE(chosen.out.find(", 1 thread (chosen for 64x32)\n"), std::string::npos) << chosen.out;
        EXPECT_NE(given.out.find(", LP_NUM_THREADS=3\n"), std::string::npos) << given.out;
    } else {
        EXPECT_EQ(chosen.out.find("thread"), std::string::npos) << chosen.out;
    }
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
        {"--drop 1.5,0.5", "--drop expects X and Y from 0 to 1"},
        {"--drop -0.1,0.5", "--drop expects X and Y from 0 to 1"},
        {"--drop 0.5,1.01", "--drop expects X and Y from 0 to 1"},
        {"--drop 0.5,inf", "--drop expects X,Y"},
        {"--seed -1", "--seed expects a whole number from 0 to 4294967295, not '-1'"},
        {"--seed 4294967296", "--seed expects a whole number from 0 to 4294967295"},
        {"--seed 1.5", "--seed expects a whole number"},
        {"--seed=", "--seed expects a whole number"},
        {"--render picture.jpg", "not a .png file name"},
        {"--render", "--render needs a value"},
        {"--picture 640", "--picture expects WxH"},
        {"--picture 0x480", "--picture width must lie between 1 and 8192"},
        {"--picture 640x9000", "--picture height must lie between 1 and 8192"},
        // Samples and their files.
        {"--every 0", "--every must lie between 1 and"},
        {"--steps 10 --every 20 --report json", "--every 20 samples nothing in 10 steps"},
        {"--every 5", "--every samples for --series, --render, --render-heights or --report"},
        {"--series s.npy", "--series needs --every N"},
        {"--every 5 --series s.txt", "'s.txt' is not a .npy file name"},
        {"--output-previous p.png", "'p.png' is not a .npy file name"},
        {"--every 5 --render pool.png", "'pool.png' needs the step in it"},
        {"--every 5 --render-heights 'h-%s.png'", "'h-%s.png' must hold the step once"},
        {"--render-heights 'h-%d-%d.png'", "must hold the step once"},
        {"--render-heights heights.jpg", "not a .png file name"},
        {"--height-scale 0", "--height-scale must lie above 0"},
        {"--report xml", "--report expects text or json, not 'xml'"},
        {"--start-step -1", "--start-step must lie between 0 and"},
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
    // The default seed is 1, as in the program's demo: two runs without
    // --seed and one with --seed 1 rain alike, --seed 2 elsewhere.
    const char* seeds[] = {"", "", " --seed 1", " --seed=2"};
    HeightField runs[4];
    for (int i = 0; i < 4; ++i) {
        const std::string out = folder.file("rain" + std::to_string(i) + ".npy");
        SimRun r = run(folder, "--grid 32x24 --steps 12 --rain 1" + std::string(seeds[i]) + " --output " + out);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(readHeightField(out, &runs[i], &error)) << error;
    }
    EXPECT_EQ(runs[0].values, runs[1].values);
    EXPECT_EQ(runs[0].values, runs[2].values);
    EXPECT_NE(runs[0].values, runs[3].values) << "another seed rains elsewhere";
    EXPECT_NE(runs[0].values, std::vector<float>(32 * 24, 0.0f)) << "rain fell";

    // One drop at a quarter of the width and three quarters of the height,
    // after no step: only the heights around cell (8, 18) move, within the
    // drop's reach (5 widths of 3.5 cells on a small grid).
    SimRun r = run(folder, "--grid 32x24 --steps 0 --drop 0.25,0.75 --output " + folder.file("drop.npy"));
    ASSERT_EQ(r.status, 0) << r.err;
    HeightField drop;
    ASSERT_TRUE(readHeightField(folder.file("drop.npy"), &drop, &error)) << error;
    int moved = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            if (drop.values[(size_t)y * 32 + x] == 0.0f) continue;
            ++moved;
            EXPECT_LE(std::hypot(x + 0.5 - 8, y + 0.5 - 18), 17.5) << "cell " << x << ", " << y;
        }
    EXPECT_GT(moved, 8);
}

// The picture is as large as the grid, or as --picture asks.
TEST(OndivexSim, RenderWritesThePoolAsAnRgbPicture) {
    struct Case {
        std::string picture;
        int width, height;
    } cases[] = {{"", 40, 24}, {" --picture 96x60", 96, 60}};
    for (const Case& c : cases) {
        ScratchFolder folder;
        ASSERT_TRUE(folder.valid());
        SimRun r = run(folder, "--grid 40x24 --steps 3 --drop 0.5,0.5" + c.picture + " --render " +
                                   folder.file("water.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        std::ifstream png(folder.file("water.png"), std::ios::binary);
        unsigned char header[26] = {};
        png.read((char*)header, sizeof header);
        ASSERT_TRUE(png.good());
        EXPECT_EQ(std::string((char*)header + 1, 3), "PNG");
        auto bigEndian = [&](int at) {
            return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
        };
        EXPECT_EQ(bigEndian(16), c.width);  // IHDR: width, height, bit depth 8, colour type 2 (RGB)
        EXPECT_EQ(bigEndian(20), c.height);
        EXPECT_EQ(header[24], 8);
        EXPECT_EQ(header[25], 2);
    }
}

// A data folder named by ONDIVEX_DATA_DIR is searched first: an effect there
// that lacks a technique or parameter the program uses ends the run with a
// message naming the file and the name, and nothing is written. The same
// folder as the working directory is searched last and changes nothing.
TEST(OndivexSim, AnEffectLackingANameEndsTheRunAndWritesNothing) {
    struct Case {
        std::string file, name, arguments;
    } cases[] = {
        {"clVector.fx", "tVectorAdd", ""},
        {"clVector.fx", "tReduceAddFirst", ""},
        {"clFloat.fx", "tAddClFloat", ""},
        {"clCrNiVector.fx", "tCompRHS", ""},
        {"clCrNiVector.fx", "tStencilProduct", ""},
        {"clCrNiVector.fx", "fPreFac", ""},
        {"levels.fx", "tLevels4", ""},
        {"main.fx", "tMainPass", "--render out.png"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        ASSERT_TRUE(folder.valid());
        std::filesystem::copy("shader", folder.file("shader"));
        // The library's effects beside the program's, in the folder that
        // ONDIVEX_DATA_DIR names for both.
        for (const auto& data : std::filesystem::directory_iterator("share"))
            if (data.path().filename().string().rfind("libondivex", 0) == 0)
                std::filesystem::copy(data.path() / "shader", folder.file("shader"));
        std::filesystem::copy("textures", folder.file("textures"));
        const std::string effect = slurp(folder.file("shader/" + c.file));
        const std::regex name("\\b" + c.name + "\\b");
        ASSERT_TRUE(std::regex_search(effect, name)) << c.file << " uses " << c.name;
        folder.write("shader/" + c.file, std::regex_replace(effect, name, c.name + "Renamed"));
        const std::string here = "cd " + shellWord(folder.path().string()) + " && DISPLAY=:404";
        SimRun r = run(folder, "--grid 16x16 --steps 2 --output out.npy " + c.arguments,
                       here + " ONDIVEX_DATA_DIR=" + shellWord(folder.path().string()));
        EXPECT_EQ(r.status, 1) << c.file << " " << c.name << ": " << r.err;
        const std::string named = folder.path().string() + "/shader/" + c.file;
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("'" + c.name + "'"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.npy"))) << c.file << " " << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.png"))) << c.file << " " << c.name;

        if (&c != &cases[0] && &c != &cases[std::size(cases) - 1]) continue;
        SimRun fromThere = run(folder, "--grid 16x16 --steps 2 --output out.npy " + c.arguments, here);
        EXPECT_EQ(fromThere.status, 0) << c.file << " in the working directory: " << fromThere.err;
        EXPECT_TRUE(std::filesystem::exists(folder.file("out.npy"))) << c.file << " " << c.name;
    }
}
