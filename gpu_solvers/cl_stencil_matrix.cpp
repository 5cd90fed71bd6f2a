#include "cl_stencil_matrix.h"

#include <vector>

// The coupling e = (t·v)² / (2·sx·sy), worked out in double and narrowed at the end. A step of
// 0.5, a velocity of 2 and spacings of 1 give 0.25·4 / 2 = 0.5. Neither spacing may be 0.
float crankNicolsonCoupling(float timeStep, float velocity, float spacingX, float spacingY) {
    double t = timeStep, v = velocity;
    return (float)(t * t * v * v / (2.0 * (double)spacingX * (double)spacingY));
}

clStencilMatrix::clStencilMatrix(IDirect3DDevice9* device, int w, int h, float step, float v,
                                 float sx, float sy)
    : clDiagMatrix(w, h), timeStep(step), velocity(v), spacingX(sx), spacingY(sy) {
    clDevice = device;
    int d = w * h;
    const int stored[5] = {d - w, d - 1, d, d + 1, d + w};
    if (SUCCEEDED(setDiagonals(stored, 5))) fillCoefficients();
}

HRESULT clStencilMatrix::fillCoefficients() {
    if (!diagonals) return D3DERR_INVALIDCALL;
    const float e = crankNicolsonCoupling(timeStep, velocity, spacingX, spacingY);
    const float off = -e, main = e * 4.0f + 1.0f;
    const int w = width, h = height, d = w * h;
    // Whether row i couples to its neighbour on each diagonal, in the order
    // -W, -1, 0, +1, +W; heights outside the grid count as zero, so the main
    // diagonal (null) is the same on every cell.
    struct Diagonal {
        bool (*coupled)(int i, int w, int h);
    } table[5] = {
        {[](int i, int w, int) { return i >= w; }},
        {[](int i, int w, int) { return i % w != 0; }},
        {nullptr},
        {[](int i, int w, int) { return (i + 1) % w != 0; }},
        {[](int i, int w, int h) { return i < (h - 1) * w; }},
    };
    std::vector<float> values((size_t)d);
    HRESULT first = S_OK;
    // Diagonal k is filled by its index: on a one-column grid the stored
    // offsets of the -W and -1 diagonals coincide, so a look-up by offset
    // would fill one of them twice and leave the other unset.
    for (int k = 0; k < 5; ++k) {
        const Diagonal& diagonal = table[k];
        for (int i = 0; i < d; ++i)
            values[i] = diagonal.coupled ? (diagonal.coupled(i, w, h) ? off : 0.0f) : main;
        HRESULT hr = diagonals[k].setData(values.data());
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    return first;
}

// Step and spacings stay as constructed. The new velocity is kept even when the refill fails.
HRESULT clStencilMatrix::setVelocity(float v) {
    velocity = v;
    return fillCoefficients();
}
