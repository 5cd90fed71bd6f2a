/*
 * Loads a PNG file into a texture surface in a fixed order: check the destination, decode, crop to
 * the source rectangle, apply the colour key, scale to the target rectangle, write. By the time of
 * writing the image has exactly the target's size, and both ways of writing rely on that.
 * System-memory textures are locked and filled directly, while default-pool surfaces are filled
 * through a staging texture. Failures pass through reportFailure, which logs the file and the
 * reason and hands back the result code.
 */
#include "platform/d3dx9/d3dx9image.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/d3d9/d3d9device.h"
#include "platform/d3dx9/image_resample.h"
#include "platform/d3dx9/png_reader.h"
#include "platform/win32/text_encoding.h"

namespace ondivex {

namespace {

HRESULT reportFailure(const std::string& path, const std::string& reason, HRESULT result) {
    std::fprintf(stderr, "D3DXLoadSurfaceFromFileW: cannot load '%s': %s\n", path.c_str(),
                 reason.c_str());
    return result;
}

// Right and bottom are exclusive, so they may equal the width and height. An inverted rectangle
// can pass this test, which is why callers check isEmpty first.
bool isInside(const RECT& rect, UINT width, UINT height) {
    return rect.left >= 0 && rect.top >= 0 && rect.right <= (LONG)width &&
           rect.bottom <= (LONG)height;
}
bool isEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }
// Valid only once isEmpty has been ruled out: a negative difference would wrap to a huge unsigned
// width.
UINT rectWidth(const RECT& rect) { return (UINT)(rect.right - rect.left); }
UINT rectHeight(const RECT& rect) { return (UINT)(rect.bottom - rect.top); }

ResampleFilter resampleFilter(DWORD filter) {
    if (filter == D3DX_DEFAULT) return ResampleFilter::area;
    // Only the low byte picks the filter; the bits above it are dropped. TRIANGLE, BOX and unknown
    // values all end in the area filter.
    switch (filter & 0xFF) {
        case D3DX_FILTER_NONE:
        case D3DX_FILTER_POINT:
            return ResampleFilter::nearest;
        case D3DX_FILTER_LINEAR:
            return ResampleFilter::linear;
        default:
            return ResampleFilter::area;
    }
}

void applyColourKey(RgbaImage& image, D3DCOLOR colourKey) {
    if (colourKey == 0) return;
    // The key arrives as 0xAARRGGBB while the pixels are stored R, G, B, A. So 0xFF000000 becomes
    // {0, 0, 0, 255} and matches opaque black only: the comparison is exact and includes alpha.
    const uint8_t key[4] = {(uint8_t)(colourKey >> 16), (uint8_t)(colourKey >> 8),
                            (uint8_t)colourKey, (uint8_t)(colourKey >> 24)};
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        uint8_t* p = &image.pixels[i];
        if (p[0] == key[0] && p[1] == key[1] && p[2] == key[2] && p[3] == key[3])
            p[0] = p[1] = p[2] = p[3] = 0;
    }
}

// Writes `image` into a locked A8R8G8B8 / X8R8G8B8 area: bytes B, G, R, A.
void writeBgra(const RgbaImage& image, const D3DLOCKED_RECT& locked) {
    for (UINT y = 0; y < image.height; ++y) {
        // Rows are stepped by the lock's pitch, which may be larger than four bytes times the
        // width.
        auto* row = static_cast<BYTE*>(locked.pBits) + (size_t)y * locked.Pitch;
        for (UINT x = 0; x < image.width; ++x) {
            const uint8_t* in = image.pixel(x, y);
            BYTE* out = row + (size_t)x * 4;
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
        }
    }
}

// The loop that writes goes by the image's size, not the rectangle's, so the two must agree or it
// would write outside the locked area.
HRESULT writeSystemMemory(IDirect3DTexture9* texture, const RECT& rect, const RgbaImage& image) {
    D3DLOCKED_RECT locked;
    const HRESULT hr = texture->LockRect(0, &locked, &rect, 0);
    if (FAILED(hr)) return hr;
    writeBgra(image, locked);
    texture->UnlockRect(0);
    return S_OK;
}

// Default-pool destinations cannot be locked: the image goes into a staging
// texture of its own size, then to the surface at the rectangle's corner.
HRESULT writeThroughStaging(IDirect3DSurface9* destination, D3DFORMAT format, const RECT& rect,
                            const RgbaImage& image) {
    IDirect3DDevice9* device = destination->device();
    IDirect3DTexture9* staging = nullptr;
    // The staging texture takes the destination's format because UpdateSurface copies between
    // equal formats and converts nothing.
    HRESULT hr = device->CreateTexture(image.width, image.height, 1, 0, format, D3DPOOL_SYSTEMMEM,
                                       &staging, nullptr);
    if (FAILED(hr)) return hr;
    IDirect3DSurface9* stagingSurface = nullptr;
    const RECT whole = {0, 0, (LONG)image.width, (LONG)image.height};
    hr = writeSystemMemory(staging, whole, image);
    // Each step runs only if the one before succeeded, so hr keeps the first failure, and the
    // releases below run either way.
    if (SUCCEEDED(hr)) hr = staging->GetSurfaceLevel(0, &stagingSurface);
    if (SUCCEEDED(hr)) {
        const POINT corner = {rect.left, rect.top};
        // UpdateSurface cannot scale: the whole staging surface lands with its top left corner at
        // `corner`. The image must therefore have been resampled before.
        hr = device->UpdateSurface(stagingSurface, nullptr, destination, &corner);
    }
    if (stagingSurface) stagingSurface->Release();
    staging->Release();
    return hr;
}

}  // namespace

HRESULT D3DXLoadSurfaceFromFileW(IDirect3DSurface9* destination, const void* palette,
                                 const RECT* destinationRect, const wchar_t* path,
                                 const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                                 void* info) {
    const std::string file = utf8FromWide(path);
    if (!destination || !path)
        return reportFailure(file, "no destination surface or no path", D3DERR_INVALIDCALL);

    D3DSURFACE_DESC desc;
    // A surface without a container belongs to no texture. It is refused here because the
    // container is used below, for its type and as the texture to lock.
    if (FAILED(destination->GetDesc(&desc)) || !destination->container())
        return reportFailure(file, "the destination is not a texture surface", D3DERR_INVALIDCALL);
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8)
        return reportFailure(file, "the destination format is not A8R8G8B8 or X8R8G8B8",
                             D3DERR_INVALIDCALL);
    // The type test also makes the later cast of the container to IDirect3DTexture9 valid. A
    // system-memory cube face fails it and is then refused for its pool.
    const bool lockable =
        desc.Pool == D3DPOOL_SYSTEMMEM && destination->container()->GetType() == D3DRTYPE_TEXTURE;
    if (!lockable && desc.Pool != D3DPOOL_DEFAULT)
        return reportFailure(file, "the destination pool is not supported", D3DERR_INVALIDCALL);

    const RECT target =
        destinationRect ? *destinationRect : RECT{0, 0, (LONG)desc.Width, (LONG)desc.Height};
    if (isEmpty(target) || !isInside(target, desc.Width, desc.Height))
        return reportFailure(file, "the destination area is empty or outside the surface",
                             D3DERR_INVALIDCALL);

    // The image goes through a texture of its own size: a larger one than the
    // device can make is refused before it is decoded.
    D3DCAPS9 caps;
    // One limit serves both sides, so the smaller of the two maxima is taken. If the device's
    // limits cannot be read, the PNG reader's own limit applies.
    const uint32_t maxEdge =
        SUCCEEDED(destination->device()->GetDeviceCaps(&caps))
            ? (uint32_t)std::min(caps.MaxTextureWidth, caps.MaxTextureHeight)
            : maxPngEdge;
    RgbaImage image;
    std::string reason;
    switch (readPngFile(file, &image, &reason, maxEdge)) {
        case PngReadStatus::ok:
            break;
        case PngReadStatus::cannotOpen:
            return reportFailure(file, reason, D3DERR_NOTFOUND);
        case PngReadStatus::invalidData:
            return reportFailure(file, reason, D3DXERR_INVALIDDATA);
    }
    if (image.width == 0 || image.height == 0)
        return reportFailure(file, "the image is empty", D3DXERR_INVALIDDATA);

    // The source rectangle is in image pixels, so it can be checked only after decoding has given
    // the image's size.
    if (sourceRect) {
        if (isEmpty(*sourceRect) || !isInside(*sourceRect, image.width, image.height))
            return reportFailure(file, "the source area is empty or outside the image",
                                 D3DERR_INVALIDCALL);
        image = croppedImage(image, (uint32_t)sourceRect->left, (uint32_t)sourceRect->top,
                             rectWidth(*sourceRect), rectHeight(*sourceRect));
    }
    // The key has to be applied before scaling. Interpolation mixes the key colour with its
    // neighbours, and the exact comparison would then miss those pixels. Coming after the crop, it
    // visits only the pixels that are kept.
    applyColourKey(image, colorKey);
    // An image that already has the target's size skips the filter and keeps its pixels unchanged.
    if (image.width != rectWidth(target) || image.height != rectHeight(target))
        image =
            resampledImage(image, rectWidth(target), rectHeight(target), resampleFilter(filter));

    const HRESULT hr =
        lockable ? writeSystemMemory(static_cast<IDirect3DTexture9*>(destination->container()),
                                     target, image)
                 : writeThroughStaging(destination, desc.Format, target, image);
    if (FAILED(hr))
        return reportFailure(
            file, std::string("writing the surface failed (") + resultName(hr) + ")", hr);
    return S_OK;
}

}  // namespace ondivex
