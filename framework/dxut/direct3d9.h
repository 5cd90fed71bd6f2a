// The object that describes what devices the framework can make: the one
// adapter, the HAL and REF device types with their capabilities, and the
// formats they offer. DXUTGetD3DObject returns the framework's; it lives as
// long as the process and is not released by the program.
//
// Every device type offers, as textures and render targets, D3DFMT_R32F,
// D3DFMT_A32B32G32R32F, D3DFMT_A8R8G8B8 and D3DFMT_X8R8G8B8 (OpenGL 3.3 core
// guarantees them), the same four as cube textures, and D3DFMT_D24S8 as a
// depth-stencil surface.
#pragma once

#include "framework/library_names.h"
#include "platform/d3d9/d3d9types.h"

class IDirect3D9 {
public:
    UINT GetAdapterCount() const { return 1; }
    // Fails with D3DERR_INVALIDCALL for another adapter or device type, and
    // D3DERR_NOTAVAILABLE before the framework has seen the driver (the first
    // window context it makes).
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) const;
    // S_OK when `format` can serve as `resourceType` with `usage`;
    // D3DERR_NOTAVAILABLE when not; D3DERR_INVALIDCALL for bad arguments.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) const;
    // The object belongs to the framework: references change nothing.
    ULONG AddRef() { return 1; }
    ULONG Release() { return 1; }

    // Framework-internal: the largest texture edge the driver takes, read
    // from the first GL context the framework makes.
    void noteDriverLimits(UINT maxTextureSize) { maxTextureSize_ = maxTextureSize; }

private:
    UINT maxTextureSize_ = 0;
};
