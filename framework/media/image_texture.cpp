/*
 * Makes a texture, then finds the image file and loads it into the texture's only level. The
 * texture comes first, so the later failures (a path too long, a missing file, an image that does
 * not load) leave it in *texture.
 */
#include "framework/media/image_texture.h"

#include <string>

#include "framework/media/media_messages.h"
#include "framework/library_names.h"
#include "platform/d3dx9/d3dx9image.h"
#include "framework/win32/messagebox.h"

HRESULT loadImageTexture(const wchar_t* folder, IDirect3DTexture9** texture, D3DFORMAT format,
                         IDirect3DDevice9* device, UINT width, UINT height, const wchar_t* fileName) {
    if (!texture || !device || !fileName) return D3DERR_INVALIDCALL;
    HRESULT hr = device->CreateTexture(width, height, 1, 0, format, D3DPOOL_DEFAULT, texture, nullptr);
    if (FAILED(hr)) return hr;

    const std::wstring path = std::wstring(folder ? folder : L"") + L"/" + fileName;
    // 1999 characters still pass, 2000 do not; the count covers folder, slash and name, before the
    // media folders are searched.
    if (path.size() > maxImagePath) {
        MessageBoxW(nullptr, (L"Critical Error: File path '" + path + L"' is too long.").c_str(),
                    L"Critical Error", MB_ICONERROR);
        return E_FAIL;
    }
    const std::wstring found = findMediaPath(path);
    if (FAILED(checkFileExists(found.empty() ? path.c_str() : found.c_str(), path.c_str())))
        return E_FAIL;
    // A default-pool surface takes the image through a staging texture of its own.
    IDirect3DSurface9* surface = nullptr;
    hr = (*texture)->GetSurfaceLevel(0, &surface);
    if (FAILED(hr)) return hr;
    hr = D3DXLoadSurfaceFromFileW(surface, nullptr, nullptr, found.c_str(), nullptr, D3DX_DEFAULT,
                                  0xFF000000, nullptr);
    // GetSurfaceLevel added a reference, given back whether or not the load succeeded; the texture
    // keeps its own surface alive.
    surface->Release();
    return hr;
}
