// Text for the framework: layout, the font's glyphs on the device against a
// CPU composite of the same glyphs, clipping, measuring, the text helper, and
// the sprite's batching and state restoring.
#include <cmath>
#include <cwchar>
#include <vector>

#include "device_textures.h"
#include "headless_fixture.h"
#include "framework/d3dx9/d3dx9font.h"
#include "framework/d3dx9/d3dx9sprite.h"
#include "framework/dxut/text_helper.h"

namespace {

// ---- layout, with a monospaced atlas: every glyph 10 pixels wide

GlyphAtlas monospacedAtlas() {
    GlyphAtlas atlas;
    atlas.lineHeight = 15;
    atlas.ascent = 12;
    // Printable ASCII only, 0x20 to 0x7E. Line feed and carriage return get no glyph, and no
    // coverage is filled in because layout needs just the metrics.
    for (uint32_t c = 0x20; c < 0x7F; ++c) {
        GlyphPlacement g;
        g.advance = 10;
        atlas.addGlyph(c, g);
    }
    return atlas;
}

// Character indices as a half-open range [begin, end), with the line's left edge and top in the
// rectangle's coordinates.
struct ExpectedLine {
    size_t begin, end;
    int x, y;
};

TEST(TextLayout, BreaksAlignsAndMeasures) {
    // The numbers follow from 10 pixels per character and 15 per line. In a 100 wide rectangle,
    // "ab" is centred at (100 - 20) / 2 = 40 and right-aligned at 80. Vertical centring between 10
    // and 55 gives 10 + (45 - 15) / 2 = 25, and two lines at the bottom start at 100 - 30 = 70.
    struct Case {
        const wchar_t* text;
        RECT rect;
        DWORD format;
        // A carriage return stays inside its line's range, while the line feed is left out:
        // "ab\r\ncd" gives [0, 3) and [4, 6). Spaces at a word break belong to neither line, so
        // "hello   world" resumes at 8. A single word wider than the rectangle is not split, and
        // empty text still yields one empty line.
        std::vector<ExpectedLine> lines;
        int height;
    } cases[] = {
        {L"ab\ncd", {0, 0, 100, 100}, DT_LEFT | DT_TOP, {{0, 2, 0, 0}, {3, 5, 0, 15}}, 30},
        {L"ab\r\ncd", {5, 7, 100, 100}, DT_LEFT, {{0, 3, 5, 7}, {4, 6, 5, 22}}, 30},
        {L"hello world foo", {0, 0, 110, 100}, DT_WORDBREAK, {{0, 11, 0, 0}, {12, 15, 0, 15}}, 30},
        {L"hello world foo", {0, 0, 60, 100}, DT_WORDBREAK, {{0, 5, 0, 0}, {6, 11, 0, 15}, {12, 15, 0, 30}}, 45},
        {L"hello   world", {0, 0, 70, 100}, DT_WORDBREAK, {{0, 5, 0, 0}, {8, 13, 0, 15}}, 30},
        {L"hello world foo", {0, 0, 60, 100}, DT_LEFT, {{0, 15, 0, 0}}, 15},
        {L"abcdefgh", {0, 0, 30, 100}, DT_WORDBREAK, {{0, 8, 0, 0}}, 15},
        {L"ab", {0, 0, 100, 100}, DT_CENTER, {{0, 2, 40, 0}}, 15},
        {L"ab", {0, 0, 100, 100}, DT_RIGHT, {{0, 2, 80, 0}}, 15},
        {L"ab", {0, 10, 100, 55}, DT_VCENTER | DT_SINGLELINE, {{0, 2, 0, 25}}, 15},
        {L"a\nb", {0, 0, 100, 100}, DT_BOTTOM, {{0, 1, 0, 70}, {2, 3, 0, 85}}, 30},
        {L"a\nb", {0, 0, 100, 100}, DT_SINGLELINE, {{0, 3, 0, 0}}, 15},
        {L"", {0, 0, 100, 100}, DT_LEFT, {{0, 0, 0, 0}}, 15},
    };
    const GlyphAtlas atlas = monospacedAtlas();
    // Shared by all cases, so layoutText has to replace the previous contents; leftover lines
    // would fail the size check.
    std::vector<TextLine> lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text '" << c.text << "' format " << c.format);
        const int height = layoutText(atlas, c.text, std::wcslen(c.text), c.rect, c.format, &lines);
        EXPECT_EQ(height, c.height);
        // Fatal on mismatch, because the loop below indexes both vectors with the same counter.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].begin, c.lines[i].begin) << "line " << i;
            EXPECT_EQ(lines[i].end, c.lines[i].end) << "line " << i;
            EXPECT_EQ(lines[i].x, c.lines[i].x) << "line " << i;
            EXPECT_EQ(lines[i].y, c.lines[i].y) << "line " << i;
        }
    }
}

TEST(TextLayout, UnknownCharactersTakeTheReplacementWidth) {
    GlyphAtlas atlas = monospacedAtlas();
    GlyphPlacement wide;
    wide.advance = 25;
    // Adding '?' a second time replaces its 10 pixel entry. The width of 25 then shows that the
    // missing character was measured as '?'.
    atlas.addGlyph('?', wide);
    // The literal is in two pieces because a hex escape takes as many hex digits as follow, and
    // the "b" would be read as one of them.
    EXPECT_EQ(measureText(atlas, L"a\x4E2D" L"b", 0, 3), 10 + 25 + 10);
}

// ---- the font on the device

constexpr UINT kSize = 160;
// Three different channel values, so a mix-up in channel order shows as a difference even where
// there is no text.
constexpr D3DCOLOR kBackground = D3DCOLOR_XRGB(20, 40, 60);

struct Rgb {
    double r, g, b;
};

// Reads the back buffer as B, G, R, X bytes, top row first.
std::vector<BYTE> readBackBuffer(IDirect3DDevice9* device) {
    // GetBackBuffer adds a reference, released below once the bytes have been copied out.
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, 0, &back), S_OK);
    std::vector<BYTE> bytes = readBackBytes(device, back, kSize, kSize, D3DFMT_X8R8G8B8);
    back->Release();
    return bytes;
}

// The picture the glyphs should give, composited in double precision: each
// glyph's coverage blends the colour over what is there, glyph after glyph,
// lines `lineHeight` apart at line feeds. Placement is computed here from the
// atlas alone, not by the layout code.
class ReferencePicture {
public:
    explicit ReferencePicture(D3DCOLOR background)
        : pixels_(kSize * kSize, {(double)((background >> 16) & 0xff),
                                  (double)((background >> 8) & 0xff), (double)(background & 0xff)}) {}

    // The colour's alpha is ignored and coverage alone decides the blend, so callers compare it
    // with text drawn in opaque colours.
    void text(const GlyphAtlas& atlas, const wchar_t* text, int x, int y, D3DCOLOR colour,
              const RECT* clip = nullptr) {
        const Rgb c{(double)((colour >> 16) & 0xff), (double)((colour >> 8) & 0xff),
                    (double)(colour & 0xff)};
        // pen is the left origin of the next glyph, and top is the upper edge of the current line,
        // not its baseline.
        int pen = x, top = y;
        for (; *text; ++text) {
            if (*text == L'\n') {
                pen = x;
                top += atlas.lineHeight;
                continue;
            }
            const GlyphPlacement& g = atlas.glyph((uint32_t)*text);
            // The baseline lies ascent pixels below top, and bearingY counts upwards from it. With
            // top 0, ascent 12 and bearingY 10, the glyph's first row is 2.
            const int left = pen + g.bearingX, glyphTop = top + atlas.ascent - g.bearingY;
            for (int j = 0; j < g.height; ++j)
                for (int i = 0; i < g.width; ++i) {
                    const int px = left + i, py = glyphTop + j;
                    // Glyphs may hang over the picture's edge; without this test the index into
                    // pixels_ would leave the array or land in a neighbouring row.
                    if (px < 0 || py < 0 || px >= (int)kSize || py >= (int)kSize) continue;
                    // Right and bottom are exclusive, as usual for a RECT.
                    if (clip && (px < clip->left || px >= clip->right || py < clip->top ||
                                 py >= clip->bottom))
                        continue;
                    // The glyph's cell is looked up row by row in the shared atlas image, and 0 to
                    // 255 is scaled to 0 to 1.
                    const double a =
                        atlas.coverage[(size_t)(g.atlasY + j) * atlas.imageWidth + g.atlasX + i] / 255.0;
                    Rgb& p = pixels_[(size_t)py * kSize + px];
                    // A linear blend: coverage 0 keeps the pixel, 1 replaces it. Reading p back
                    // means overlapping glyphs accumulate in drawing order.
                    p = {p.r + a * (c.r - p.r), p.g + a * (c.g - p.g), p.b + a * (c.b - p.b)};
                }
            pen += g.advance;
        }
    }

    // Largest difference to the device's picture, in 8-bit steps; counts the
    // pixels that differ from the background.
    double compare(const std::vector<BYTE>& device, int* inked) const {
        double worst = 0;
        *inked = 0;
        const Rgb background = {(double)((kBackground >> 16) & 0xff),
                                (double)((kBackground >> 8) & 0xff), (double)(kBackground & 0xff)};
        for (size_t i = 0; i < pixels_.size(); ++i) {
            const Rgb& p = pixels_[i];
            const BYTE* d = &device[i * 4];
            // The device bytes are B, G, R, X, so red is compared with index 2 and blue with index
            // 0.
            worst = std::max({worst, std::fabs(d[2] - p.r), std::fabs(d[1] - p.g), std::fabs(d[0] - p.b)});
            // This counts inked pixels in the reference, not in the device's picture. It guards
            // against a reference that is itself blank, which would match an empty screen.
            if (std::fabs(p.r - background.r) + std::fabs(p.g - background.g) +
                    std::fabs(p.b - background.b) > 0.5)
                ++*inked;
        }
        return worst;
    }

private:
    std::vector<Rgb> pixels_;
};

class FontTest : public HeadlessDeviceTest {
protected:
    void SetUp() override {
        HeadlessDeviceTest::SetUp();
        D3DPRESENT_PARAMETERS params = device->presentParameters();
        // The back buffer has to match kSize, because the read-back and the reference both index
        // by it. The reset comes before the font and sprite exist, so they need no lost and reset
        // calls here.
        params.BackBufferWidth = params.BackBufferHeight = kSize;
        ASSERT_EQ(device->Reset(&params), S_OK);
        ASSERT_EQ(D3DXCreateFontW(device, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                  L"Arial", &font),
                  S_OK);
        ASSERT_EQ(D3DXCreateSprite(device, &sprite), S_OK);
        clear();
    }
    void TearDown() override {
        // Either pointer is null if SetUp stopped early. Both are released before the base class
        // tears down.
        if (sprite) sprite->Release();
        if (font) font->Release();
        HeadlessDeviceTest::TearDown();
    }
    void clear() { device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0); }
    void expectPicture(const ReferencePicture& reference, int minimumInked) {
        int inked = 0;
        // The coverage is 8-bit on both sides; the device blends in float and
        // rounds once to 8 bits, so one step of difference is rounding.
        EXPECT_LE(reference.compare(readBackBuffer(device), &inked), 1.0);
        EXPECT_GE(inked, minimumInked) << "the text covers too few pixels to show anything";
    }

    ID3DXFont* font = nullptr;
    ID3DXSprite* sprite = nullptr;
};

TEST_F(FontTest, ArialResolvesToAMetricCompatibleFace) {
    // Arial itself need not be installed: Liberation Sans has the same advance widths, and the
    // bold file is expected because the fixture asks for FW_BOLD.
    EXPECT_NE(font->facePath().find("LiberationSans-Bold"), std::string::npos) << font->facePath();
    EXPECT_EQ(font->lineHeight(), 15);
}

TEST_F(FontTest, GlyphsLandWhereTheCpuPutsThemInTheRequestedColour) {
    const D3DCOLOR orange = D3DCOLOR_XRGB(255, 128, 0);
    // The rectangle is empty, but with DT_NOCLIP it merely supplies the starting point. The -1
    // length means the text ends at its terminator.
    RECT rect{7, 9, 7, 9};
    EXPECT_EQ(font->DrawTextW(nullptr, L"Water Wg|", -1, &rect, DT_NOCLIP, orange), 15);
    RECT second{3, 60, 3, 60};
    EXPECT_EQ(font->DrawTextW(nullptr, L"two\nlines", -1, &second, DT_NOCLIP, D3DCOLOR_XRGB(0, 255, 255)), 30);
    // The reference uses the font's own atlas, so a difference points to placement, colour or
    // blending, not to glyph shapes.
    ReferencePicture reference(kBackground);
    reference.text(font->atlas(), L"Water Wg|", 7, 9, orange);
    reference.text(font->atlas(), L"two\nlines", 3, 60, D3DCOLOR_XRGB(0, 255, 255));
    expectPicture(reference, 150);
}

TEST_F(FontTest, TextIsCutAtTheRectangleUnlessUnclipped) {
    RECT rect{10, 20, 40, 30};  // narrower and lower than the text
    font->DrawTextW(nullptr, L"Clipped text", -1, &rect, DT_LEFT | DT_TOP, D3DCOLOR_XRGB(255, 255, 255));
    ReferencePicture reference(kBackground);
    // The rectangle is passed as the clip here, matching the device call, which leaves out
    // DT_NOCLIP.
    reference.text(font->atlas(), L"Clipped text", 10, 20, D3DCOLOR_XRGB(255, 255, 255), &rect);
    expectPicture(reference, 20);
}

TEST_F(FontTest, CalcRectMeasuresWithoutDrawing) {
    const uint64_t drawsBefore = device->counters().draws;
    RECT rect{5, 6, 5, 6};
    EXPECT_EQ(font->DrawTextW(nullptr, L"Gridsize\nx", -1, &rect, DT_CALCRECT, 0xffffffffu), 30);
    // The width is that of the longest line, "Gridsize" with its 8 characters, and not of the last
    // one. The height covers both lines, so the bottom becomes 6 + 30 = 36.
    EXPECT_EQ(rect.right - rect.left, measureText(font->atlas(), L"Gridsize", 0, 8));
    EXPECT_EQ(rect.bottom, 6 + 30);
    EXPECT_EQ(device->counters().draws, drawsBefore);
}

TEST_F(FontTest, DrawingCreatesAndUploadsNothingAndBatchesInTheSprite) {
    // A copy, unlike the reference taken after End: it has to keep the old numbers while the
    // device's counters move on.
    const D3DDeviceCounters before = device->counters();
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
    // Ten separate strings share the font's one atlas texture, which is what lets the sprite put
    // them all into a single draw.
    for (int i = 0; i < 10; ++i) {
        RECT rect{0, i * 15, 0, 0};
        font->DrawTextW(sprite, L"frame statistics", -1, &rect, DT_NOCLIP, 0xffffff00u);
    }
    EXPECT_EQ(device->counters().draws, before.draws) << "glyphs wait for End";
    ASSERT_EQ(sprite->End(), S_OK);
    const D3DDeviceCounters& after = device->counters();
    EXPECT_EQ(after.draws, before.draws + 1) << "one batch, one draw";
    EXPECT_EQ(after.textureCreations, before.textureCreations);
    EXPECT_EQ(after.uploads, before.uploads);
    EXPECT_EQ(after.readBacks, before.readBacks);
}

TEST_F(FontTest, LostFontReleasesItsTextureAndDrawsAgainAfterReset) {
    const int live = device->liveObjectCount();
    font->OnLostDevice();
    // The exact number of objects a font owns is left open; the comparison after OnResetDevice
    // demands that all of them come back.
    EXPECT_LT(device->liveObjectCount(), live);
    RECT rect{4, 4, 4, 4};
    // A lost font reports height 0 and must leave the picture untouched. The later comparison
    // checks this too, since "back" is drawn at the same point and stray pixels of "lost" would
    // show.
    EXPECT_EQ(font->DrawTextW(nullptr, L"lost", -1, &rect, DT_NOCLIP, 0xffffffffu), 0);
    ASSERT_EQ(font->OnResetDevice(), S_OK);
    EXPECT_EQ(device->liveObjectCount(), live);
    EXPECT_EQ(font->DrawTextW(nullptr, L"back", -1, &rect, DT_NOCLIP, 0xffffffffu), 15);
    ReferencePicture reference(kBackground);
    reference.text(font->atlas(), L"back", 4, 4, 0xffffffffu);
    expectPicture(reference, 20);
}

TEST_F(FontTest, TextHelperMovesDownOneLineHeightPerLine) {
    CDXUTTextHelper helper(font, sprite, 15);
    helper.Begin();
    helper.SetInsertionPos(5, 5);
    helper.SetForegroundColor(D3DXCOLOR(1.0f, 1.0f, 0.0f, 1.0f));
    // The second line, "c", lands at 5 + 15 = 20, and the insertion point also moves to 20. The
    // next text therefore overlaps it, so the reference has to draw the two strings in the same
    // order.
    helper.DrawTextLine(L"Ab\nc");  // two lines drawn, the point moves by one
    helper.SetForegroundColor(D3DXCOLOR(1.0f, 0.75f, 0.0f, 1.0f));
    helper.DrawFormattedTextLine(L"Gridsize %i x %i", 512, 256);
    helper.End();
    ReferencePicture reference(kBackground);
    reference.text(font->atlas(), L"Ab\nc", 5, 5, D3DCOLOR_XRGB(255, 255, 0));
    // The green component 0.75 becomes 0.75 * 255 = 191.25, stored as 191.
    reference.text(font->atlas(), L"Gridsize 512 x 256", 5, 20, D3DCOLOR_XRGB(255, 191, 0));
    expectPicture(reference, 100);
}

TEST_F(FontTest, MissingFaceOrBadArgumentsFail) {
    ID3DXFont* other = nullptr;
    // A missing face name and a missing device are each refused, and the output pointer stays
    // null, leaving nothing to release.
    EXPECT_EQ(D3DXCreateFontW(device, 15, 0, FW_NORMAL, 1, FALSE, 0, 0, 0, 0, nullptr, &other),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(D3DXCreateFontW(nullptr, 15, 0, FW_NORMAL, 1, FALSE, 0, 0, 0, 0, L"Arial", &other),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(font->DrawTextW(nullptr, nullptr, -1, nullptr, 0, 0), 0);
}

TEST_F(FontTest, SpriteRestoresTheStatesItChanges) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), S_OK);
    // Blending off and wireframe fill are settings blended text cannot be drawn with, so the
    // sprite has to change them, and a missing restore becomes visible.
    struct State {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } states[] = {{D3DRS_CULLMODE, D3DCULL_CW},         {D3DRS_ALPHABLENDENABLE, FALSE},
                  {D3DRS_ZENABLE, D3DZB_TRUE},          {D3DRS_FILLMODE, D3DFILL_WIREFRAME},
                  {D3DRS_SRCBLEND, D3DBLEND_ONE},       {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                  {D3DRS_ZWRITEENABLE, TRUE}};
    for (const State& s : states) device->SetRenderState(s.state, s.value);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTexture(0, texture);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);

    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
    RECT rect{2, 2, 2, 2};
    // Something has to be queued, or End would have no batch to draw and the test would not
    // exercise the sprite's own texture and states.
    font->DrawTextW(sprite, L"states", -1, &rect, DT_NOCLIP, 0xffffffffu);
    ASSERT_EQ(sprite->End(), S_OK);

    for (const State& s : states) {
        DWORD value = 0;
        device->GetRenderState(s.state, &value);
        EXPECT_EQ(value, s.value) << "render state " << s.state;
    }
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, (DWORD)D3DTOP_SELECTARG1);
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, (DWORD)D3DTOP_DISABLE);
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, (DWORD)D3DTEXF_LINEAR);
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, (DWORD)D3DTADDRESS_WRAP);
    device->GetFVF(&value);
    EXPECT_EQ(value, D3DFVF_XYZ | D3DFVF_TEX1);
    // GetTexture adds a reference. It has to be dropped again, or the final Release could not
    // reach zero.
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    if (bound) bound->Release();
    // Unbinding makes the device give up its reference. The count returned by the next Release is
    // then zero only if the sprite has let go of the texture as well.
    device->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u) << "the sprite kept a reference on the texture";
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL) << "End without Begin";
}

}  // namespace
