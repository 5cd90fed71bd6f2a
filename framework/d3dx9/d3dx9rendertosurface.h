// Rendering a scene into a surface with its own depth-stencil buffer.
//
// BeginScene makes the surface render target 0 and the object's own depth
// buffer (when it was asked for) the depth-stencil surface, sets the viewport
// and begins the device's scene; EndScene ends the scene and puts back the
// render target, depth-stencil surface and viewport that were set before.
// The depth buffer lives in the default pool: OnLostDevice releases it and
// OnResetDevice makes it again. Mip filters are not used (surfaces have one
// level).
#pragma once

#include "framework/library_names.h"
#include "platform/d3d9/d3d9device.h"

struct D3DXRTS_DESC {
    UINT Width;
    UINT Height;
    D3DFORMAT Format;
    BOOL DepthStencil;
    D3DFORMAT DepthStencilFormat;
};

class ID3DXRenderToSurface : public D3DObject {
public:
    // The surface must be a render target of the object's size and format.
    // viewport null covers the whole surface. Fails, leaving everything as it
    // was, when a scene is open on the device or this object.
    HRESULT BeginScene(IDirect3DSurface9* surface, const D3DVIEWPORT9* viewport);
    HRESULT EndScene(DWORD mipFilter);
    HRESULT GetDesc(D3DXRTS_DESC* desc);
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

private:
    ID3DXRenderToSurface(IDirect3DDevice9* device, const D3DXRTS_DESC& desc);
    ~ID3DXRenderToSurface() override;
    void restoreTargets();

    D3DXRTS_DESC desc_;
    IDirect3DSurface9* depth_ = nullptr;
    IDirect3DSurface9* savedTarget_ = nullptr;
    IDirect3DSurface9* savedDepth_ = nullptr;
    D3DVIEWPORT9 savedViewport_{};
    bool inScene_ = false;

    friend HRESULT D3DXCreateRenderToSurface(IDirect3DDevice9*, UINT, UINT, D3DFORMAT, BOOL,
                                             D3DFORMAT, ID3DXRenderToSurface**);
};

// depthStencil TRUE gives the object a depth buffer of depthFormat (D3DFMT_D24S8).
HRESULT D3DXCreateRenderToSurface(IDirect3DDevice9* device, UINT width, UINT height,
                                  D3DFORMAT format, BOOL depthStencil, D3DFORMAT depthFormat,
                                  ID3DXRenderToSurface** renderToSurface);
