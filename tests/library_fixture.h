// A fixture with the library started on a headless device; at the end of each
// test the library is shut down and the device must hold nothing.
#pragma once

#include <random>
#include <vector>

#include "framework/library_names.h"
#include "gpu_core/cl_library.h"
#include "gpu_core/cl_vector.h"
#include "headless_fixture.h"

class LibraryTest : public HeadlessDeviceTest {
protected:
    void SetUp() override {
        HeadlessDeviceTest::SetUp();
        ASSERT_EQ(clInitDevice(device), S_OK);
    }
    void TearDown() override {
        clReleaseDevice();
        HeadlessDeviceTest::TearDown();
    }
};

// A vector's values, read back.
inline std::vector<float> dataOf(clVector& v) {
    std::vector<float> out((size_t)v.getSize());
    EXPECT_EQ(v.getData(out.data()), S_OK);
    return out;
}

// Reproducible values spread over [-magnitude, magnitude].
inline std::vector<float> randomValues(size_t n, unsigned seed, float magnitude = 4.0f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-magnitude, magnitude);
    std::vector<float> out(n);
    for (float& v : out) v = value(random);
    return out;
}
