/*
 * Redirects a device's rendering into a caller's surface for the length of one scene, then puts
 * the earlier targets back. BeginScene stores the current render target, depth surface and
 * viewport in the saved fields, and restoreTargets returns them, either from EndScene or when
 * BeginScene fails halfway. inScene_ pairs the two calls, so scenes on one object cannot nest.
 */
#include "framework/d3dx9/d3dx9rendertosurface.h"

HRESULT D3DXCreateRenderToSurface(IDirect3DDevice9* device, UINT width, UINT height,
                                  D3DFORMAT format, BOOL depthStencil, D3DFORMAT depthFormat,
                                  ID3DXRenderToSurface** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!device || width == 0 || height == 0 || formatTexelBytes(format) == 0 ||
        (depthStencil && depthFormat != D3DFMT_D24S8))
        return D3DERR_INVALIDCALL;
    auto* created = new ID3DXRenderToSurface(
        device, {width, height, format, depthStencil ? TRUE : FALSE, depthFormat});
    HRESULT hr = created->OnResetDevice();
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    *out = created;
    return S_OK;
}

ID3DXRenderToSurface::ID3DXRenderToSurface(IDirect3DDevice9* device, const D3DXRTS_DESC& desc)
    : D3DObject(device), desc_(desc) {}

ID3DXRenderToSurface::~ID3DXRenderToSurface() { OnLostDevice(); }

HRESULT ID3DXRenderToSurface::OnLostDevice() {
    // An open scene is ended first, so the depth buffer is unbound and the saved surfaces are
    // released before depth_ goes.
    if (inScene_) EndScene(0);
    if (depth_) depth_->Release(), depth_ = nullptr;
    return S_OK;
}

HRESULT ID3DXRenderToSurface::OnResetDevice() {
    if (!desc_.DepthStencil || depth_) return S_OK;
    return device()->CreateDepthStencilSurface(desc_.Width, desc_.Height, desc_.DepthStencilFormat,
                                               0, 0, FALSE, &depth_, nullptr);
}

HRESULT ID3DXRenderToSurface::GetDesc(D3DXRTS_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
}

HRESULT ID3DXRenderToSurface::BeginScene(IDirect3DSurface9* surface,
                                         const D3DVIEWPORT9* viewport) {
    // The last condition refuses a scene between OnLostDevice and OnResetDevice, when the
    // requested depth buffer is gone.
    if (!surface || inScene_ || !surface->isRenderTarget() || surface->width() != desc_.Width ||
        surface->height() != desc_.Height || surface->format() != desc_.Format ||
        (desc_.DepthStencil && !depth_))
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9* d = device();
    // The getters add references to the surfaces they return; restoreTargets releases them.
    d->GetRenderTarget(0, &savedTarget_);
    if (FAILED(d->GetDepthStencilSurface(&savedDepth_))) savedDepth_ = nullptr;
    d->GetViewport(&savedViewport_);
    HRESULT hr = d->SetRenderTarget(0, surface);
    // When no depth buffer was asked for, depth_ is null and this unbinds the caller's.
    if (SUCCEEDED(hr)) hr = d->SetDepthStencilSurface(depth_);
    // Has to follow SetRenderTarget, which resets the viewport to the whole surface; that is also
    // what a null viewport relies on.
    if (SUCCEEDED(hr) && viewport) hr = d->SetViewport(viewport);
    if (SUCCEEDED(hr)) hr = d->BeginScene();
    if (FAILED(hr)) {
        restoreTargets();
        return hr;
    }
    inScene_ = true;
    return S_OK;
}

HRESULT ID3DXRenderToSurface::EndScene(DWORD) {
    if (!inScene_) return D3DERR_INVALIDCALL;
    // Cleared before the device is asked, so the targets are restored once even if its EndScene
    // fails.
    inScene_ = false;
    HRESULT hr = device()->EndScene();
    restoreTargets();
    return hr;
}

void ID3DXRenderToSurface::restoreTargets() {
    IDirect3DDevice9* d = device();
    if (savedTarget_) d->SetRenderTarget(0, savedTarget_);
    d->SetDepthStencilSurface(savedDepth_);
    // Comes after SetRenderTarget, which would otherwise overwrite the restored viewport.
    d->SetViewport(&savedViewport_);
    if (savedTarget_) savedTarget_->Release(), savedTarget_ = nullptr;
    if (savedDepth_) savedDepth_->Release(), savedDepth_ = nullptr;
}
