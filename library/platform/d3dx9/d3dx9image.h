// Loading an image file into a surface.
//
// D3DXLoadSurfaceFromFileW reads a PNG file, scales it to the destination
// surface (or rectangle), replaces the colour-key colour by transparent black
// and writes it in the surface's format. Row 0 of the image lands in row 0,
// the top, of the surface.
//
// Destinations: surfaces of system-memory textures are written directly;
// surfaces of default-pool textures and cube faces go through a system-memory
// staging texture and UpdateSurface. Formats: A8R8G8B8 and X8R8G8B8.
// Only PNG files are read; the palette and image-information arguments are
// not used. Every failure writes one line naming the file and the reason to
// standard error.
#pragma once

#include "platform/d3d9/d3d9resources.h"

namespace ondivex {

constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFFu;
// Filters (low byte of the filter argument). D3DX_DEFAULT averages the
// covered area when shrinking and interpolates bilinearly when enlarging, as
// do TRIANGLE and BOX; NONE and POINT take the nearest pixel.
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;

constexpr HRESULT D3DXERR_INVALIDDATA = (HRESULT)0x88760B59u;

// colorKey is compared with each source pixel as ARGB; 0 disables it, and
// 0xFF000000 turns opaque black into transparent black. Returns S_OK,
// D3DERR_NOTFOUND (file missing or unreadable), D3DXERR_INVALIDDATA (not a
// PNG, damaged, truncated) or D3DERR_INVALIDCALL (bad arguments, empty or
// out-of-range rectangles, unsupported destination).
HRESULT D3DXLoadSurfaceFromFileW(IDirect3DSurface9* destination, const void* palette,
                                 const RECT* destinationRect, const wchar_t* path,
                                 const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                                 void* info);

}  // namespace ondivex
