/*
 * Writes the water's figures and the run's summary to one stream, as text or JSON by the format in
 * the options, which are held by reference and must outlive the report. sample() serves each
 * sampled step and summary() closes the run. In text, summary() repeats no figures that the last
 * sample printed; in JSON the run's object holds them in any case. Both flush, so a reader on a
 * pipe need not wait for a full buffer. With ReportFormat::none neither prints anything.
 */
#include "sim_report.h"

#include <cmath>
#include <cstdlib>

namespace {

// A number as JSON: exactly (17 significant digits), or null when unknown.
std::string jsonNumber(double value) {
    // printf would write nan or inf here, which JSON does not allow as numbers.
    if (!std::isfinite(value)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A parameter given as a float: its shortest text that reads back the same.
std::string jsonFloat(float value) {
    char text[32];
    // Nine significant digits identify any float, so the loop ends with an exact text. 0.3f
    // already reads back from "0.3" at six digits, where jsonNumber() would show the widened
    // value, 0.30000001192092896.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, (double)value);
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// Returns the fields without braces, so that they fit both among a sample's own fields and inside
// the run's "water" object.
std::string jsonFigures(const WaterFigures& f) {
    return "\"lowest\": " + jsonNumber(f.lowest) + ", \"highest\": " + jsonNumber(f.highest) +
           ", \"mean\": " + jsonNumber(f.mean) + ", \"volume\": " + jsonNumber(f.volume) +
           ", \"energy\": " + jsonNumber(f.energy);
}

void printTextFigures(std::FILE* out, long step, const WaterFigures& f) {
    std::fprintf(out,
                 "water after step %ld: lowest %.6g, highest %.6g, mean %.6g, volume %.6g, "
                 "energy %.9g\n",
                 step, f.lowest, f.highest, f.mean, f.volume, f.energy);
}

}  // namespace

void SimReport::sample(long step, const WaterFigures& figures, double seconds, double heightScale) {
    if (o_.report == ReportFormat::text) {
        printTextFigures(out_, step, figures);
    } else if (o_.report == ReportFormat::json) {
        std::string line = "{\"kind\": \"sample\", \"step\": " + std::to_string(step) +
                           ", \"seconds\": " + jsonNumber(seconds) + ", " + jsonFigures(figures);
        // The closing brace comes only with the fprintf below, so this optional field can still
        // join the object.
        if (heightScale > 0) line += ", \"height_scale\": " + jsonNumber(heightScale);
        std::fprintf(out_, "%s}\n", line.c_str());
    }
    std::fflush(out_);
}

void SimReport::summary(const RunSummary& run, bool sampledLast) {
    if (o_.report == ReportFormat::text) printTextSummary(run, sampledLast);
    else if (o_.report == ReportFormat::json) printJsonSummary(run);
    std::fflush(out_);
}

void SimReport::printTextSummary(const RunSummary& run, bool sampledLast) {
    std::fprintf(out_, "renderer: %s%s%s\n", run.renderer.c_str(), run.threads.empty() ? "" : ", ",
                 run.threads.c_str());
    // startUpSeconds includes the warm steps, so their share is the difference: 1.5 s in all with
    // 1.2 s of building leaves 0.3 s. Without warm steps only buildSeconds is shown.
    if (run.warmSteps)
        std::fprintf(out_,
                     "start-up: %.3f s (files, device and effects %.3f s, the first %d step%s "
                     "%.3f s)\n",
                     run.startUpSeconds, run.buildSeconds, run.warmSteps,
                     run.warmSteps == 1 ? "" : "s", run.startUpSeconds - run.buildSeconds);
    else
        std::fprintf(out_, "start-up: %.3f s (files, device and effects)\n", run.buildSeconds);
    const int steps = run.warmSteps + run.timedSteps;
    // The rate is computed only when there are timed steps. A run with warm steps alone takes the
    // second branch, and a run of no steps prints neither a grid line nor the work per step.
    if (run.timedSteps > 0)
        std::fprintf(out_,
                     "grid %dx%d, %d steps of %d iterations; the %d after the first %d in %.3f s: "
                     "%.1f steps per second\n",
                     o_.width, o_.height, steps, o_.iterations, run.timedSteps, run.warmSteps,
                     run.timedSeconds, run.timedSteps / run.timedSeconds);
    else if (steps > 0)
        std::fprintf(out_,
                     "grid %dx%d, %d step%s of %d iterations: no steps per second without steps "
                     "after the first %d\n",
                     o_.width, o_.height, steps, steps == 1 ? "" : "s", o_.iterations,
                     run.warmSteps);
    if (steps > 0)
        std::fprintf(out_,
                     "per step: %.1f draws, %.1f render-target switches, %.1f uploads, %.1f "
                     "read-backs, %.1f texture creations\n",
                     run.work.draws, run.work.targetSwitches, run.work.uploads, run.work.readBacks,
                     run.work.textureCreations);
    if (!sampledLast) printTextFigures(out_, run.lastStep, run.water);
}

void SimReport::printJsonSummary(const RunSummary& run) {
    const WorkPerStep& w = run.work;
    // NAN stands for an unknown rate, which jsonNumber() turns into null.
    const double perSecond = run.timedSteps > 0 ? run.timedSteps / run.timedSeconds : NAN;
    // The arguments must keep the order of the fields in the format. Measured numbers go in as %s,
    // so that null can take their place. The temporary strings live until the whole call ends,
    // which keeps their c_str() pointers valid.
    std::fprintf(
        out_,
        "{\"kind\": \"run\", \"grid\": [%d, %d], \"velocity\": %s, \"damping\": %s, "
        "\"iterations\": %d, \"layout\": %d, \"start_step\": %ld, \"steps\": %d, \"last_step\": %ld, "
        "\"rain_interval\": %d, \"seed\": %u, \"renderer\": %s, \"threads\": %s, "
        "\"start_up_seconds\": %s, \"steps_per_second\": %s, \"per_step\": {\"draws\": %s, "
        "\"render_target_switches\": %s, \"uploads\": %s, \"read_backs\": %s, "
        "\"texture_creations\": %s}, \"water\": {%s}}\n",
        o_.width, o_.height, jsonFloat(o_.velocity).c_str(), jsonFloat(o_.damping).c_str(),
        o_.iterations, o_.layout, o_.startStep, o_.steps, run.lastStep, o_.rainInterval,
        (unsigned)o_.rainSeed, jsonString(run.renderer).c_str(), jsonString(run.threads).c_str(),
        jsonNumber(run.warmSteps ? run.startUpSeconds : run.buildSeconds).c_str(),
        jsonNumber(perSecond).c_str(), jsonNumber(w.draws).c_str(),
        jsonNumber(w.targetSwitches).c_str(), jsonNumber(w.uploads).c_str(),
        jsonNumber(w.readBacks).c_str(), jsonNumber(w.textureCreations).c_str(),
        jsonFigures(run.water).c_str());
}
