/*
 * Fills a default-pool cube texture from one image by way of a copy in system memory.
 * loadCubeFaces creates the cube, finds the file and has D3DX decode and scale it into a staging
 * surface; copyToAllFaces then uploads that surface to one face after another. The image is thus
 * decoded once for six uploads, and the StagingImage gives up its objects on whichever return is
 * taken.
 */
#include "media/cube_faces.h"

#include <string>

#include "media/media_messages.h"
#include "platform/d3dx9/d3dx9image.h"
#include "platform/win32/messagebox.h"

namespace {

// The staging texture and its surface, released however loading ends.
struct StagingImage {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    ~StagingImage() {
        if (surface) surface->Release();
        if (texture) texture->Release();
    }
};

HRESULT copyToAllFaces(IDirect3DDevice9* device, IDirect3DSurface9* image,
                       IDirect3DCubeTexture9* cube) {
    for (UINT face = D3DCUBEMAP_FACE_POSITIVE_X; face <= D3DCUBEMAP_FACE_NEGATIVE_Z; ++face) {
        IDirect3DSurface9* faceSurface = nullptr;
        HRESULT hr = cube->GetCubeMapSurface((D3DCUBEMAP_FACES)face, 0, &faceSurface);
        if (FAILED(hr)) return hr;
        hr = device->UpdateSurface(image, nullptr, faceSurface, nullptr);
        // Released before the upload's result is tested, so that a failed copy leaves no reference
        // to the face behind.
        faceSurface->Release();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

HRESULT loadCubeFaces(const wchar_t* folder, IDirect3DCubeTexture9** cube, D3DFORMAT format,
                      IDirect3DDevice9* device, UINT edge, const wchar_t* fileName) {
    if (!cube || !device || !fileName) return D3DERR_INVALIDCALL;
    HRESULT hr = device->CreateCubeTexture(edge, 1, 0, format, D3DPOOL_DEFAULT, cube, nullptr);
    if (FAILED(hr)) return hr;

    const std::wstring path = std::wstring(folder ? folder : L"") + L"/" + fileName;
    if (path.size() > maxCubeImagePath) {
        MessageBoxW(nullptr, (L"Critical Error: File path '" + path + L"' is too long.").c_str(),
                    L"Critical Error", MB_ICONERROR);
        return E_FAIL;
    }

    StagingImage staging;
    // UpdateSurface takes its source from system memory and wants equal formats on both sides,
    // hence the pool and the shared format. With the same edge as the cube, the whole surface fits
    // a face without a rectangle.
    hr = device->CreateTexture(edge, edge, 1, 0, format, D3DPOOL_SYSTEMMEM, &staging.texture,
                               nullptr);
    if (SUCCEEDED(hr)) hr = staging.texture->GetSurfaceLevel(0, &staging.surface);
    if (FAILED(hr)) return hr;

    const std::wstring found = findMediaPath(path);
    if (FAILED(checkFileExists(found.empty() ? path.c_str() : found.c_str(), path.c_str())))
        return E_FAIL;
    hr = D3DXLoadSurfaceFromFileW(staging.surface, nullptr, nullptr, found.c_str(), nullptr,
                                  D3DX_DEFAULT, 0xFF000000, nullptr);
    if (FAILED(hr)) return hr;
    return copyToAllFaces(device, staging.surface, *cube);
}
