// ondivex-sim: the water's numerical core on the headless device.
//
// Reads the current and previous height fields (or starts from flat water),
// advances them by implicit Crank-Nicolson steps solved with a few
// conjugate-gradient iterations on the GPU, and writes both levels, so that
// a later run continues exactly. It can drop water and rain onto the surface
// as the program does, sample the water every N steps (a stacked .npy, the
// shaded pool and the plain heights as pictures, the water's figures as text
// or JSON lines), report the device's work per step and time the library's
// two most frequent operations.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "framework/win32/messagebox.h"
#include "height_picture.h"
#include "level_reader.h"
#include "npy_file.h"
#include "npy_series.h"
#include "output_file.h"
#include "framework/library_names.h"
#include "platform/d3d9/headless.h"
#include "platform/d3d9/rasterizer_threads.h"
#include "png_file.h"
#include "pool_picture.h"
#include "progress_bar.h"
#include "scene/library_messages.h"
#include "scene/timing_benchmark.h"
#include "scene/water_scene.h"
#include "sim_options.h"
#include "sim_report.h"
#include "step_pattern.h"
#include "water_figures.h"

namespace {

// The steps that count to the start-up in the report (see the run's loop).
constexpr int kStartUpSteps = 2;

// A height field from a file, checked against the grid; exits on bad input.
// Without --grid the grid takes the shape of the first file read.
std::vector<float> loadLevel(const std::string& path, SimOptions& o) {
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

// Every file the run writes, checked before it starts; a numbered name as
// the first step it is written at.
void checkOutputs(const SimOptions& o) {
    const long firstWritten = o.startStep + (o.every ? o.every : o.steps);
    for (const std::string* path : {&o.output, &o.outputPrevious, &o.series, &o.render, &o.renderHeights}) {
        std::string error;
        if (!path->empty() && !checkOutputFile(nameForStep(*path, firstWritten), &error))
            usageError(error);
    }
}

// Only differences between two results mean anything. The steady clock keeps them right when the
// system's time is changed.
double seconds() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// The processor time of the whole process, every thread's, in seconds.
double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The index of the first height that is not finite, or -1 when all are.
long firstNotFinite(const std::vector<float>& heights) {
    for (size_t i = 0; i < heights.size(); ++i)
        if (!std::isfinite(heights[i])) return (long)i;
    return -1;
}

// The floor, the effect and the off-screen target, as a device reset makes
// them (the media's own messages have been shown when one is missing).
HRESULT buildRendering(IDirect3DDevice9* device, WaterScene& scene) {
    D3DSURFACE_DESC desc;
    HRESULT hr = backBufferDescription(device, &desc);
    if (FAILED(hr)) return hr;
    hr = scene.loadPoolFloor(device, &desc);
    if (FAILED(hr)) return hr;
    return scene.buildRendering(device);
}

// The two newest levels, read back after `step`.
struct Levels {
    long step = -1;
    std::vector<float> current, previous;  // previous: empty unless asked for
};

// The run's steps and everything written from them.
class Run {
public:
    Run(const SimOptions& o, IDirect3DDevice9* device, WaterScene& scene, LevelReader& levels)
        : o_(o), device_(device), scene_(scene), levels_(levels), report_(o, stdout),
          progress_(o.steps, stderr, isatty(STDERR_FILENO) != 0) {}

    // Runs the steps and writes what was asked; the program's exit status.
    int run(double started);

private:
    // The levels after `step`; false (with a message) when they cannot be read
    // or are no longer finite.
    bool readLevels(long step, Levels* levels);
    // What a sample writes: the series' frame, the pictures, the figures.
    bool writeSample(const Levels& levels, double elapsed);
    bool writePictures(const Levels& levels, double* heightScale);
    bool writeLevels(const Levels& levels);
    WaterFigures figuresOf(const Levels& levels) const;
    void fail(const std::string& message);

    const SimOptions& o_;
    IDirect3DDevice9* device_;
    WaterScene& scene_;
    LevelReader& levels_;
    SimReport report_;
    ProgressBar progress_;
    NpySeriesWriter series_;
    PoolPicture pool_;
    double stepsBegan_ = 0;
};

void Run::fail(const std::string& message) {
    progress_.clear();
    std::fprintf(stderr, "ondivex-sim: %s\n", message.c_str());
}

bool Run::readLevels(long step, Levels* levels) {
    levels->step = step;
    if (!o_.needsPreviousLevel()) levels->previous.clear();
    if (FAILED(levels_.read(scene_.water, &levels->current,
                            o_.needsPreviousLevel() ? &levels->previous : nullptr))) {
        fail("the heights cannot be read back");
        return false;
    }
    // Nothing is written from heights that are no longer finite.
    for (const std::vector<float>* level : {&levels->current, &levels->previous}) {
        const long bad = firstNotFinite(*level);
        if (bad < 0) continue;
        fail("after " + std::to_string(step - o_.startStep) + " steps " +
             (level == &levels->current ? "" : "previous ") + "height " + std::to_string(bad) +
             " (row " + std::to_string(bad / o_.width) + ", column " +
             std::to_string(bad % o_.width) + ") is " + std::to_string((*level)[bad]) +
             ", no longer finite: the water diverged; nothing " +
             (step == o_.startStep + o_.steps ? "is" : "more is") + " written");
        return false;
    }
    return true;
}

WaterFigures Run::figuresOf(const Levels& levels) const {
    return waterFigures(o_.width, o_.height, scene_.water.rightHandSide->preFactor,
                        levels.current.data(), levels.previous.data());
}

bool Run::writePictures(const Levels& levels, double* heightScale) {
    std::string error;
    if (!o_.renderHeights.empty()) {
        *heightScale = o_.heightScale > 0 ? o_.heightScale : heightScaleOf(levels.current);
        if (!writeHeightPicture(nameForStep(o_.renderHeights, levels.step), o_.width, o_.height,
                                levels.current, *heightScale, levels.step, &error)) {
            fail(error);
            return false;
        }
    }
    if (!o_.render.empty()) {
        std::vector<std::uint8_t> rgb;
        if (FAILED(pool_.render(device_, scene_, &rgb))) {
            fail("the picture cannot be read back");
            return false;
        }
        if (!writePng(nameForStep(o_.render, levels.step), o_.pictureWidth, o_.pictureHeight, 3,
                      rgb, &error)) {
            fail(error);
            return false;
        }
    }
    return true;
}

bool Run::writeSample(const Levels& levels, double elapsed) {
    std::string error;
    if (series_.open() && !series_.append(levels.current.data(), &error)) {
        fail(error);
        return false;
    }
    double heightScale = 0;
    if (!writePictures(levels, &heightScale)) return false;
    if (o_.report != ReportFormat::none) {
        progress_.clear();
        report_.sample(levels.step, figuresOf(levels), elapsed, heightScale);
    }
    return true;
}

bool Run::writeLevels(const Levels& levels) {
    std::string error;
    const HeightField current{o_.width, o_.height, levels.current};
    if (!o_.output.empty() && !writeHeightField(o_.output, current, &error)) {
        fail(error);
        return false;
    }
    const HeightField previous{o_.width, o_.height, levels.previous};
    if (!o_.outputPrevious.empty() && !writeHeightField(o_.outputPrevious, previous, &error)) {
        fail(error);
        return false;
    }
    return true;
}

int Run::run(double started) {
    Rain rain;
    rain.rainEnabled = o_.rainInterval > 0;
    rain.rainInterval = o_.rainInterval;
    rain.positions.seed(o_.rainSeed);
    // The rain of the steps the run continues: their drops fell then.
    for (long s = 0; s < o_.startStep; ++s) {
        float x, y;
        rain.dropThisFrame(&x, &y);
    }
    if (!o_.render.empty() && FAILED(pool_.build(device_))) {
        fail("the picture cannot be read back on this device");
        return 1;
    }
    std::string error;
    if (!o_.series.empty() &&
        !series_.begin(o_.series, o_.steps / o_.every, o_.width, o_.height, &error)) {
        fail(error);
        return 1;
    }

    // The first steps draw with what the driver compiles at its first use
    // (a software rasteriser compiles its shaders for each arrangement of
    // textures, and a step's targets swap, so the second step meets new
    // ones): they count to the start-up, the steps after them to the
    // steps per second.
    RunSummary summary;
    summary.warmSteps = std::min(o_.steps, kStartUpSteps);
    const D3DDeviceCounters before = device_->counters();
    stepsBegan_ = seconds();
    double warmAt = stepsBegan_, warmProcessor = processorSeconds();
    Levels levels;
    for (int s = 0; s < o_.steps; ++s) {
        if (const HRESULT hr = scene_.frameMove(device_, FrameInput{}, rain, o_.iterations);
            FAILED(hr)) {
            fail("step " + std::to_string(o_.startStep + s + 1) + " failed on the device (" +
                 clResultName(hr) + ")");
            return 1;
        }
        if (s + 1 == summary.warmSteps)
            device_->waitIdle(), warmAt = seconds(), warmProcessor = processorSeconds();
        if (o_.every && (s + 1) % o_.every == 0 &&
            !(readLevels(o_.startStep + s + 1, &levels) && writeSample(levels, seconds() - stepsBegan_)))
            return 1;
        progress_.update(s + 1, seconds() - stepsBegan_);
    }
    device_->waitIdle();
    const double stepsEnd = seconds(), stepsProcessor = processorSeconds();
    const D3DDeviceCounters after = device_->counters();
    progress_.clear();

    summary.lastStep = o_.startStep + o_.steps;
    const bool sampledLast = levels.step == summary.lastStep;
    if (!sampledLast && !readLevels(summary.lastStep, &levels)) return 1;
    if (!writeLevels(levels)) return 1;
    if (series_.open() && !series_.finish(&error)) {
        fail(error);
        return 1;
    }
    double heightScale = 0;
    if (!o_.every && !writePictures(levels, &heightScale)) return 1;
    if (o_.report == ReportFormat::none) return 0;

    summary.water = figuresOf(levels);
    summary.renderer = device_->rendererName();
    summary.threads = rasterizerThreadsNote(summary.renderer);
    summary.buildSeconds = stepsBegan_ - started;
    summary.startUpSeconds = warmAt - started;
    summary.timedSteps = o_.steps - summary.warmSteps;
    summary.timedSeconds = stepsEnd - warmAt;
    summary.timedProcessorSeconds = stepsProcessor - warmProcessor;
    if (o_.steps > 0) {
        const double n = o_.steps;
        summary.work = {(after.draws - before.draws) / n,
                        (after.targetSwitches - before.targetSwitches) / n,
                        (after.uploads - before.uploads) / n,
                        (after.readBacks - before.readBacks) / n,
                        (after.textureCreations - before.textureCreations) / n};
    }
    report_.summary(summary, sampledLast);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const double started = seconds();
    // Every message goes to standard error, never into a dialog; a library
    // effect that cannot be loaded ends the run as every other failure does.
    setMessageBoxesShown(false);
    showLibraryCompilerMessages();
    SimOptions o = parseSimOptions(argc, argv);
    checkOutputs(o);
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
    WaterScene scene;
    WaterSimulation& water = scene.water;
    // The scene starts the library on the device.
    HRESULT hr = scene.buildSimulation(device, o.width, o.height, o.velocity, o.damping, o.layout);
    if (SUCCEEDED(hr)) hr = water.prepareHeightTransfer();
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
    LevelReader levels;
    if (!status && FAILED(hr = levels.build(device, o.width, o.height))) {
        std::fprintf(stderr, "ondivex-sim: the heights cannot be read back on this device: %s\n",
                     resultName(hr));
        status = 1;
    }
    // Given heights are the state a run left: the levels, and the last
    // solution, from which the next solve starts as it would have.
    if (!status &&
        ((!current.empty() && (FAILED(water.setHeights(water.currentHeights, current.data())) ||
                               FAILED(water.nextHeights->assign(water.currentHeights)))) ||
         (!previous.empty() && FAILED(water.setHeights(water.previousHeights, previous.data()))))) {
        std::fprintf(stderr, "ondivex-sim: the heights cannot be uploaded\n");
        status = 1;
    }
    if (!status) {
        if (o.benchmark) {
            const BenchmarkTimes times = timeLibraryOperations(device, water);
            if (FAILED(times.result) || FAILED(hr = scene.flatten())) {
                std::fprintf(stderr, "ondivex-sim: %ls\n",
                             benchmarkText(o.width, o.height, times).c_str());
                status = 1;
            } else {
                std::printf("%ls\n", benchmarkText(o.width, o.height, times).c_str());
            }
        }
        for (const Drop& d : o.drops) scene.insertDrop(device, d.x, d.y);
        scene.setWind(o.wind);
        Run run(o, device, scene, levels);
        status = run.run(started);
    }
    levels.release();
    scene.release();
    ULONG left = device->Release();
    if (left != 0) std::fprintf(stderr, "ondivex-sim: %lu device references were not released\n", (unsigned long)left);
    return status;
}
