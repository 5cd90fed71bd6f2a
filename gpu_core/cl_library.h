// The library's device-wide state and the screen-quad pass.
//
// `clInitDevice` starts the library on a (re)created device: the screen quad
// and the texture pool. `clReleaseDevice` shuts it down on device loss, after
// every GPU object has been deleted; if some still hold pool entries it says
// how many on standard error, and those objects, deleted later, give nothing
// back. `clDrawQuadPass` runs one pass of an effect's current technique over
// a quad that covers the whole render target.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "cl_texture_pool.h"
#include "platform/d3dx9/effect.h"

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

// Loads one of the library's effects from shader/ with the standard macros.
// The library cannot work without it: when it cannot be loaded the process
// ends with exit code -1, after the loader's message.
ID3DXEffect* clLoadEffect(const wchar_t* fileName);

// Looks up effect handles by name, once.
struct clNamedHandle {
    D3DXHANDLE* handle;
    const char* name;
};
void clLookUpParameters(ID3DXEffect* effect, std::initializer_list<clNamedHandle> names);
void clLookUpTechniques(ID3DXEffect* effect, std::initializer_list<clNamedHandle> names);

HRESULT clInitDevice(IDirect3DDevice9* device);
void clReleaseDevice();
// The pool with this serial while it exists, else null: an object gives its
// entry back only to the pool it took it from.
clTexturePool* clPoolWithSerial(uint64_t serial);
HRESULT clDrawQuad();
HRESULT clDrawQuadPass(ID3DXEffect* effect, UINT pass);
