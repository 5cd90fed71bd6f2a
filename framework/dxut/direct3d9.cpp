/*
 * Answers questions about the adapter from fixed rules and one stored number, the largest texture
 * size. noteDriverLimits must supply that number before GetDeviceCaps can succeed, while
 * CheckDeviceFormat does not use it. A wrong adapter or device type is an invalid call; a proper
 * question with a negative answer gives D3DERR_NOTAVAILABLE.
 */
#include "framework/dxut/direct3d9.h"

#include "framework/library_names.h"
#include "platform/d3d9/d3d9device.h"

namespace {

bool validDeviceType(D3DDEVTYPE type) { return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF; }

bool isColourFormat(D3DFORMAT format) {
    return format == D3DFMT_R32F || format == D3DFMT_A32B32G32R32F ||
           format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

}  // namespace

HRESULT IDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) const {
    if (!caps || adapter != 0 || !validDeviceType(type)) return D3DERR_INVALIDCALL;
    // Zero means noteDriverLimits has not yet supplied a size.
    if (maxTextureSize_ == 0) return D3DERR_NOTAVAILABLE;
    IDirect3DDevice9::describeCaps(type, maxTextureSize_, caps);
    return S_OK;
}

HRESULT IDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      DWORD usage, D3DRESOURCETYPE resourceType,
                                      D3DFORMAT format) const {
    if (adapter != 0 || !validDeviceType(type)) return D3DERR_INVALIDCALL;
    if (adapterFormat != D3DFMT_X8R8G8B8 && adapterFormat != D3DFMT_A8R8G8B8)
        return D3DERR_NOTAVAILABLE;
    const DWORD known = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC;
    // One usage flag outside the three known ones is enough to refuse the whole request.
    if (usage & ~known) return D3DERR_NOTAVAILABLE;
    switch (resourceType) {
        case D3DRTYPE_TEXTURE:
            return isColourFormat(format) && !(usage & D3DUSAGE_DEPTHSTENCIL) ? S_OK
                                                                               : D3DERR_NOTAVAILABLE;
        case D3DRTYPE_CUBETEXTURE:
            // Unlike plain textures, cube textures are refused as render targets.
            return isColourFormat(format) && !(usage & (D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_RENDERTARGET))
                       ? S_OK
                       : D3DERR_NOTAVAILABLE;
        case D3DRTYPE_SURFACE:
            // D24S8 is accepted only as a surface, with or without the depth-stencil flag; colour
            // formats refuse that flag.
            if (format == D3DFMT_D24S8) return usage & D3DUSAGE_RENDERTARGET ? D3DERR_NOTAVAILABLE : S_OK;
            return isColourFormat(format) && !(usage & D3DUSAGE_DEPTHSTENCIL) ? S_OK
                                                                               : D3DERR_NOTAVAILABLE;
        default:
            return D3DERR_NOTAVAILABLE;
    }
}
