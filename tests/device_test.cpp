// The device layer: storage, read-back, orientation, states, counters,
// reference counting and the refusals of bad requests.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "device_textures.h"
#include "framework/library_names.h"
#include "platform/d3d9/gl.h"
#include "headless_fixture.h"

namespace {

// A position of three floats followed by a packed colour, 16 bytes in all. The order must stay
// that of D3DFVF_XYZ | D3DFVF_DIFFUSE, because the draws below pass arrays of this struct with
// sizeof(ColoredVertex) as the stride.
struct ColoredVertex {
    float x, y, z;
    D3DCOLOR color;
};

}  // namespace

using DeviceTest = HeadlessDeviceTest;

// Sends random bit patterns through a locked staging texture, UpdateSurface and a read-back, then
// compares them with memcmp. A float comparison would let a changed sign of zero pass; the byte
// comparison does not.
TEST_F(DeviceTest, FloatTargetsKeepUploadedValuesBitForBit) {
    struct Case {
        D3DFORMAT format;
        UINT w, h;
    } cases[] = {{D3DFMT_R32F, 7, 5}, {D3DFMT_A32B32G32R32F, 3, 4}, {D3DFMT_R32F, 1, 1}};
    // A fixed seed gives the same patterns on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Counts floats, not texels: 3 x 4 texels of four floats are 12 * 16 / 4 = 48, while 7 x 5
        // of R32F are 35.
        UINT floats = c.w * c.h * formatTexelBytes(c.format) / 4;
        std::vector<uint32_t> bits(floats);
        for (auto& b : bits) {
            // Draws again until the pattern is no NaN, whose payload need not survive a trip
            // through float hardware. Infinities and denormals stay in the test.
            do b = random();
            while (std::isnan(*reinterpret_cast<float*>(&b)));  // any pattern but NaN
        }
        Target staging = makeTexture(device, c.w, c.h, 0, c.format, D3DPOOL_SYSTEMMEM);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(staging.texture->LockRect(0, &locked, nullptr, 0), S_OK);
        // The rows must lie end to end, since the memcpy below fills them as one block: 7 texels
        // of R32F make a pitch of 28 bytes.
        EXPECT_EQ(locked.Pitch, (INT)(c.w * formatTexelBytes(c.format)));
        std::memcpy(locked.pBits, bits.data(), floats * 4);
        staging.texture->UnlockRect(0);
        Target target = makeTexture(device, c.w, c.h, D3DUSAGE_RENDERTARGET, c.format,
                                    D3DPOOL_DEFAULT);
        ASSERT_EQ(device->UpdateSurface(staging.surface, nullptr, target.surface, nullptr), S_OK);
        std::vector<BYTE> back = readBackBytes(device, target.surface, c.w, c.h, c.format);
        EXPECT_EQ(std::memcmp(back.data(), bits.data(), floats * 4), 0);
        staging.release();
        target.release();
    }
}

// A render target of w x h R32F texels holding 100 * row + column (plus `base`).
Target numberedTarget(IDirect3DDevice9* device, UINT w, UINT h, float base) {
    // Each value names its own texel, so a misplaced copy shows where it came from: with w = 7,
    // element 23 is row 3, column 2 and holds base + 302. The caller owns the returned target and
    // must release it; the staging texture is released here once the upload is done.
    std::vector<float> values(w * h);
    for (UINT i = 0; i < w * h; ++i) values[i] = base + 100.0f * (float)(i / w) + (float)(i % w);
    Target staging = makeTexture(device, w, h, 0, D3DFMT_R32F, D3DPOOL_SYSTEMMEM);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(staging.texture->LockRect(0, &locked, nullptr, 0), S_OK);
    std::memcpy(locked.pBits, values.data(), values.size() * 4);
    staging.texture->UnlockRect(0);
    Target target = makeTexture(device, w, h, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    EXPECT_EQ(device->UpdateSurface(staging.surface, nullptr, target.surface, nullptr), S_OK);
    staging.release();
    return target;
}

TEST_F(DeviceTest, StretchRectCopiesItsRectangleRowZeroAtTheTopAndRefusesBadRequests) {
    const UINT w = 7, h = 5;
    // The source holds 0 to 406 and the destination starts at 1000, so copied and untouched texels
    // cannot be confused.
    Target from = numberedTarget(device, w, h, 0.0f), to = numberedTarget(device, w, h, 1000.0f);
    // Source columns 1 to 3, rows 1 and 2, to columns 4 to 6, rows 0 and 1;
    // then source texel (5, 4) doubled into the destination's 2 x 2 at (0, 3).
    const RECT part = {1, 1, 4, 3}, there = {4, 0, 7, 2}, one = {5, 4, 6, 5}, twice = {0, 3, 2, 5};
    // Right and bottom edges are exclusive, so both rectangles of this copy are 3 x 2 and no
    // scaling takes place. The second copy enlarges one texel to 2 x 2.
    ASSERT_EQ(device->StretchRect(from.surface, &part, to.surface, &there, D3DTEXF_POINT), S_OK);
    ASSERT_EQ(device->StretchRect(from.surface, &one, to.surface, &twice, D3DTEXF_NONE), S_OK);
    const std::vector<float> copied = readBack(device, to, w, h, D3DFMT_R32F);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            float expected = 1000.0f + 100.0f * (float)y + (float)x;
            // Undoes the shift of the first copy: destination (4, 0) must hold source column 1,
            // row 1, that is 100 * 1 + 1 = 101.
            if (x >= 4 && y <= 1) expected = 100.0f * (float)(y + 1) + (float)(x - 3);
            if (x <= 1 && y >= 3) expected = 405.0f;
            EXPECT_EQ(copied[y * w + x], expected) << "texel (" << x << ", " << y << ")";
        }

    Target wide = makeTexture(device, w, h, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F,
                              D3DPOOL_DEFAULT);
    Target staging = makeTexture(device, w, h, 0, D3DFMT_R32F, D3DPOOL_SYSTEMMEM);
    // The rectangle called outside is 3 x 2 like part, so its right edge of 8 on a width of 7 is
    // what sets it apart. The empty one has equal left and right edges.
    const RECT outside = {5, 0, 8, 2}, empty = {2, 2, 2, 4}, negative = {-1, 0, 2, 2};
    // One bad request per row. Null rectangles stand for the whole surface, and the rows are built
    // so that the rest of the request resembles one that succeeds.
    struct Refused {
        const char* what;
        IDirect3DSurface9 *source, *destination;
        const RECT *sourceRect, *destinationRect;
        D3DTEXTUREFILTERTYPE filter;
    } refused[] = {
        {"another format", from.surface, wide.surface, nullptr, nullptr, D3DTEXF_POINT},
        {"no render target", staging.surface, to.surface, nullptr, nullptr, D3DTEXF_POINT},
        {"onto itself", to.surface, to.surface, &part, &there, D3DTEXF_POINT},
        {"beyond the source", from.surface, to.surface, &outside, &part, D3DTEXF_POINT},
        {"beyond the destination", from.surface, to.surface, &part, &outside, D3DTEXF_POINT},
        {"empty", from.surface, to.surface, &empty, &part, D3DTEXF_POINT},
        {"negative", from.surface, to.surface, &negative, &part, D3DTEXF_POINT},
        {"no filter of the device's", from.surface, to.surface, nullptr, nullptr,
         (D3DTEXTUREFILTERTYPE)3},
        {"no source", nullptr, to.surface, nullptr, nullptr, D3DTEXF_POINT},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(device->StretchRect(r.source, r.sourceRect, r.destination, r.destinationRect,
                                      r.filter),
                  D3DERR_INVALIDCALL)
            << r.what;
    // Compares the whole destination with its contents before the refused calls, so a request that
    // fails but still writes a texel is caught too.
    EXPECT_EQ(readBack(device, to, w, h, D3DFMT_R32F), copied);
    from.release();
    to.release();
    wide.release();
    staging.release();
}

TEST_F(DeviceTest, StretchRectIntoATargetWithoutAlphaKeepsTheColours) {
    Target from = makeTexture(device, 2, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    Target to = makeTexture(device, 2, 2, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
    // Clear fills the bound target, so the source has to be bound before it can be given its
    // colour.
    ASSERT_EQ(device->SetRenderTarget(0, from.surface), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 10, 20, 30), 1, 0), S_OK);
    ASSERT_EQ(device->StretchRect(from.surface, nullptr, to.surface, nullptr, D3DTEXF_POINT), S_OK);
    // The other way round the alpha would be undefined.
    EXPECT_EQ(device->StretchRect(to.surface, nullptr, from.surface, nullptr, D3DTEXF_POINT),
              D3DERR_INVALIDCALL);
    const std::vector<BYTE> bgra = readBackBytes(device, to.surface, 2, 2, D3DFMT_X8R8G8B8);
    // Packs blue, green and red into one number, 30 + 5120 + 655360 = 660510, and leaves out the
    // fourth byte, which has no defined value in an X8 format.
    for (size_t i = 0; i < bgra.size(); i += 4)
        EXPECT_EQ((int)bgra[i] + 256 * bgra[i + 1] + 65536 * bgra[i + 2], 30 + 256 * 20 + 65536 * 10);
    // Binds the back buffer again before the target is released, so that later drawing does not
    // depend on a released surface. GetBackBuffer hands out a reference, which is given back once
    // the buffer is bound.
    IDirect3DSurface9* backBuffer = nullptr;
    device->GetBackBuffer(0, 0, 0, &backBuffer);
    device->SetRenderTarget(0, backBuffer);
    backBuffer->Release();
    from.release();
    to.release();
}

// Fixes the orientation the rest of the code relies on: clip-space y = 1 lands in row 0 of a
// read-back. A flipped layer would swap the red and blue halves.
TEST_F(DeviceTest, ClipSpaceTopIsRowZeroAndClearFillsTheTarget) {
    Target target = makeTexture(device, 4, 4, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                D3DPOOL_DEFAULT);
    ASSERT_EQ(device->SetRenderTarget(0, target.surface), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 255, 0), 1, 0), S_OK);
    std::vector<BYTE> cleared = readBackBytes(device, target.surface, 4, 4, D3DFMT_A8R8G8B8);
    // Bytes come in the order B, G, R, A, so index i + 1 is the green of each texel.
    for (size_t i = 0; i < cleared.size(); i += 4)
        EXPECT_EQ(cleared[i + 1], 255) << "texel " << i / 4 << " not cleared to green";

    // Top half of clip space red, bottom half blue; identity transforms.
    const D3DCOLOR red = D3DCOLOR_ARGB(255, 255, 0, 0), blue = D3DCOLOR_ARGB(255, 0, 0, 255);
    // Two strips of four vertices each, from y = 1 to 0 and from y = 0 to -1. On four rows the
    // shared edge falls exactly between rows 1 and 2, so no texel centre lies on it.
    ColoredVertex quad[] = {{-1, 1, 0.5f, red}, {1, 1, 0.5f, red}, {-1, 0, 0.5f, red},
                            {1, 0, 0.5f, red},  {-1, 0, 0.5f, blue}, {1, 0, 0.5f, blue},
                            {-1, -1, 0.5f, blue}, {1, -1, 0.5f, blue}};
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Selecting argument 2, the diffuse colour, for both colour and alpha passes the vertex colour
    // through without a texture.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), S_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColoredVertex)), S_OK);
    // The second strip starts at vertex 4. A separate call is needed because one strip through all
    // eight vertices would also join the red half to the blue one.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad + 4, sizeof(ColoredVertex)), S_OK);
    std::vector<BYTE> drawn = readBackBytes(device, target.surface, 4, 4, D3DFMT_A8R8G8B8);
    for (UINT y = 0; y < 4; ++y) {
        // A row is 4 texels of 4 bytes, hence the step of 16; the row's first texel speaks for the
        // whole row.
        const BYTE* texel = &drawn[y * 16];  // memory order B, G, R, A
        if (y < 2) EXPECT_EQ(texel[2], 255) << "row " << y << " should be red";
        else EXPECT_EQ(texel[0], 255) << "row " << y << " should be blue";
    }
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, 0, &back);
    device->SetRenderTarget(0, back);
    back->Release();
    target.release();
}

TEST_F(DeviceTest, CullModeDropsTheWindingItNames) {
    // The screen quad's first triangle runs clockwise on screen.
    Target target = makeTexture(device, 2, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                D3DPOOL_DEFAULT);
    // Top left, top right, bottom left is clockwise as seen on screen, in opaque white. No stage
    // state or format detail decides the result, just whether the triangle is dropped.
    ColoredVertex clockwise[] = {{-1, 1, 0, ~0u}, {1, 1, 0, ~0u}, {-1, -1, 0, ~0u}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // The cull mode names the winding that is thrown away, so D3DCULL_CCW keeps this clockwise
    // triangle and D3DCULL_CW removes it.
    struct Case {
        DWORD cull;
        bool drawn;
    } cases[] = {{D3DCULL_CCW, true}, {D3DCULL_CW, false}, {D3DCULL_NONE, true}};
    for (const Case& c : cases) {
        device->SetRenderTarget(0, target.surface);
        // Clearing to zero each time keeps the white of one case from passing as the drawing of
        // the next.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ColoredVertex));
        std::vector<BYTE> texels = readBackBytes(device, target.surface, 2, 2, D3DFMT_A8R8G8B8);
        // The triangle surely covers the centre of this texel. Those of the top-right and
        // bottom-left texels lie on its slanted edge, so they depend on fill rules.
        EXPECT_EQ(texels[0] == 255, c.drawn) << "cull mode " << c.cull;  // top-left texel
    }
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, 0, &back);
    device->SetRenderTarget(0, back);
    back->Release();
    target.release();
}

TEST_F(DeviceTest, CountersTrackCreationsUploadsReadBacksSwitchesAndDraws) {
    // A copy, so the work below does not move it. Differences are checked instead of totals
    // because the device may have counted work before this test began.
    D3DDeviceCounters before = device->counters();
    Target target = makeTexture(device, 2, 2, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    Target staging = makeTexture(device, 2, 2, 0, D3DFMT_R32F, D3DPOOL_SYSTEMMEM);
    device->UpdateSurface(staging.surface, nullptr, target.surface, nullptr);
    device->GetRenderTargetData(target.surface, staging.surface);
    device->SetRenderTarget(0, target.surface);
    device->SetRenderTarget(0, target.surface);  // no change, no switch
    // One vertex of three floats, which is the stride of 12 bytes given to the draw.
    float point[3] = {0, 0, 0};
    device->SetFVF(D3DFVF_XYZ);
    device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, 12);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, 0, &back);
    device->SetRenderTarget(0, back);
    back->Release();
    // Expected since the copy: two textures (target and staging), one upload, one read-back, one
    // draw, and two switches, to the target and back to the back buffer. Binding the same target
    // twice in a row must not add a third.
    const D3DDeviceCounters& after = device->counters();
    EXPECT_EQ(after.textureCreations - before.textureCreations, 2u);
    EXPECT_EQ(after.uploads - before.uploads, 1u);
    EXPECT_EQ(after.readBacks - before.readBacks, 1u);
    EXPECT_EQ(after.targetSwitches - before.targetSwitches, 2u);
    EXPECT_EQ(after.draws - before.draws, 1u);
    staging.release();
    target.release();
}

TEST_F(DeviceTest, RenderTargetsReadBackAfterPresentWithoutAGlError) {
    Target target = makeTexture(device, 4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &back), S_OK);
    // glGetError reports one recorded error per call, so the loop drains those left from earlier
    // work; what the check after each frame finds then belongs to that frame.
    while (glGetError() != GL_NO_ERROR) {
    }
    // A frame that ends in Present, then read-backs of the target it drew and
    // of the back buffer, and one more clear after the frame.
    struct Frame {
        // The two frames use different colours, so stale contents of the first frame cannot pass
        // for the second.
        D3DCOLOR colour;
    } frames[] = {{0xff204080}, {0xff80c020}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.colour);
        ASSERT_EQ(device->BeginScene(), S_OK);
        ASSERT_EQ(device->SetRenderTarget(0, target.surface), S_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, f.colour, 1.0f, 0), S_OK);
        ASSERT_EQ(device->SetRenderTarget(0, back), S_OK);
        // The exclusive or inverts red, green and blue and keeps alpha: 0xff204080 becomes
        // 0xffdfbf7f. Target and back buffer thus differ, and reading the wrong surface shows.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, f.colour ^ 0x00ffffff, 1.0f, 0), S_OK);
        ASSERT_EQ(device->EndScene(), S_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        for (IDirect3DSurface9* surface : {target.surface, back}) {
            D3DSURFACE_DESC desc;
            // The target is 4 x 2 while the back buffer has the size the fixture chose, so the
            // size and format are asked of each surface.
            surface->GetDesc(&desc);
            std::vector<BYTE> bytes = readBackBytes(device, surface, desc.Width, desc.Height, desc.Format);
            D3DCOLOR expected = surface == back ? f.colour ^ 0x00ffffff : f.colour;
            for (size_t i = 0; i < bytes.size(); i += 4) {
                // Rebuilds the colour from bytes in the order B, G, R, A: 80 40 20 ff gives
                // 0xff204080. The top byte is cast to unsigned first, because 0xff shifted by 24
                // does not fit a signed int.
                D3DCOLOR got = (D3DCOLOR)bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | (D3DCOLOR)bytes[i + 3] << 24;
                ASSERT_EQ(got, expected) << (surface == back ? "back buffer" : "target") << ", pixel " << i / 4;
            }
        }
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
    back->Release();
    target.release();
}

TEST_F(DeviceTest, BadRequestsFailWithoutMakingAnything) {
    IDirect3DTexture9* texture = nullptr;
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    // The rows break one rule each: no width, no height, one texel wider than the device allows, a
    // depth format for a texture, and a render target in system memory.
    struct Case {
        UINT w, h;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
    } refused[] = {
        {0, 4, 0, D3DFMT_R32F, D3DPOOL_DEFAULT},
        {4, 0, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT},
        {caps.MaxTextureWidth + 1, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT},
        {4, 4, 0, D3DFMT_D24S8, D3DPOOL_DEFAULT},
        {4, 4, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_SYSTEMMEM},
    };
    int live = device->liveObjectCount();
    for (const Case& c : refused) {
        // Accepts any failure code, since the reason for refusal differs from row to row. The null
        // check after it makes sure no texture comes out along with the failure.
        EXPECT_TRUE(FAILED(device->CreateTexture(c.w, c.h, 1, c.usage, c.format, c.pool, &texture,
                                                 nullptr)))
            << c.w << "x" << c.h << " format " << c.format;
        EXPECT_EQ(texture, nullptr);
    }
    // The count of live objects must be unchanged after all the refusals: an object made halfway
    // and then forgotten would raise it.
    EXPECT_EQ(device->liveObjectCount(), live);

    // A plain texture is no render target and cannot be locked or read back.
    Target plain = makeTexture(device, 2, 2, 0, D3DFMT_R32F, D3DPOOL_DEFAULT);
    Target staging = makeTexture(device, 2, 2, 0, D3DFMT_R32F, D3DPOOL_SYSTEMMEM);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(device->SetRenderTarget(0, plain.surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderTargetData(plain.surface, staging.surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(plain.texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    // Null is refused at index 0 because the device needs a first target; for the extra indices it
    // means unbinding.
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);  // no stream
    plain.release();
    staging.release();
}

TEST_F(DeviceTest, ExtraTargetsBindUnbindAndRefuseWhatCannotServe) {
    D3DCAPS9 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), S_OK);
    // Four targets give the indices 0 to 3, which is why index 4 serves as the first one out of
    // range below.
    EXPECT_EQ(caps.NumSimultaneousRTs, 4u);
    Target first = makeTexture(device, 4, 4, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    Target extra = makeTexture(device, 4, 4, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    Target plain = makeTexture(device, 4, 4, 0, D3DFMT_R32F, D3DPOOL_DEFAULT);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &back), S_OK);
    struct Refused {
        const char* what;
        DWORD index;
        IDirect3DSurface9* surface;
    } refused[] = {
        {"index 4", 4, extra.surface},
        {"null at index 0", 0, nullptr},
        {"the back buffer as an extra target", 1, back},
        {"a texture that is no render target", 2, plain.surface},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(device->SetRenderTarget(r.index, r.surface), D3DERR_INVALIDCALL) << r.what;

    IDirect3DSurface9* got = nullptr;
    // Two kinds of failure are kept apart: a valid index with nothing bound gives D3DERR_NOTFOUND,
    // an index out of range D3DERR_INVALIDCALL.
    EXPECT_EQ(device->GetRenderTarget(1, &got), D3DERR_NOTFOUND);
    EXPECT_EQ(device->GetRenderTarget(4, &got), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetRenderTarget(0, first.surface), S_OK);
    // Index 3 is bound while 1 and 2 stay empty, so the bound targets need not be contiguous.
    ASSERT_EQ(device->SetRenderTarget(3, extra.surface), S_OK);
    ASSERT_EQ(device->GetRenderTarget(3, &got), S_OK);
    EXPECT_EQ(got, extra.surface);
    // GetRenderTarget returns a counted reference; without this release the surface would outlive
    // the test's own references and keep the device alive.
    got->Release();
    // Setting target 0 leaves the extra targets bound.
    ASSERT_EQ(device->SetRenderTarget(0, first.surface), S_OK);
    EXPECT_EQ(device->GetRenderTarget(3, &got), S_OK);
    got->Release();
    ASSERT_EQ(device->SetRenderTarget(3, nullptr), S_OK);
    EXPECT_EQ(device->GetRenderTarget(3, &got), D3DERR_NOTFOUND);

    // A released extra target unbinds itself, and a reset unbinds them all.
    ASSERT_EQ(device->SetRenderTarget(1, extra.surface), S_OK);
    // This gives up the test's last reference to the surface while the texture lives on. The
    // binding is expected not to keep the surface alive, so index 1 must read as empty afterwards.
    extra.surface->Release();
    // Cleared because the pointer is dead now; the GetSurfaceLevel below fetches a new reference
    // for the rest of the test.
    extra.surface = nullptr;
    EXPECT_EQ(device->GetRenderTarget(1, &got), D3DERR_NOTFOUND);
    ASSERT_EQ(extra.texture->GetSurfaceLevel(0, &extra.surface), S_OK);
    ASSERT_EQ(device->SetRenderTarget(2, extra.surface), S_OK);
    // A local copy, because Reset takes a pointer it may write through. Reusing the current
    // parameters leaves the size and format as they were.
    D3DPRESENT_PARAMETERS params = device->presentParameters();
    ASSERT_EQ(device->Reset(&params), S_OK);
    EXPECT_EQ(device->GetRenderTarget(2, &got), D3DERR_NOTFOUND);
    // After the reset target 0 must be the back buffer again, not the texture bound before. The
    // old back-buffer reference is dropped and a new one fetched, so the comparison uses the
    // buffer as it is after the reset.
    ASSERT_EQ(device->GetRenderTarget(0, &got), S_OK);
    back->Release();
    back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &back), S_OK);
    EXPECT_EQ(got, back);
    got->Release();
    back->Release();
    first.release();
    extra.release();
    plain.release();
}

TEST_F(DeviceTest, ClearsWriteEveryBoundTargetAndMismatchedTargetsWriteNothing) {
    const D3DCOLOR grey = D3DCOLOR_ARGB(255, 51, 102, 153);
    // An R32F target keeps the red channel alone, so the clear must leave 51 / 255 = 0.2 in each
    // texel. The other channels of the colour differ from red, which exposes a mix-up of channels.
    const float greyRed = 51 / 255.0f;
    Target first = makeTexture(device, 4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    Target second = makeTexture(device, 4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    ASSERT_EQ(device->SetRenderTarget(0, first.surface), S_OK);
    ASSERT_EQ(device->SetRenderTarget(1, second.surface), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, grey, 1.0f, 0), S_OK);
    for (const Target* t : {&first, &second})
        for (float v : readBack(device, *t, 4, 2, D3DFMT_R32F)) ASSERT_EQ(v, greyRed);

    // Targets that cannot be drawn together: the draw and the clear fail and
    // neither target changes.
    Target taller = makeTexture(device, 4, 4, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT);
    Target fourFloats = makeTexture(device, 4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F,
                                    D3DPOOL_DEFAULT);
    // What is bound at indices 1 and 2 beside the first target, which stays at index 0 throughout;
    // null leaves index 2 empty.
    struct Case {
        const char* what;
        IDirect3DSurface9* at1;
        IDirect3DSurface9* at2;
    } cases[] = {
        {"another size", taller.surface, nullptr},
        {"another format", fourFloats.surface, nullptr},
        {"target 0 again", first.surface, nullptr},
        {"one surface twice", second.surface, second.surface},
    };
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ColoredVertex quad[] = {{-1, 1, 0, ~0u}, {1, 1, 0, ~0u}, {-1, -1, 0, ~0u}, {1, -1, 0, ~0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Binding a misfit succeeds. Whether the targets fit together is checked at the draw or
        // clear, so they can be changed one at a time through states that do not match.
        ASSERT_EQ(device->SetRenderTarget(1, c.at1), S_OK);
        ASSERT_EQ(device->SetRenderTarget(2, c.at2), S_OK);
        const uint64_t draws = device->counters().draws;
        // The white quad would turn the texels to 1 and the clear below would turn them to 0.
        // Either would show against the 0.2 written before the loop.
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColoredVertex)),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
        EXPECT_EQ(device->counters().draws, draws);
        for (const Target* t : {&first, &second})
            for (float v : readBack(device, *t, 4, 2, D3DFMT_R32F)) ASSERT_EQ(v, greyRed);
    }
    // Unbinding the misfits makes drawing possible again.
    ASSERT_EQ(device->SetRenderTarget(1, nullptr), S_OK);
    ASSERT_EQ(device->SetRenderTarget(2, nullptr), S_OK);
    // With one target left the very same quad is accepted, which shows that the refusals came from
    // the combination of targets and not from the draw itself.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColoredVertex)), S_OK);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, 0, &back);
    device->SetRenderTarget(0, back);
    back->Release();
    for (Target* t : {&first, &second, &taller, &fourFloats}) t->release();
}

// Makes its own device instead of using the fixture's, because it must release the device itself
// and leave an object alive past that point.
TEST(DeviceLifetime, ReleasingEverythingLeavesNoLiveObjectAndALeakIsCounted) {
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(createHeadlessDevice(8, 8, &device), S_OK);
    // The device's own back buffer is not counted, so zero is the baseline for finding leaks.
    EXPECT_EQ(device->liveObjectCount(), 0);
    IDirect3DTexture9* kept = nullptr;
    IDirect3DTexture9* leaked = nullptr;
    IDirect3DSurface9* surface = nullptr;
    device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT, &kept, nullptr);
    kept->GetSurfaceLevel(0, &surface);
    device->CreateTexture(4, 4, 1, 0, D3DFMT_R32F, D3DPOOL_DEFAULT, &leaked, nullptr);
    // Two textures and the one surface that was asked for. The surface of the second texture was
    // never fetched and adds nothing.
    EXPECT_EQ(device->liveObjectCount(), 3);
    surface->Release();
    kept->Release();
    EXPECT_EQ(device->liveObjectCount(), 1);
    // The leaked texture holds the device: releasing the device's own reference
    // leaves a non-zero count, which is how a leak shows.
    EXPECT_GT(device->Release(), 0u);
    // The device pointer must not be used after this release.
    leaked->Release();  // the last object takes the device with it
}
