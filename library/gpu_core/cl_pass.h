// The one checked way to run an effect pass.
//
// `clRunPass` selects a technique, opens it, runs one of its passes over some
// geometry and closes it again. Every step is checked and the first failure is
// returned: a technique that is missing, a pass number the technique lacks, a
// draw the device refuses. A technique that could be opened is always closed,
// so the device state comes back whatever happened. Nothing is looked up by
// name and nothing is allocated.
//
// `clWriteTarget` is the write protocol of vectors and scalars on top of it:
// the pass renders into a fresh pool target of the owner's key, and the owner
// adopts that target only when every step succeeded. When any step fails the
// fresh target goes back to the pool and the owner keeps its values.
#pragma once

#include "cl_texture_pool.h"
#include "platform/d3dx9/effect.h"

namespace ondivex {

// What a pass draws: primitives from a vertex buffer or, when `buffer` is
// null, from memory at `vertices`.
struct clGeometry {
    D3DPRIMITIVETYPE type;
    UINT primitives;
    IDirect3DVertexBuffer9* buffer;
    const void* vertices;
    UINT stride;
    DWORD fvf;
};

// Binds the geometry's stream and vertex format and draws it.
[[nodiscard]] HRESULT clDrawGeometry(IDirect3DDevice9* device, const clGeometry& geometry);

// Pass `pass` of `technique` over `geometry` into the bound render target of
// the effect's device.
[[nodiscard]] HRESULT clRunPass(ID3DXEffect* effect, D3DXHANDLE technique, UINT pass,
                                const clGeometry& geometry);
// The same with the technique the effect has selected already.
[[nodiscard]] HRESULT clRunCurrentPass(ID3DXEffect* effect, UINT pass, const clGeometry& geometry);

// The write protocol over an owner's fields: the owner's own storage (its
// pool entry, texture and surface, and the target to bind again afterwards)
// and the fields that hold the fresh target while an operation writes it.
struct clWriteTarget {
    clTexturePool& pool;  // the owner's context's
    int ownerIndex;
    IDirect3DTexture9*& ownerTexture;
    IDirect3DSurface9*& ownerSurface;
    IDirect3DSurface9* savedTarget;
    int& index;
    IDirect3DTexture9*& texture;
    IDirect3DSurface9*& surface;
    // The render target the fresh target is bound as: 0, or 1 for the second
    // output of a pass that writes two owners.
    DWORD targetIndex = 0;

    // Takes a fresh pool target of `key` and binds it as render target
    // `targetIndex`. On failure nothing is held or bound, and the caller must
    // not draw.
    [[nodiscard]] HRESULT begin(const clTextureKey& key);
    // Binds `savedTarget` again (target 0) or unbinds the extra target. When
    // `drawn` succeeded and so did that, the owner's entry adopts the fresh
    // target (its texture and surface are updated); otherwise the fresh
    // target is given back and the owner keeps its values. Returns `drawn`
    // when it failed, else the failure of binding or of the adoption, else S_OK.
    [[nodiscard]] HRESULT end(HRESULT drawn);
    // Gives the fresh target back unused.
    void abandon();
    // begin, pass `pass` of `technique` over `geometry`, end.
    [[nodiscard]] HRESULT write(const clTextureKey& key, ID3DXEffect* effect, D3DXHANDLE technique, UINT pass,
                  const clGeometry& geometry);
};

// The protocol for a pass with two outputs: `first` takes colour output 0
// and `second` output 1, both fresh targets of `key`. When the pass fails
// both owners keep their values.
[[nodiscard]] HRESULT clWriteTwoTargets(clWriteTarget first, clWriteTarget second, const clTextureKey& key,
                          ID3DXEffect* effect, D3DXHANDLE technique, UINT pass,
                          const clGeometry& geometry);

}  // namespace ondivex
