// A texture that shows one image file.
#pragma once

#include "framework/library_names.h"
#include "platform/d3d9/d3d9device.h"

// Longest image path, in characters, that loadImageTexture builds.
constexpr size_t maxImagePath = 1999;

// Creates a width × height default-pool texture of the given format in
// *texture and puts the image folder + "/" + fileName into it, scaled to its
// size (opaque black becomes transparent black). The image is looked for in
// the media folders (findMediaPath). A missing image shows the "Critical
// Error: File '<folder>/<fileName>' not found." box naming that path and
// gives E_FAIL; other failures return the failing call's result. Everything
// made on the way is released; *texture, once created, is the caller's to
// release even when the result is a failure.
HRESULT loadImageTexture(const wchar_t* folder, IDirect3DTexture9** texture, D3DFORMAT format,
                         IDirect3DDevice9* device, UINT width, UINT height, const wchar_t* fileName);
