// A colour as four floats, red, green, blue and alpha, each 0 to 1.
//
// Converts to and from the 32-bit D3DCOLOR (alpha in the top byte, then red,
// green, blue); components outside 0..1 are clamped on the way to D3DCOLOR.
#pragma once

#include "framework/library_names.h"
#include "platform/d3d9/d3d9types.h"

struct D3DXCOLOR {
    float r = 0, g = 0, b = 0, a = 0;

    D3DXCOLOR() = default;
    D3DXCOLOR(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    explicit D3DXCOLOR(D3DCOLOR argb)
        : r(((argb >> 16) & 0xff) / 255.0f),
          g(((argb >> 8) & 0xff) / 255.0f),
          b((argb & 0xff) / 255.0f),
          a(((argb >> 24) & 0xff) / 255.0f) {}

    operator D3DCOLOR() const {
        return D3DCOLOR_ARGB(toByte(a), toByte(r), toByte(g), toByte(b));
    }

private:
    static DWORD toByte(float v) {
        if (!(v > 0.0f)) return 0;  // also NaN
        if (v >= 1.0f) return 255;
        return (DWORD)(v * 255.0f + 0.5f);
    }
};
