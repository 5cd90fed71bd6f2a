// Vertex buffers made from data in memory.
#pragma once

#include "platform/d3d9/d3d9device.h"

namespace ondivex {

// Creates a write-only vertex buffer of `length` bytes with the given vertex
// format and pool and copies `length` bytes of `source` into it. Returns S_OK
// or the failing call's result; on failure *buffer is null and nothing is
// left allocated.
HRESULT createFilledVertexBuffer(IDirect3DDevice9* device, const void* source, UINT length,
                                 DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer);

}  // namespace ondivex
