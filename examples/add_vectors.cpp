// Adds two vectors on the device and reads the result back: a·x + b·y in
// one pass, then the dot product of the result with x as a reduction, each
// compared with the same sums on the processor. Without the library's
// effects it prints the library's message and ends with exit code 2.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gpu_core/cl_library.h"
#include "gpu_core/cl_vector.h"
#include "platform/d3d9/headless.h"

// The library's names are in namespace ondivex.
using namespace ondivex;

namespace {

// a·x + b·y and its dot product with x on the device, each compared with the
// processor's; the number of results that differ.
int compare(const std::vector<float>& x, const std::vector<float>& y, float a, float b,
            clVector1& gx, clVector1& gy, clVector1& sum) {
    const int count = (int)x.size();
    int failures = 0;
    HRESULT uploaded = gx.setData(x.data());
    if (SUCCEEDED(uploaded)) uploaded = gy.setData(y.data());
    if (FAILED(uploaded)) {
        std::fprintf(stderr, "add_vectors: the vectors cannot be uploaded: %s\n",
                     clResultName(uploaded));
        return count;
    }
    const HRESULT added = gx.addScaled(&gy, &sum, a, b);  // sum = a·x + b·y
    std::vector<float> got(count);
    if (FAILED(added) || FAILED(sum.getData(got.data()))) {
        std::fprintf(stderr, "add_vectors: the addition failed\n");
        ++failures;
    } else {
        // One multiply-add per element in float: a few ulps of |a·x| + |b·y|.
        double worst = 0;
        for (int i = 0; i < count; ++i) {
            const double expected = (double)a * x[i] + (double)b * y[i];
            const double scale = std::fabs((double)a * x[i]) + std::fabs((double)b * y[i]);
            worst = std::fmax(worst, std::fabs(got[i] - expected) / (scale + 1e-30));
        }
        std::printf("a*x + b*y: %d elements, largest relative difference %.2e\n", count, worst);
        if (!(worst < 1e-6)) ++failures;
    }

    // The reduction folds the products in halves on the device.
    double expectedDot = 0, magnitude = 0;
    for (int i = 0; i < count; ++i) {
        const double s = (double)a * x[i] + (double)b * y[i];
        expectedDot += s * x[i];
        magnitude += std::fabs(s * x[i]);
    }
    const float dot = sum.dotValue(&gx);
    // Pairwise float sums of 2048 terms: well within 1e-5 of their magnitudes.
    const double error = std::fabs(dot - expectedDot) / magnitude;
    std::printf("(a*x + b*y) . x = %.6f on the device, %.6f on the processor\n", dot,
                expectedDot);
    if (!(error < 1e-5)) ++failures;
    return failures;
}

}  // namespace

int main() {
    // The library renders through a device; without a window it is headless.
    IDirect3DDevice9* device = nullptr;
    std::string reason;
    if (FAILED(createHeadlessDevice(64, 64, &device, &reason))) {
        std::fprintf(stderr, "add_vectors: no device: %s\n", reason.c_str());
        return 1;
    }
    if (FAILED(clInitDevice(device))) {
        std::fprintf(stderr, "add_vectors: the library could not start on the device\n");
        device->Release();
        return 1;
    }

    // 64 x 32 elements, one float per texel.
    const int width = 64, height = 32, count = width * height;
    const float a = 0.5f, b = -2.0f;
    std::vector<float> x(count), y(count);
    for (int i = 0; i < count; ++i) {
        x[i] = (float)std::sin(0.01 * i);
        y[i] = (float)(i % 7) * 0.25f;
    }

    int result = 0;
    {
        clVector1 gx(device, width, height, false), gy(device, width, height, false),
            sum(device, width, height, false);
        // A vector whose effect cannot be loaded is not created: the library
        // keeps the first such failure with a message that says what is
        // missing and where it was looked for, and the program goes on.
        if (FAILED(clEffectError().result)) {
            std::fprintf(stderr, "add_vectors: %s\n", clEffectError().message.c_str());
            result = 2;
        } else if (compare(x, y, a, b, gx, gy, sum) > 0) {
            std::fprintf(stderr, "add_vectors: the device's results differ\n");
            result = 1;
        }
    }  // every vector gives its texture back to the pool here

    clReleaseDevice();
    device->Release();
    return result;
}
