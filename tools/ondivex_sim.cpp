// ondivex-sim: the water's numerical core on the headless device.
//
// Reads the current and previous height fields (or starts from flat water),
// advances them by implicit Crank-Nicolson steps solved with a few
// conjugate-gradient iterations on the GPU, and writes the current heights.
// It can also report the device's work per step and time the library's two
// most frequent operations.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "npy_file.h"
#include "output_file.h"
#include "platform/d3d9/headless.h"
#include "scene/water_simulation.h"

namespace {

const char kUsage[] =
    "usage: ondivex-sim [options]\n"
    "  --grid WxH         grid size (default 512x512)\n"
    "  --velocity V       wave velocity, 0 to 1 (default 0.3)\n"
    "  --steps N          implicit steps to run (default 100)\n"
    "  --iterations K     conjugate-gradient iterations per step (default 2)\n"
    "  --current FILE     heights of the current level (.npy, float32, shape (H, W))\n"
    "  --previous FILE    heights of the previous level (default: the current ones)\n"
    "  --output FILE      write the current heights after the last step (.npy)\n"
    "  --stats            print steps per second and the device's work per step\n"
    "  --benchmark        time 10000 reductions and 10000 additions at the grid size\n"
    "  --help             show this text\n";

// Beyond it W·H no longer fits the library's indices; the device's own,
// lower limit is reported by the device.
constexpr int kMaxSide = 1 << 15;

struct Options {
    int width = 512, height = 512;
    float velocity = 0.3f;
    int steps = 100, iterations = 2;
    std::string current, previous, output;
    bool stats = false, benchmark = false;
};

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "ondivex-sim: %s\n", message.c_str());
    std::exit(2);
}

long parseInteger(const std::string& option, const std::string& text, long low, long high) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE)
        usageError(option + " expects a whole number, not '" + text + "'");
    if (value < low || value > high)
        usageError(option + " must lie between " + std::to_string(low) + " and " +
                   std::to_string(high) + ", not " + text);
    return value;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--grid") {
            std::string text = value();
            size_t x = text.find('x');
            if (x == std::string::npos) usageError("--grid expects WxH, such as 512x512, not '" + text + "'");
            o.width = (int)parseInteger("--grid width", text.substr(0, x), 1, kMaxSide);
            o.height = (int)parseInteger("--grid height", text.substr(x + 1), 1, kMaxSide);
        } else if (arg == "--velocity") {
            std::string text = value();
            char* end = nullptr;
            float v = std::strtof(text.c_str(), &end);
            if (text.empty() || *end != '\0') usageError("--velocity expects a number, not '" + text + "'");
            if (!(v >= 0.0f && v <= 1.0f)) usageError("--velocity must lie between 0 and 1, not " + text);
            o.velocity = v;
        } else if (arg == "--steps") {
            o.steps = (int)parseInteger(arg, value(), 0, 100000000);
        } else if (arg == "--iterations") {
            o.iterations = (int)parseInteger(arg, value(), 0, 10000);
        } else if (arg == "--current") {
            o.current = value();
        } else if (arg == "--previous") {
            o.previous = value();
        } else if (arg == "--output") {
            o.output = value();
        } else if (arg == "--stats") {
            o.stats = true;
        } else if (arg == "--benchmark") {
            o.benchmark = true;
        } else {
            usageError("unknown option '" + arg + "' (see --help)");
        }
    }
    for (const std::string* path : {&o.current, &o.previous, &o.output})
        if (!path->empty() && (path->size() < 4 || path->compare(path->size() - 4, 4, ".npy") != 0))
            usageError("'" + *path + "' is not a .npy file name");
    return o;
}

// A height field from a file, checked against the grid; exits on bad input.
std::vector<float> loadLevel(const std::string& path, const Options& o) {
    HeightField field;
    std::string error;
    if (!readHeightField(path, o.width, o.height, &field, &error)) usageError(error);
    for (size_t i = 0; i < field.values.size(); ++i)
        if (!std::isfinite(field.values[i]))
            usageError(path + ": height " + std::to_string(i) + " is not finite");
    return field.values;
}

double seconds() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// The library's timing benchmark: 10000 reductions of the right-hand side and
// 10000 additions into the next level, each loop followed by one wait for the
// device so that the time covers the work.
void runBenchmark(IDirect3DDevice9* device, WaterSimulation& water, const Options& o) {
    clFloat reduced(device);
    double t0 = seconds();
    for (int i = 0; i < 10000; ++i) water.rightHandSide->sum(&reduced);
    device->waitIdle();
    double reduceTime = seconds() - t0;
    t0 = seconds();
    for (int i = 0; i < 10000; ++i)
        water.rightHandSide->addScaled(water.nextHeights, water.nextHeights, 1.0f, 1.0f);
    device->waitIdle();
    double addTime = seconds() - t0;
    std::printf("vector size %i %i\na vector reduce takes %gms\na vector-vector add takes %gms\n",
                o.width, o.height, reduceTime * 0.1, addTime * 0.1);
    water.previousHeights->clear();
    water.nextHeights->clear();
    water.currentHeights->clear();
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parseOptions(argc, argv);
    std::string outputError;
    if (!o.output.empty() && !checkOutputFile(o.output, &outputError)) usageError(outputError);
    std::vector<float> current, previous;
    if (!o.current.empty()) current = loadLevel(o.current, o);
    if (!o.previous.empty()) previous = loadLevel(o.previous, o);
    else previous = current;

    IDirect3DDevice9* device = nullptr;
    std::string reason;
    if (FAILED(createHeadlessDevice(64, 64, &device, &reason))) {
        std::fprintf(stderr, "ondivex-sim: no graphics device: %s\n", reason.c_str());
        return 1;
    }
    int status = 0;
    if (FAILED(clInitDevice(device))) {
        std::fprintf(stderr, "ondivex-sim: the library cannot start on this device\n");
        status = 1;
    }
    WaterSimulation water;
    WaterParameters parameters;
    parameters.velocity = o.velocity;
    HRESULT hr = status ? E_FAIL : water.build(device, o.width, o.height, parameters);
    if (!status && FAILED(hr)) {
        D3DCAPS9 caps;
        device->GetDeviceCaps(&caps);
        std::string why = resultName(hr);
        if ((DWORD)o.width > caps.MaxTextureWidth || (DWORD)o.height > caps.MaxTextureHeight)
            why = "its textures are at most " + std::to_string(caps.MaxTextureWidth) + "x" +
                  std::to_string(caps.MaxTextureHeight) + " texels";
        else if (hr == D3DERR_OUTOFVIDEOMEMORY)
            why = "out of video memory";
        std::fprintf(stderr, "ondivex-sim: the device cannot hold a %dx%d grid: %s\n", o.width,
                     o.height, why.c_str());
        status = 1;
    }
    if (!status) {
        if (!current.empty()) water.currentHeights->setData(current.data());
        if (!previous.empty()) water.previousHeights->setData(previous.data());
        if (o.benchmark) runBenchmark(device, water, o);

        D3DDeviceCounters before = device->counters();
        double t0 = seconds();
        for (int s = 0; s < o.steps; ++s) water.step(o.iterations);
        device->waitIdle();
        double elapsed = seconds() - t0;
        D3DDeviceCounters after = device->counters();

        if (o.stats && o.steps > 0) {
            double n = o.steps;
            std::printf("grid %dx%d, %d steps of %d iterations in %.3f s: %.1f steps per second\n",
                        o.width, o.height, o.steps, o.iterations, elapsed, n / elapsed);
            std::printf("per step: %.1f draws, %.1f render-target switches, %.1f uploads, "
                        "%.1f read-backs, %.1f texture creations\n",
                        (after.draws - before.draws) / n,
                        (after.targetSwitches - before.targetSwitches) / n,
                        (after.uploads - before.uploads) / n,
                        (after.readBacks - before.readBacks) / n,
                        (after.textureCreations - before.textureCreations) / n);
        }
        if (!o.output.empty()) {
            HeightField field{o.width, o.height, std::vector<float>((size_t)o.width * o.height)};
            std::string error;
            if (FAILED(water.currentHeights->getData(field.values.data()))) {
                std::fprintf(stderr, "ondivex-sim: the heights cannot be read back\n");
                status = 1;
            } else if (!writeHeightField(o.output, field, &error)) {
                std::fprintf(stderr, "ondivex-sim: %s\n", error.c_str());
                status = 1;
            }
        }
    }
    water.release();
    clReleaseDevice();
    ULONG left = device->Release();
    if (left != 0) std::fprintf(stderr, "ondivex-sim: %lu device references were not released\n", (unsigned long)left);
    return status;
}
