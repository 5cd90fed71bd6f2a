// The command line of ondivex-sim: what a run is asked to do, read and
// checked before anything runs. A malformed, unknown or inconsistent option
// ends the program with one line on standard error and exit status 2;
// --help and --version print and end it with status 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "npy_file.h"
#include "scene/rain.h"
#include "scene/water_simulation.h"
#include "scene/wind.h"

// The height files' limit (beyond it W·H no longer fits the library's
// indices); the device's own, lower limit is reported by the device.
constexpr int kMaxGridSide = kMaxHeightFieldSide;

struct Drop {
    float x, y;
};

enum class ReportFormat { none, text, json };

struct SimOptions {
    int width = 512, height = 512;
    bool gridGiven = false;
    float velocity = 0.3f;
    float damping = kDefaultDamping;
    float wind = 0.0f;  // the wind's strength in the pool's pictures (scene/wind.h)
    int steps = 100, iterations = 2;
    int layout = kDefaultLayout;
    // The steps a run that this one continues has made: the rain goes on
    // from its state after them, and reports and picture names count from it.
    long startStep = 0;
    int every = 0;  // 0: only after the last step
    std::string current, previous, output, outputPrevious, series;
    // Picture names; with --every each holds a step pattern (step_pattern.h).
    std::string render, renderHeights;
    float heightScale = 0;  // 0: each picture's largest height
    int pictureWidth = 0, pictureHeight = 0;  // 0: the grid's size
    std::vector<Drop> drops;
    int rainInterval = 0;  // 0: no rain
    std::uint32_t rainSeed = RainPositions::kFirstState;
    ReportFormat report = ReportFormat::none;
    bool benchmark = false;

    // Drops, rain and pool pictures need the scene's effect, floor and target.
    bool needsScene() const { return !drops.empty() || rainInterval > 0 || !render.empty(); }
    // Both levels are read back after the run (or at each sample).
    bool needsPreviousLevel() const { return !outputPrevious.empty() || report != ReportFormat::none; }
};

// Exits on bad input (status 2) and on --help or --version (status 0).
SimOptions parseSimOptions(int argc, char** argv);

// Ends the program with "ondivex-sim: <message>" and exit status 2.
[[noreturn]] void usageError(const std::string& message);
