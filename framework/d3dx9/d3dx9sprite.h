// Batches of screen-aligned rectangles drawn in pixels: the sprite that text
// and control panels are drawn with.
//
// Begin saves the device states a batch changes and sets its own (alpha
// blending, no depth test, no culling, solid fill, texture stage 0 modulating
// the texture with the vertex colour, point sampling); End draws what was
// queued and restores the saved states. Rectangles are queued by the font and
// the framework's panels (queueRectangle); a change of texture or a full
// batch draws what was queued so far. Vertices are pre-transformed
// (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1): pixel (i, j) of the
// viewport covers [i, i+1) × [j, j+1), y down.
//
// What it does not do: the sprite's own Draw of textures with transforms.
// The sprite holds no device resources, so losing and resetting the device
// only ends a batch that was open.
//
// Usage: D3DXCreateSprite(device, &sprite); per frame sprite->Begin(flags),
// font->DrawTextW(sprite, ...), sprite->End(); sprite->Release() at the end.
#pragma once

#include <memory>
#include <vector>

#include "framework/library_names.h"
#include "platform/d3d9/d3d9device.h"

constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 0x1;
constexpr DWORD D3DXSPRITE_ALPHABLEND = 0x10;
constexpr DWORD D3DXSPRITE_SORT_TEXTURE = 0x80;

class ID3DXSprite : public D3DObject {
public:
    // Flags: D3DXSPRITE_ALPHABLEND is always in effect (text needs it);
    // D3DXSPRITE_DONOTSAVESTATE leaves the sprite's states set after End.
    // Fails when a batch is already open.
    HRESULT Begin(DWORD flags);
    // Draws the queued rectangles now; the batch stays open.
    HRESULT Flush();
    HRESULT End();
    HRESULT OnLostDevice();
    HRESULT OnResetDevice() { return S_OK; }

    // Layer-internal. A rectangle from (x0, y0) to (x1, y1) in pixels with
    // texture coordinates (u0, v0) to (u1, v1), in `colour` times the texture
    // (a null texture draws the plain colour). Only between Begin and End.
    void queueRectangle(IDirect3DTexture9* texture, float x0, float y0, float x1, float y1,
                        float u0, float v0, float u1, float v1, D3DCOLOR colour);
    bool isOpen() const { return open_; }

private:
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };
    struct SavedStates;

    explicit ID3DXSprite(IDirect3DDevice9* device);
    ~ID3DXSprite() override;
    void setBatchStates();
    void saveStates();
    void restoreStates();

    std::vector<Vertex> vertices_;  // capacity fixed at creation
    IDirect3DTexture9* batchTexture_ = nullptr;
    std::unique_ptr<SavedStates> saved_;
    bool open_ = false;
    bool saveState_ = true;

    friend HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
};

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
