// A cube texture whose six faces show one image file.
#pragma once

#include "platform/d3d9/d3d9device.h"

// Longest image path, in characters, that loadCubeFaces builds.
constexpr size_t maxCubeImagePath = 1999;

// Creates an edge × edge default-pool cube texture of the given format in
// *cube and puts the image folder + "/" + fileName, scaled to the edge, on all
// six faces (opaque black becomes transparent black). The image is looked for
// in the media folders (findMediaPath). A missing image shows the
// "Critical Error: File '<folder>/<fileName>' not found." box naming that path and
// gives E_FAIL; other failures return the failing call's result. Everything
// made on the way is released; *cube, once created, is the caller's to
// release even when the result is a failure.
HRESULT loadCubeFaces(const wchar_t* folder, IDirect3DCubeTexture9** cube, D3DFORMAT format,
                      IDirect3DDevice9* device, UINT edge, const wchar_t* fileName);
