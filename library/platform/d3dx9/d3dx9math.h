// Vector and matrix types of the effect and helper layer.
#pragma once

#include "platform/d3d9/d3d9types.h"

namespace ondivex {

// ---- types

struct D3DXVECTOR4 {
    float x, y, z, w;
};

// Row-major like D3DMATRIX: points are row vectors, v' = v · M.
struct D3DXMATRIX : D3DMATRIX {};

// ---- matrix functions
//
// Left-handed coordinates, row vectors (v' = v · M, so M = A · B applies A
// first), clip-space depth from 0 at the near plane to w at the far plane.
// Each function writes *out and returns out; out may alias an input.

struct D3DXVECTOR3 : D3DVECTOR {
    D3DXVECTOR3() : D3DVECTOR{0.0f, 0.0f, 0.0f} {}
    D3DXVECTOR3(float x, float y, float z) : D3DVECTOR{x, y, z} {}
};

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
// out = a · b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// View matrix of a camera at `eye` looking at `at`, with `up` giving the
// upward direction: `eye` goes to the origin and the view direction to +z.
// Degenerate input (eye == at, up parallel to the view) gives zero axes, not
// NaNs.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
// Orthographic projection of a width × height view volume centred on the z
// axis: x and y to -1..1, z from zn..zf to 0..1.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zn, float zf);

}  // namespace ondivex
