/*
 * Rasterizes a face into a glyph atlas, uploads the atlas as a texture and draws text as one
 * textured rectangle per visible glyph. DrawTextW lays the text out into lines_, picks the
 * caller's open sprite or the font's own, and hands each line to queueLine, which places and clips
 * the glyphs. The atlas stays in ordinary memory for the font's whole life, so text can be
 * measured without a texture, and OnResetDevice can rebuild the texture after OnLostDevice has
 * released it.
 */
#include "framework/d3dx9/d3dx9font.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "framework/d3dx9/font_rasterizer.h"
#include "framework/library_names.h"
#include "platform/win32/text_encoding.h"

HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT,
                        BOOL italic, DWORD, DWORD, DWORD, DWORD, const wchar_t* faceName,
                        ID3DXFont** font) {
    if (!font) return D3DERR_INVALIDCALL;
    *font = nullptr;
    if (!device || !faceName || weight > 1000) return D3DERR_INVALIDCALL;
    FontRequest request;
    request.family = utf8FromWide(faceName);
    request.height = height;
    request.width = (int)width;
    request.weight = (int)weight;
    request.italic = italic != FALSE;
    GlyphAtlas atlas;
    std::string path, error;
    if (!rasterizeFont(request, &atlas, &path, &error)) {
        std::fprintf(stderr, "font '%s', %d pixels: %s\n", request.family.c_str(), height,
                     error.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    auto* created = new ID3DXFont(device, std::move(atlas), std::move(path));
    HRESULT hr = created->OnResetDevice();
    if (FAILED(hr)) {
        // Releasing the new font runs its destructor, which lets go of whatever OnResetDevice had
        // made before it failed.
        created->Release();
        return hr;
    }
    *font = created;
    return S_OK;
}

ID3DXFont::ID3DXFont(IDirect3DDevice9* device, GlyphAtlas&& atlas, std::string facePath)
    : D3DObject(device), atlas_(std::move(atlas)), facePath_(std::move(facePath)) {
    lines_.reserve(16);
}

ID3DXFont::~ID3DXFont() { OnLostDevice(); }

// Nulls each pointer it releases, so a second call does nothing and OnResetDevice can tell what
// has to be made again.
HRESULT ID3DXFont::OnLostDevice() {
    if (ownSprite_) ownSprite_->Release(), ownSprite_ = nullptr;
    if (texture_) texture_->Release(), texture_ = nullptr;
    return S_OK;
}

// Makes only what is missing, so calling it without a loss changes nothing, and a call after a
// partial failure goes on from the part that failed.
HRESULT ID3DXFont::OnResetDevice() {
    HRESULT hr = texture_ ? S_OK : createTexture();
    if (SUCCEEDED(hr) && !ownSprite_) hr = createOwnSprite();
    return hr;
}

HRESULT ID3DXFont::createOwnSprite() { return D3DXCreateSprite(device(), &ownSprite_); }

// The atlas goes up once through a system-memory copy: white pixels whose
// alpha is the glyph coverage.
HRESULT ID3DXFont::createTexture() {
    IDirect3DDevice9* d = device();
    const UINT w = (UINT)atlas_.imageWidth, h = (UINT)atlas_.imageHeight;
    IDirect3DTexture9* staging = nullptr;
    HRESULT hr = d->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr);
    if (FAILED(hr)) return hr;
    D3DLOCKED_RECT locked;
    hr = staging->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        for (UINT y = 0; y < h; ++y) {
            // Pitch counts bytes and may be larger than w * 4, so rows are stepped in bytes before
            // the cast. A coverage of 128 becomes the texel 0x80FFFFFF.
            auto* row = (uint32_t*)((BYTE*)locked.pBits + (size_t)y * locked.Pitch);
            for (UINT x = 0; x < w; ++x)
                row[x] = ((uint32_t)atlas_.coverage[(size_t)y * w + x] << 24) | 0x00FFFFFFu;
        }
        staging->UnlockRect(0);
        // A plain default-pool texture cannot be locked, so it is filled by UpdateTexture, which
        // needs both textures to have the same format and matching sizes.
        hr = d->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture_, nullptr);
    }
    if (SUCCEEDED(hr)) hr = d->UpdateTexture(staging, texture_);
    staging->Release();
    // Drops a texture whose upload failed, so that a non-null texture_ means a filled atlas to
    // DrawTextW and OnResetDevice.
    if (FAILED(hr) && texture_) texture_->Release(), texture_ = nullptr;
    return hr;
}

INT ID3DXFont::DrawTextW(ID3DXSprite* sprite, const wchar_t* text, INT count, RECT* rect,
                         DWORD format, D3DCOLOR colour) {
    if (!text) return 0;
    const size_t length = count < 0 ? std::wcslen(text) : (size_t)count;
    RECT area = rect ? *rect : RECT{0, 0, 0, 0};
    // Layout comes before the texture check, so DT_CALCRECT still measures while the device is
    // lost.
    const int height = layoutText(atlas_, text, length, area, format, &lines_);
    if (format & DT_CALCRECT) {
        if (rect) {
            int widest = 0;
            for (const TextLine& line : lines_) widest = std::max(widest, line.width);
            rect->right = rect->left + widest;
            rect->bottom = rect->top + height;
        }
        return height;
    }
    if (!texture_) return 0;  // lost and not reset
    // A sprite that was passed but has not begun counts as none, because queueRectangle ignores
    // rectangles for a closed sprite.
    ID3DXSprite* target = sprite && sprite->isOpen() ? sprite : ownSprite_;
    const bool ownBatch = target == ownSprite_;
    if (ownBatch && FAILED(ownSprite_->Begin(D3DXSPRITE_ALPHABLEND))) return 0;
    // Without a rect the area is empty, and clipping to it would cut away every glyph.
    const bool clipped = rect && !(format & DT_NOCLIP);
    for (const TextLine& line : lines_) queueLine(target, text, line, area, clipped, colour);
    if (ownBatch) ownSprite_->End();
    return height;
}

void ID3DXFont::queueLine(ID3DXSprite* sprite, const wchar_t* text, const TextLine& line,
                          const RECT& clip, bool clipped, D3DCOLOR colour) {
    const float du = 1.0f / (float)atlas_.imageWidth, dv = 1.0f / (float)atlas_.imageHeight;
    // Glyphs hang from the baseline: with line.y 10 and ascent 12 it lies at 22, and a glyph with
    // bearingY 9 starts at y 13.
    const int baseline = line.y + atlas_.ascent;
    int pen = line.x;
    for (size_t i = line.begin; i < line.end; ++i) {
        const wchar_t c = text[i];
        if (c == L'\n' || isInvisibleCharacter(c)) continue;
        const GlyphPlacement& g = atlas_.glyph(c == L'\t' ? (uint32_t)L' ' : (uint32_t)c);
        // A glyph without pixels queues nothing but still moves the pen.
        if (g.width > 0 && g.height > 0) {
            float x0 = (float)(pen + g.bearingX), y0 = (float)(baseline - g.bearingY);
            float x1 = x0 + (float)g.width, y1 = y0 + (float)g.height;
            float u0 = (float)g.atlasX, v0 = (float)g.atlasY;
            float u1 = u0 + (float)g.width, v1 = v0 + (float)g.height;
            if (clipped) {
                // Texel and pixel sizes are equal, so cutting moves both alike.
                const float cx0 = std::max(x0, (float)clip.left), cy0 = std::max(y0, (float)clip.top);
                const float cx1 = std::min(x1, (float)clip.right), cy1 = std::min(y1, (float)clip.bottom);
                if (cx0 >= cx1 || cy0 >= cy1) {
                    // A glyph wholly outside must still advance the pen, or the later ones would
                    // shift into its place.
                    pen += g.advance;
                    continue;
                }
                // The texture coordinates are still in texels here: a glyph from x 95 to 105 cut
                // at 100 loses 5 from both x1 and u1. The scaling to 0..1 by du and dv follows
                // when it is queued.
                u0 += cx0 - x0, v0 += cy0 - y0, u1 -= x1 - cx1, v1 -= y1 - cy1;
                x0 = cx0, y0 = cy0, x1 = cx1, y1 = cy1;
            }
            sprite->queueRectangle(texture_, x0, y0, x1, y1, u0 * du, v0 * dv, u1 * du, v1 * dv,
                                   colour);
        }
        pen += g.advance;
    }
}
