/*
 * Builds 4 x 4 matrices for row vectors, multiplied as v · M, with translation in the last row and
 * a left-handed view space. Apart from the identity, results are worked out in double precision
 * and rounded to float once, when setRows stores them.
 */
#include "platform/d3dx9/d3dx9math.h"

#include <cmath>

namespace ondivex {

namespace {

struct Vector3 {
    double x, y, z;
};

Vector3 toVector(const D3DXVECTOR3& v) { return {v.x, v.y, v.z}; }
Vector3 minus(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 normalised(Vector3 v) {
    const double length = std::sqrt(dot(v, v));
    // A zero vector stays zero instead of dividing by zero, so a view whose eye equals its target
    // gets zero axes, not NaNs.
    if (length == 0.0) return {0.0, 0.0, 0.0};
    return {v.x / length, v.y / length, v.z / length};
}

void setRows(D3DXMATRIX* out, const double rows[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out->m[r][c] = (float)rows[r][c];
}

}  // namespace

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out->m[r][c] = r == c ? 1.0f : 0.0f;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // The product is completed here before `out` is written, so `out` may be the same matrix as
    // `a` or `b`.
    double product[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += (double)a->m[r][k] * b->m[k][c];
            product[r][c] = sum;
        }
    setRows(out, product);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    const Vector3 position = toVector(*eye);
    const Vector3 forward = normalised(minus(toVector(*at), position));
    // The order of the operands sets the handedness: up (0,1,0) and forward (0,0,1) give right
    // (1,0,0). An up vector parallel to forward gives zero.
    const Vector3 right = normalised(cross(toVector(*up), forward));
    const Vector3 upward = cross(forward, right);
    // The axes are the columns: v · M gives the point's coordinates along them.
    const double rows[4][4] = {
        {right.x, upward.x, forward.x, 0.0},
        {right.y, upward.y, forward.y, 0.0},
        {right.z, upward.z, forward.z, 0.0},
        {-dot(right, position), -dot(upward, position), -dot(forward, position), 1.0},
    };
    setRows(out, rows);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zn, float zf) {
    // Depth zn maps to 0 and zf to 1: with 1 and 5, z = 5 gives 5/4 - 1/4 = 1. Width, height and
    // zf - zn must not be zero, as each is a divisor.
    const double depth = (double)zf - zn;
    const double rows[4][4] = {
        {2.0 / width, 0.0, 0.0, 0.0},
        {0.0, 2.0 / height, 0.0, 0.0},
        {0.0, 0.0, 1.0 / depth, 0.0},
        {0.0, 0.0, -zn / depth, 1.0},
    };
    setRows(out, rows);
    return out;
}

}  // namespace ondivex
