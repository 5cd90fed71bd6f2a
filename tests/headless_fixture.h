// A GoogleTest fixture that owns a headless device and checks, at the end of
// every test, that the test released everything it made on it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/library_names.h"
#include "platform/d3d9/headless.h"

class HeadlessDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        HRESULT hr = createHeadlessDevice(64, 64, &device, &reason);
        ASSERT_TRUE(SUCCEEDED(hr)) << "no headless device: " << reason;
        liveAtStart = device->liveObjectCount();
    }
    void TearDown() override {
        if (!device) return;
        EXPECT_EQ(device->liveObjectCount(), liveAtStart) << "objects were not released";
        ULONG left = device->Release();
        EXPECT_EQ(left, 0u) << "device still referenced";
        device = nullptr;
    }

    IDirect3DDevice9* device = nullptr;
    int liveAtStart = 0;
};
