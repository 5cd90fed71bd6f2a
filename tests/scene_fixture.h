// A fixture that builds the whole water scene on a headless device, as a
// device reset builds it, and reads its heights in either layout. The pool
// is laid out for the back buffer, or for a screen of screenWidth x
// screenHeight pixels when those are set.
#pragma once

#include <vector>

#include "headless_fixture.h"
#include "scene/water_scene.h"

class SceneTest : public HeadlessDeviceTest {
protected:
    void TearDown() override {
        scene.release();
        HeadlessDeviceTest::TearDown();
    }

    void build(int width, int height, float velocity = 0.3f, float damping = kDefaultDamping,
               int layout = kDefaultLayout) {
        ASSERT_EQ(scene.buildSimulation(device, width, height, velocity, damping, layout), S_OK);
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), S_OK);
        D3DSURFACE_DESC desc;
        backBuffer->GetDesc(&desc);
        backBuffer->Release();
        if (screenWidth > 0) desc.Width = (UINT)screenWidth, desc.Height = (UINT)screenHeight;
        ASSERT_EQ(scene.loadPoolFloor(device, &desc), S_OK);
        ASSERT_EQ(scene.buildRendering(device), S_OK);
        ASSERT_TRUE(scene.ready());
    }

    // A level's heights, W·H floats row by row, in either layout.
    std::vector<float> heightsOf(clVector* level) {
        std::vector<float> out((size_t)scene.width() * scene.height());
        EXPECT_EQ(scene.water.getHeights(level, out.data()), S_OK);
        return out;
    }
    std::vector<float> heights() { return heightsOf(scene.water.currentHeights); }

    WaterScene scene;
    int screenWidth = 0, screenHeight = 0;
};
