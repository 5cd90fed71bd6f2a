// Text drawn from a glyph atlas.
//
// D3DXCreateFontW finds the face with fontconfig (so "Arial" resolves to a
// metric-compatible face such as Liberation Sans), renders its glyphs once
// with FreeType into an atlas and keeps the atlas image; the atlas texture
// (A8R8G8B8, coverage in alpha, white colour) lives in the default pool, so it
// is released by OnLostDevice and made again by OnResetDevice. Drawing only
// queues rectangles in a sprite: nothing is created, measured by GL or read
// back per frame.
//
// DrawTextW honours line feeds and the formats DT_LEFT, DT_CENTER, DT_RIGHT,
// DT_TOP, DT_VCENTER, DT_BOTTOM, DT_WORDBREAK, DT_SINGLELINE, DT_NOCLIP and
// DT_CALCRECT (text_layout.h). Without DT_NOCLIP glyphs are cut at the
// rectangle. Characters outside the atlas's set draw as '?'.
//
// Not used: mip levels, character set, precision, quality and pitch; the
// face is chosen by family, weight and slant alone.
#pragma once

#include <string>
#include <vector>

#include "framework/d3dx9/d3dx9sprite.h"
#include "framework/d3dx9/glyph_atlas.h"
#include "framework/d3dx9/text_layout.h"

constexpr UINT FW_NORMAL = 400;
constexpr UINT FW_BOLD = 700;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0;

class ID3DXFont : public D3DObject {
public:
    // Draws `text` (count characters, or up to its terminating zero when count
    // is negative) in `rect` with `colour`. With a sprite that has begun, the
    // glyphs join its batch; without one the font draws them at once through
    // its own sprite. Returns the height of the text in pixels, 0 on failure.
    // With DT_CALCRECT nothing is drawn and rect's right and bottom are set to
    // the extent of the text.
    INT DrawTextW(ID3DXSprite* sprite, const wchar_t* text, INT count, RECT* rect, DWORD format,
                  D3DCOLOR colour);
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

    // The layer's own: distance between lines, the face file in use, and the
    // atlas that text is measured with.
    int lineHeight() const { return atlas_.lineHeight; }
    const std::string& facePath() const { return facePath_; }
    const GlyphAtlas& atlas() const { return atlas_; }

private:
    ID3DXFont(IDirect3DDevice9* device, GlyphAtlas&& atlas, std::string facePath);
    ~ID3DXFont() override;
    HRESULT createTexture();
    HRESULT createOwnSprite();
    void queueLine(ID3DXSprite* sprite, const wchar_t* text, const TextLine& line,
                   const RECT& clip, bool clipped, D3DCOLOR colour);

    GlyphAtlas atlas_;
    std::string facePath_;
    IDirect3DTexture9* texture_ = nullptr;
    ID3DXSprite* ownSprite_ = nullptr;
    std::vector<TextLine> lines_;  // reused by every layout

    friend HRESULT D3DXCreateFontW(IDirect3DDevice9*, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD,
                                   DWORD, DWORD, const wchar_t*, ID3DXFont**);
};

// height > 0 is the cell height in pixels (line spacing), height < 0 the
// character (em) height; width 0 keeps the face's proportions. Fails with
// D3DERR_NOTAVAILABLE, and a line on standard error, when no face is found.
HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, const wchar_t* faceName,
                        ID3DXFont** font);
