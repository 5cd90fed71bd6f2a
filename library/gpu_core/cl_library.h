// The library's default context and the screen-quad pass.
//
// `clInitDevice` makes the default context (cl_context.h) for a (re)created
// device: the screen quad, the texture pool and the rest of what the
// library keeps for it. A second call while it lives fails with
// clErrorStarted and changes nothing. `clReleaseDevice` ends it on device
// loss, after every GPU object made on it has been deleted; if some still
// hold pool entries it says how many on standard error, and those objects,
// deleted later, give nothing back. Constructors and functions that take a
// device instead of a context use the default context. `clDrawQuadPass`
// runs one pass of an effect's current technique over a quad that covers
// the whole render target (cl_pass.h runs every pass).
#pragma once

#include "cl_context.h"
#include "cl_pass.h"
#include "cl_shared_effect.h"
#include "cl_texture_pool.h"

namespace ondivex {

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

// The default context's device and pool while it lives, else null: thin
// views of clDefaultContext() for the callers of the single-device API.
extern IDirect3DDevice9* clDevice;  // the context holds a reference
extern clTexturePool* clPool;

[[nodiscard]] HRESULT clInitDevice(IDirect3DDevice9* device);
// Refused (a line on standard error) on a thread other than clInitDevice's.
void clReleaseDevice();
// The default context, null while the library is down.
clContext* clDefaultContext();
// The default context when it was made for `device`, else null: the
// context of the constructors that take a device.
clContext* clContextOf(IDirect3DDevice9* device);

// The default context's screen quad, as a pass draws it.
clGeometry clQuadGeometry();
[[nodiscard]] HRESULT clDrawQuad();
// Pass `pass` of the effect's current technique over the default context's
// screen quad, checked as clRunPass checks it.
[[nodiscard]] HRESULT clDrawQuadPass(ID3DXEffect* effect, UINT pass);

}  // namespace ondivex

// The names the library has always had in the global namespace.
using ondivex::clQuadVertex;
using ondivex::clScreenQuad;
using ondivex::clDevice;
using ondivex::clPool;
using ondivex::clInitDevice;
using ondivex::clReleaseDevice;
using ondivex::clDrawQuad;
using ondivex::clDrawQuadPass;
