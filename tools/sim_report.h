// What --report prints on standard output: the water's figures after each
// sample and after the last step, then the run's timing and the device's
// work per step. As text, a line each; as JSON, one object a line (JSON
// Lines): {"kind": "sample", ...} for each sample and {"kind": "run", ...}
// last, with the run's parameters and the figures after its last step
// under "water".
#pragma once

#include <cstdio>
#include <string>

#include "sim_options.h"
#include "water_figures.h"

// The device's work, per step, over the run's steps.
struct WorkPerStep {
    double draws = 0, targetSwitches = 0, uploads = 0, readBacks = 0, textureCreations = 0;
};

struct RunSummary {
    long lastStep = 0;  // the start step plus the steps run
    WaterFigures water;
    std::string renderer, threads;  // threads: the rasteriser's note, or empty
    double startUpSeconds = 0, buildSeconds = 0;  // start-up: files, device, effects, warm steps
    int warmSteps = 0;    // the first steps, which count to the start-up
    int timedSteps = 0;   // the steps after them
    double timedSeconds = 0;
    WorkPerStep work;
};

class SimReport {
public:
    SimReport(const SimOptions& options, std::FILE* out) : o_(options), out_(out) {}

    // The figures after `step`; `seconds` since the steps began; the scale of
    // the height picture written with them, or 0.
    void sample(long step, const WaterFigures& figures, double seconds, double heightScale);
    // `sampledLast`: the last step's figures were printed by sample().
    void summary(const RunSummary& run, bool sampledLast);

private:
    void printTextSummary(const RunSummary& run, bool sampledLast);
    void printJsonSummary(const RunSummary& run);

    const SimOptions& o_;
    std::FILE* out_;
};
