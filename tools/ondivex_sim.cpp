// ondivex-sim: the water's numerical core on the headless device.
//
// Reads the current and previous height fields (or starts from flat water),
// advances them by implicit Crank-Nicolson steps solved with a few
// conjugate-gradient iterations on the GPU, and writes the current heights.
// It can also drop water and rain onto the surface as the program does,
// shade the surface into a PNG image, report the device's work per step and
// time the library's two most frequent operations.
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "npy_file.h"
#include "output_file.h"
#include "platform/d3d9/headless.h"
#include "platform/d3d9/rasterizer_threads.h"
#include "framework/win32/messagebox.h"
#include "png_file.h"
#include "scene/library_messages.h"
#include "scene/timing_benchmark.h"
#include "scene/water_scene.h"

namespace {

const char kUsage[] =
    "usage: ondivex-sim [options]\n"
    "  --grid WxH         grid size (default: the shape of --current, else 512x512)\n"
    "  --velocity V       wave velocity, 0 to 1 (default 0.3)\n"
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
    "  --drop X,Y         add a drop before the first step at X, Y: fractions of the\n"
    "                     water from its top-left corner, 0 to 1 (repeatable)\n"
    "  --rain INTERVAL    rain from the first step: a drop every INTERVAL + 1 steps (1-100)\n"
    "  --seed N           the rain's first state, 0 to 4294967295 (default 1, as the\n"
    "                     program's demo)\n"
    "  --render FILE      after the last step, draw the pool into FILE (.png)\n"
    "  --picture WxH      the picture's size in pixels (default: the grid's)\n"
    "  --stats            print the renderer, the start-up's time (with the first two\n"
    "                     steps, which compile the driver's shaders), the steps per\n"
    "                     second of the steps after them and the device's work per step\n"
    "  --benchmark        time 10000 reductions and 10000 additions at the grid size\n"
    "  -h, --help         show this text\n"
    "  --version          show the program's version\n"
    "A valued option is also written --name=VALUE, as in --grid=64x64.\n"
    "Heights that are no longer finite after the run end it with exit status 1,\n"
    "and nothing is written.\n"
    "environment:\n"
    "  ONDIVEX_DATA_DIR   a folder with shader/ and textures/, searched before the\n"
    "                     installed one\n"
    "  LP_NUM_THREADS     the software rasteriser's thread count; unset, it is\n"
    "                     chosen from the grid (one for small grids, all processors\n"
    "                     for large ones)\n";

// The device's own, lower limit is reported by the device.
constexpr int kMaxSide = kMaxHeightFieldSide;
constexpr int kMaxPictureSide = 8192;

// The steps that count to the start-up in --stats (see the run's loop).
constexpr int kStartUpSteps = 2;

struct Drop {
    float x, y;
};

struct Options {
    int width = 512, height = 512;
    bool gridGiven = false;
    float velocity = 0.3f;
    float damping = kDefaultDamping;
    int steps = 100, iterations = 2;
    int layout = kDefaultLayout;
    std::string current, previous, output, render;
    int pictureWidth = 0, pictureHeight = 0;  // 0: the grid's size
    std::vector<Drop> drops;
    int rainInterval = 0;  // 0: no rain
    std::uint32_t rainSeed = RainPositions::kFirstState;
    bool stats = false, benchmark = false;
    // Drops, rain and pictures need the scene's effect, cube map and target.
    bool needsScene() const { return !drops.empty() || rainInterval > 0 || !render.empty(); }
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

// "WxH" with two sides from 1 to `most`.
void parseSize(const std::string& option, const std::string& text, int most, int* width,
               int* height) {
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
    const std::string texts[] = {text.substr(0, comma), valid ? text.substr(comma + 1) : ""};
    for (int i = 0; valid && i < 2; ++i) {
        char* end = nullptr;
        *parts[i] = std::strtof(texts[i].c_str(), &end);
        valid = !texts[i].empty() && *end == '\0' && std::isfinite(*parts[i]);
    }
    if (!valid) usageError("--drop expects X,Y with two numbers, such as 0.25,0.5, not '" + text + "'");
    if (!(d.x >= 0 && d.x <= 1 && d.y >= 0 && d.y <= 1))
        usageError("--drop expects X and Y from 0 to 1 (fractions of the water), not '" + text + "'");
    return d;
}

bool endsWith(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        // "--name=VALUE" is "--name VALUE".
        std::string arg = argv[i];
        const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const bool inlineValue = equals != std::string::npos;
        const std::string given = inlineValue ? arg.substr(equals + 1) : "";
        if (inlineValue) arg.resize(equals);
        bool valueTaken = false;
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
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("ondivex-sim %s\n", ONDIVEX_VERSION);
            std::exit(0);
        } else if (arg == "--grid") {
            parseSize(arg, value(), kMaxSide, &o.width, &o.height);
            o.gridGiven = true;
        } else if (arg == "--picture") {
            parseSize(arg, value(), kMaxPictureSide, &o.pictureWidth, &o.pictureHeight);
        } else if (arg == "--velocity") {
            std::string text = value();
            char* end = nullptr;
            float v = std::strtof(text.c_str(), &end);
            if (text.empty() || *end != '\0') usageError("--velocity expects a number, not '" + text + "'");
            if (!(v >= 0.0f && v <= 1.0f)) usageError("--velocity must lie between 0 and 1, not " + text);
            o.velocity = v;
        } else if (arg == "--damping") {
            std::string text = value();
            char* end = nullptr;
            float d = std::strtof(text.c_str(), &end);
            if (text.empty() || *end != '\0') usageError("--damping expects a number, not '" + text + "'");
            if (!(d >= 0.0f && d <= kMaxDamping))
                usageError("--damping must lie between 0 and 0.05, not " + text);
            o.damping = d;
        } else if (arg == "--steps") {
            o.steps = (int)parseInteger(arg, value(), 0, 100000000);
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
        } else if (arg == "--drop") {
            o.drops.push_back(parseDrop(value()));
        } else if (arg == "--rain") {
            o.rainInterval = (int)parseInteger(arg, value(), 1, 100);
        } else if (arg == "--seed") {
            const std::string text = value();
            char* end = nullptr;
            errno = 0;
            const unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
                errno == ERANGE || seed > 0xFFFFFFFFull)
                usageError("--seed expects a whole number from 0 to 4294967295, not '" + text + "'");
            o.rainSeed = (std::uint32_t)seed;
        } else if (arg == "--render") {
            o.render = fileName();
            if (!endsWith(o.render, ".png")) usageError("'" + o.render + "' is not a .png file name");
        } else if (arg == "--stats") {
            o.stats = true;
        } else if (arg == "--benchmark") {
            o.benchmark = true;
        } else {
            usageError("unknown option '" + arg + "' (see --help)");
        }
        if (inlineValue && !valueTaken) usageError(arg + " takes no value, but was given '" + given + "'");
    }
    for (const std::string* path : {&o.current, &o.previous, &o.output})
        if (!path->empty() && !endsWith(*path, ".npy"))
            usageError("'" + *path + "' is not a .npy file name");
    return o;
}

// A height field from a file, checked against the grid; exits on bad input.
// Without --grid the grid takes the shape of the first file read.
std::vector<float> loadLevel(const std::string& path, Options& o) {
    HeightField field;
    std::string error;
    if (!o.gridGiven) {
        if (!readHeightField(path, &field, &error)) usageError(error);
        o.width = field.width;
        o.height = field.height;
        o.gridGiven = true;
    } else if (!readHeightField(path, o.width, o.height, &field, &error)) {
        usageError(error);
    }
    for (size_t i = 0; i < field.values.size(); ++i)
        if (!std::isfinite(field.values[i]))
            usageError(path + ": height " + std::to_string(i) + " is not finite");
    return field.values;
}

double seconds() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// The index of the first height that is not finite, or -1 when all are.
long firstNotFinite(const std::vector<float>& heights) {
    for (size_t i = 0; i < heights.size(); ++i)
        if (!std::isfinite(heights[i])) return (long)i;
    return -1;
}

// The pool drawn over the back buffer, read back as rows of RGB.
HRESULT renderPicture(IDirect3DDevice9* device, WaterScene& scene, std::vector<uint8_t>* rgb) {
    IDirect3DSurface9* backBuffer = nullptr;
    HRESULT hr = device->GetBackBuffer(0, 0, 0, &backBuffer);
    if (FAILED(hr)) return hr;
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    const int width = (int)desc.Width, height = (int)desc.Height;
    hr = scene.renderSurface(device);
    if (SUCCEEDED(hr)) hr = device->BeginScene();
    if (SUCCEEDED(hr)) {
        hr = scene.drawPool(device, false);
        device->EndScene();
    }
    IDirect3DTexture9* staging = nullptr;
    IDirect3DSurface9* surface = nullptr;
    if (SUCCEEDED(hr))
        hr = device->CreateTexture(width, height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM,
                                   &staging, nullptr);
    if (SUCCEEDED(hr)) hr = staging->GetSurfaceLevel(0, &surface);
    if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(backBuffer, surface);
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(hr)) hr = staging->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        rgb->resize((size_t)width * height * 3);
        for (int y = 0; y < height; ++y) {
            const auto* row = (const uint8_t*)locked.pBits + (size_t)y * locked.Pitch;
            for (int x = 0; x < width; ++x) {
                uint8_t* out = &(*rgb)[((size_t)y * width + x) * 3];
                out[0] = row[4 * x + 2], out[1] = row[4 * x + 1], out[2] = row[4 * x];  // from B, G, R, A
            }
        }
        staging->UnlockRect(0);
    }
    if (surface) surface->Release();
    if (staging) staging->Release();
    backBuffer->Release();
    return hr;
}

// The floor, the effect and the off-screen target, as a device reset makes
// them (the media's own messages have been shown when one is missing).
HRESULT buildRendering(IDirect3DDevice9* device, WaterScene& scene) {
    IDirect3DSurface9* backBuffer = nullptr;
    HRESULT hr = device->GetBackBuffer(0, 0, 0, &backBuffer);
    if (FAILED(hr)) return hr;
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    backBuffer->Release();
    hr = scene.loadPoolFloor(device, &desc);
    if (FAILED(hr)) return hr;
    return scene.buildRendering(device);
}

}  // namespace

int main(int argc, char** argv) {
    const double started = seconds();
    // Every message goes to standard error, never into a dialog; a library
    // effect that cannot be loaded ends the run as every other failure does.
    setMessageBoxesShown(false);
    showLibraryCompilerMessages();
    Options o = parseOptions(argc, argv);
    for (const std::string* path : {&o.output, &o.render}) {
        std::string error;
        if (!path->empty() && !checkOutputFile(*path, &error)) usageError(error);
    }
    std::vector<float> current, previous;
    if (!o.current.empty()) current = loadLevel(o.current, o);
    if (!o.previous.empty()) previous = loadLevel(o.previous, o);
    else previous = current;

    // Before the device: the software rasteriser reads its thread count once.
    RasterizerWork work;
    work.gridWidth = o.width;
    work.gridHeight = o.height;
    work.packedGrid = o.layout == kPackedLayout;
    chooseRasterizerThreads(work);
    IDirect3DDevice9* device = nullptr;
    std::string reason;
    // A picture is drawn over the back buffer, at one pixel a cell unless
    // --picture gives its size.
    if (!o.pictureWidth) o.pictureWidth = o.width, o.pictureHeight = o.height;
    const bool picture = !o.render.empty();
    if (FAILED(createHeadlessDevice(picture ? o.pictureWidth : 64, picture ? o.pictureHeight : 64,
                                    &device, &reason))) {
        std::fprintf(stderr, "ondivex-sim: no graphics device: %s\n", reason.c_str());
        return 1;
    }
    int status = 0;
    if (FAILED(clInitDevice(device))) {
        std::fprintf(stderr, "ondivex-sim: the library cannot start on this device\n");
        status = 1;
    }
    WaterScene scene;
    WaterSimulation& water = scene.water;
    HRESULT hr = status ? E_FAIL : scene.buildSimulation(device, o.width, o.height, o.velocity, o.damping,
                                                                o.layout);
    if (!status && FAILED(hr) && showLibraryEffectError()) {
        status = 1;
    } else if (!status && FAILED(hr)) {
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
    if (!status && o.needsScene() && FAILED(hr = buildRendering(device, scene))) {
        std::fprintf(stderr, "ondivex-sim: the scene cannot be shaded on this device: %s\n",
                     resultName(hr));
        status = 1;
    }
    if (!status) {
        if ((!current.empty() && FAILED(water.setHeights(water.currentHeights, current.data()))) ||
            (!previous.empty() && FAILED(water.setHeights(water.previousHeights, previous.data())))) {
            std::fprintf(stderr, "ondivex-sim: the heights cannot be uploaded\n");
            status = 1;
        }
    }
    if (!status) {
        if (o.benchmark) {
            const BenchmarkTimes times = timeLibraryOperations(device, water);
            std::printf("%ls\n", benchmarkText(o.width, o.height, times).c_str());
            scene.flatten();
        }
        for (const Drop& d : o.drops) scene.insertDrop(device, d.x, d.y);
        Rain rain;
        rain.rainEnabled = o.rainInterval > 0;
        rain.rainInterval = o.rainInterval;
        rain.positions.seed(o.rainSeed);

        // The first steps draw with what the driver compiles at its first use
        // (a software rasteriser compiles its shaders for each arrangement of
        // textures, and a step's targets swap, so the second step meets new
        // ones): they count to the start-up, the steps after them to the
        // steps per second.
        const int warming = std::min(o.steps, kStartUpSteps);
        D3DDeviceCounters before = device->counters();
        const double builtAt = seconds();
        double warmAt = builtAt;
        for (int s = 0; s < o.steps; ++s) {
            scene.frameMove(device, FrameInput{}, rain, o.iterations);
            if (s + 1 == warming) device->waitIdle(), warmAt = seconds();
        }
        device->waitIdle();
        const double stepsEnd = seconds();
        D3DDeviceCounters after = device->counters();

        if (o.stats) {
            const std::string renderer = device->rendererName();
            const std::string threads = rasterizerThreadsNote(renderer);
            std::printf("renderer: %s%s%s\n", renderer.c_str(), threads.empty() ? "" : ", ",
                        threads.c_str());
            if (warming)
                std::printf("start-up: %.3f s (files, device and effects %.3f s, the first %d "
                            "step%s %.3f s)\n",
                            warmAt - started, builtAt - started, warming, warming == 1 ? "" : "s",
                            warmAt - builtAt);
            else
                std::printf("start-up: %.3f s (files, device and effects)\n", builtAt - started);
        }
        if (o.stats && o.steps > kStartUpSteps) {
            const int timed = o.steps - kStartUpSteps;
            std::printf("grid %dx%d, %d steps of %d iterations; the %d after the first %d in "
                        "%.3f s: %.1f steps per second\n",
                        o.width, o.height, o.steps, o.iterations, timed, kStartUpSteps,
                        stepsEnd - warmAt, timed / (stepsEnd - warmAt));
        } else if (o.stats && o.steps > 0) {
            std::printf("grid %dx%d, %d step%s of %d iterations: no steps per second without "
                        "steps after the first %d\n",
                        o.width, o.height, o.steps, o.steps == 1 ? "" : "s", o.iterations,
                        kStartUpSteps);
        }
        if (o.stats && o.steps > 0) {
            double n = o.steps;
            std::printf("per step: %.1f draws, %.1f render-target switches, %.1f uploads, "
                        "%.1f read-backs, %.1f texture creations\n",
                        (after.draws - before.draws) / n,
                        (after.targetSwitches - before.targetSwitches) / n,
                        (after.uploads - before.uploads) / n,
                        (after.readBacks - before.readBacks) / n,
                        (after.textureCreations - before.textureCreations) / n);
        }
        // The heights are read back once, after the run, and checked: nothing
        // is written from heights that are no longer finite.
        HeightField field{o.width, o.height, std::vector<float>((size_t)o.width * o.height)};
        if (FAILED(water.getHeights(water.currentHeights, field.values.data()))) {
            std::fprintf(stderr, "ondivex-sim: the heights cannot be read back\n");
            status = 1;
        } else if (const long bad = firstNotFinite(field.values); bad >= 0) {
            std::fprintf(stderr,
                         "ondivex-sim: after %d steps height %ld (row %ld, column %ld) is %g, no "
                         "longer finite: the water diverged; nothing is written\n",
                         o.steps, bad, bad / o.width, bad % o.width, (double)field.values[bad]);
            status = 1;
        }
        if (!status && !o.output.empty()) {
            std::string error;
            if (!writeHeightField(o.output, field, &error)) {
                std::fprintf(stderr, "ondivex-sim: %s\n", error.c_str());
                status = 1;
            }
        }
        if (!status && !o.render.empty()) {
            std::vector<uint8_t> rgb;
            std::string error;
            if (FAILED(renderPicture(device, scene, &rgb))) {
                std::fprintf(stderr, "ondivex-sim: the picture cannot be read back\n");
                status = 1;
            } else if (!writePng(o.render, o.pictureWidth, o.pictureHeight, 3, rgb, &error)) {
                std::fprintf(stderr, "ondivex-sim: %s\n", error.c_str());
                status = 1;
            }
        }
    }
    scene.release();
    ULONG left = device->Release();
    if (left != 0) std::fprintf(stderr, "ondivex-sim: %lu device references were not released\n", (unsigned long)left);
    return status;
}
