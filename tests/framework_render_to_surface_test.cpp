// Rendering into a surface with its own depth buffer, and putting the
// device's targets back afterwards.
#include <vector>

#include "device_textures.h"
#include "headless_fixture.h"
#include "framework/d3dx9/d3dx9rendertosurface.h"

namespace {

// Renders through a render-to-surface helper on a headless device and checks both the pixels and
// the state left behind. The fixture creates a 32 by 32 target texture and the helper, and
// remembers the device's own colour and depth surfaces. The tests then compare the device's
// current targets with those remembered pointers, while the helper's scene is open and after it
// has ended or been refused. Drawing belongs between the helper's BeginScene and EndScene, and the
// pixels are read back after EndScene.
constexpr UINT kEdge = 32;

// The field order is the layout that D3DFVF_XYZRHW | D3DFVF_DIFFUSE prescribes: four floats, then
// the packed colour. Reordering the fields would make the device read the wrong bytes.
struct PixelVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

void drawSquare(IDirect3DDevice9* device, float left, float top, float right, float bottom, float z,
                D3DCOLOR colour) {
    // Top left, top right, bottom left, bottom right: in this zigzag order a strip's two triangles
    // share a diagonal and fill the rectangle.
    const PixelVertex strip[4] = {{left, top, z, 1, colour},
                                  {right, top, z, 1, colour},
                                  {left, bottom, z, 1, colour},
                                  {right, bottom, z, 1, colour}};
    // XYZRHW positions are already in pixels, so no matrix applies and z goes straight to the
    // depth test.
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(PixelVertex));
}

class RenderToSurfaceTest : public HeadlessDeviceTest {
protected:
    void SetUp() override {
        HeadlessDeviceTest::SetUp();
        ASSERT_EQ(device->CreateTexture(kEdge, kEdge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, &texture, nullptr),
                  S_OK);
        texture->GetSurfaceLevel(0, &surface);
        ASSERT_EQ(D3DXCreateRenderToSurface(device, kEdge, kEdge, D3DFMT_A8R8G8B8, TRUE,
                                            D3DFMT_D24S8, &renderer),
                  S_OK);
        // Both getters add a reference, which TearDown gives back.
        device->GetRenderTarget(0, &backBuffer);
        device->GetDepthStencilSurface(&autoDepth);
        // Stage 0 passes the vertex colour through.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT stopped SetUp half way, so some of these may still be
        // null. They are released before the base class tears down.
        for (D3DObject* o : std::vector<D3DObject*>{renderer, surface, texture, backBuffer, autoDepth})
            if (o) o->Release();
        HeadlessDeviceTest::TearDown();
    }

    // The current render target and depth buffer, each compared and let go.
    void expectTargets(IDirect3DSurface9* target, IDirect3DSurface9* depth) {
        // The comparison is by pointer identity. The getters' references are dropped again so that
        // the live object count stays unaffected.
        IDirect3DSurface9 *nowTarget = nullptr, *nowDepth = nullptr;
        device->GetRenderTarget(0, &nowTarget);
        device->GetDepthStencilSurface(&nowDepth);
        EXPECT_EQ(nowTarget, target);
        EXPECT_EQ(nowDepth, depth);
        if (nowTarget) nowTarget->Release();
        if (nowDepth) nowDepth->Release();
    }

    std::vector<BYTE> readTarget() {
        return readBackBytes(device, surface, kEdge, kEdge, D3DFMT_A8R8G8B8);
    }

    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    ID3DXRenderToSurface* renderer = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* autoDepth = nullptr;
};

TEST_F(RenderToSurfaceTest, DrawsWithItsOwnDepthBufferAndPutsTheTargetsBack) {
    D3DVIEWPORT9 before;
    device->GetViewport(&before);
    ASSERT_EQ(renderer->BeginScene(surface, nullptr), S_OK);
    // This reference keeps the helper's depth surface alive past EndScene, until the Release
    // further down.
    IDirect3DSurface9* ownDepth = nullptr;
    device->GetDepthStencilSurface(&ownDepth);
    ASSERT_NE(ownDepth, nullptr);
    EXPECT_NE(ownDepth, autoDepth);
    D3DSURFACE_DESC depthDesc;
    ownDepth->GetDesc(&depthDesc);
    EXPECT_EQ(depthDesc.Width, kEdge);
    expectTargets(surface, ownDepth);
    D3DVIEWPORT9 inside;
    device->GetViewport(&inside);
    EXPECT_EQ(inside.Width, kEdge);
    EXPECT_EQ(inside.Height, kEdge);

    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    // Depth starts at 1.0, so both squares pass on untouched pixels. In the overlap, 0.8 <= 0.2 is
    // false and the green pixel is rejected.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
    // Near red square first, then a far green one over all of it: where they
    // overlap the depth test keeps red.
    drawSquare(device, 0, 0, 20, 20, 0.2f, D3DCOLOR_ARGB(255, 255, 0, 0));
    drawSquare(device, 10, 10, 32, 32, 0.8f, D3DCOLOR_ARGB(255, 0, 255, 0));
    ASSERT_EQ(renderer->EndScene(0), S_OK);

    expectTargets(backBuffer, autoDepth);
    D3DVIEWPORT9 after;
    device->GetViewport(&after);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.Height, before.Height);
    ownDepth->Release();

    const std::vector<BYTE> pixels = readTarget();
    auto pixel = [&](int x, int y) {
        // A8R8G8B8 lies in memory as B, G, R, A, hence the reversed indices. Pixel (5, 5) starts
        // at byte (5 * 32 + 5) * 4 = 660.
        const BYTE* p = &pixels[((size_t)y * kEdge + x) * 4];
        return D3DCOLOR_ARGB(p[3], p[2], p[1], p[0]);
    };
    // The four samples cover the four regions: both squares, red alone, green alone, and neither,
    // where the clear colour remains.
    EXPECT_EQ(pixel(15, 15), D3DCOLOR_ARGB(255, 255, 0, 0)) << "overlap: the nearer square";
    EXPECT_EQ(pixel(5, 5), D3DCOLOR_ARGB(255, 255, 0, 0));
    EXPECT_EQ(pixel(25, 25), D3DCOLOR_ARGB(255, 0, 255, 0));
    EXPECT_EQ(pixel(28, 3), D3DCOLOR_ARGB(255, 0, 0, 0));
}

TEST_F(RenderToSurfaceTest, RefusalsLeaveTheTargetsAsTheyWere) {
    IDirect3DTexture9* other = nullptr;
    IDirect3DSurface9* otherSurface = nullptr;
    // A valid render target in the right format, so its size of 16 instead of 32 is what gets it
    // refused.
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &other, nullptr),
              S_OK);
    other->GetSurfaceLevel(0, &otherSurface);
    EXPECT_EQ(renderer->BeginScene(otherSurface, nullptr), D3DERR_INVALIDCALL) << "another size";
    EXPECT_EQ(renderer->BeginScene(nullptr, nullptr), D3DERR_INVALIDCALL);
    expectTargets(backBuffer, autoDepth);

    // This scene is opened on the device directly, not through the helper, which has to notice it
    // all the same.
    ASSERT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(renderer->BeginScene(surface, nullptr), D3DERR_INVALIDCALL) << "a scene is open";
    expectTargets(backBuffer, autoDepth);
    device->EndScene();
    EXPECT_EQ(renderer->EndScene(0), D3DERR_INVALIDCALL) << "no scene of its own";

    ID3DXRenderToSurface* bad = nullptr;
    // First a zero width, then a depth buffer requested with an unknown format. Neither may write
    // to the output pointer.
    EXPECT_EQ(D3DXCreateRenderToSurface(device, 0, 4, D3DFMT_A8R8G8B8, TRUE, D3DFMT_D24S8, &bad),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateRenderToSurface(device, 4, 4, D3DFMT_A8R8G8B8, TRUE, D3DFMT_UNKNOWN, &bad),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(bad, nullptr);
    otherSurface->Release();
    other->Release();
}

TEST_F(RenderToSurfaceTest, LostDeviceReleasesTheDepthBufferAndResetMakesItAgain) {
    const int live = device->liveObjectCount();
    ASSERT_EQ(renderer->OnLostDevice(), S_OK);
    // Exactly one object goes: the depth buffer. The target texture belongs to the fixture and
    // stays alive, so the same surface is usable again after OnResetDevice.
    EXPECT_EQ(device->liveObjectCount(), live - 1);
    EXPECT_EQ(renderer->BeginScene(surface, nullptr), D3DERR_INVALIDCALL) << "no depth buffer";
    ASSERT_EQ(renderer->OnResetDevice(), S_OK);
    EXPECT_EQ(device->liveObjectCount(), live);
    ASSERT_EQ(renderer->BeginScene(surface, nullptr), S_OK);
    EXPECT_EQ(renderer->EndScene(0), S_OK);
    D3DXRTS_DESC desc;
    ASSERT_EQ(renderer->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, kEdge);
    EXPECT_EQ(desc.DepthStencilFormat, D3DFMT_D24S8);
}

}  // namespace
