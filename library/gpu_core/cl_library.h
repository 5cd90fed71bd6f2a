// The library's device-wide state and the screen-quad pass.
//
// `clInitDevice` starts the library on a (re)created device: the screen quad
// and the texture pool. `clReleaseDevice` shuts it down on device loss, after
// every GPU object has been deleted; if some still hold pool entries it says
// how many on standard error, and those objects, deleted later, give nothing
// back. `clDrawQuadPass` runs one pass of an effect's current technique over
// a quad that covers the whole render target (cl_pass.h runs every pass).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "cl_pass.h"
#include "cl_shared_effect.h"
#include "cl_texture_pool.h"

// One vertex of the screen quad: position and one texture coordinate
// (vertex format D3DFVF_XYZ | D3DFVF_TEX1, 20 bytes).
struct clQuadVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(clQuadVertex) == 20, "the quad's vertex format is 20 bytes");

constexpr DWORD clQuadFvf = D3DFVF_XYZ | D3DFVF_TEX1;

// The screen quad as a triangle strip: top-left, top-right, bottom-left,
// bottom-right; texture coordinates 0 to 1 with (0, 0) at the top-left.
extern const clQuadVertex clScreenQuad[4];

extern IDirect3DDevice9* clDevice;           // not owned
extern IDirect3DVertexBuffer9* clQuadBuffer; // null while the library is down
extern clTexturePool* clPool;                // null while the library is down
extern UINT clPassCount;                     // receives the pass count of Begin
// The device draws into two render targets at once (read by clInitDevice).
extern bool clDrawsTwoTargets;

HRESULT clInitDevice(IDirect3DDevice9* device);
void clReleaseDevice();
// The pool with this serial while it exists, else null: an object gives its
// entry back only to the pool it took it from.
clTexturePool* clPoolWithSerial(uint64_t serial);
// The screen quad from clQuadBuffer, as a pass draws it.
clGeometry clQuadGeometry();
HRESULT clDrawQuad();
// Pass `pass` of the effect's current technique over the screen quad, checked
// as clRunPass checks it.
HRESULT clDrawQuadPass(ID3DXEffect* effect, UINT pass);
