#include "cl_pass.h"

namespace ondivex {

HRESULT clDrawGeometry(IDirect3DDevice9* device, const clGeometry& g) {
    if (!device) return D3DERR_INVALIDCALL;
    if (!g.buffer) {
        HRESULT hr = device->SetFVF(g.fvf);
        if (SUCCEEDED(hr)) hr = device->DrawPrimitiveUP(g.type, g.primitives, g.vertices, g.stride);
        return hr;
    }
    HRESULT hr = device->SetStreamSource(0, g.buffer, 0, g.stride);
    if (SUCCEEDED(hr)) hr = device->SetFVF(g.fvf);
    if (SUCCEEDED(hr)) hr = device->DrawPrimitive(g.type, 0, g.primitives);
    return hr;
}

HRESULT clRunCurrentPass(ID3DXEffect* effect, UINT pass, const clGeometry& geometry) {
    if (!effect) return D3DERR_INVALIDCALL;
    UINT passes = 0;
    HRESULT hr = effect->Begin(&passes, 0);
    if (FAILED(hr)) return hr;
    hr = effect->BeginPass(pass);
    if (SUCCEEDED(hr)) {
        hr = clDrawGeometry(effect->device(), geometry);
        const HRESULT ended = effect->EndPass();
        if (SUCCEEDED(hr)) hr = ended;
    }
    // A Begin that succeeded is always closed, so the device state comes back.
    const HRESULT ended = effect->End();
    return SUCCEEDED(hr) ? ended : hr;
}

HRESULT clRunPass(ID3DXEffect* effect, D3DXHANDLE technique, UINT pass,
                  const clGeometry& geometry) {
    if (!effect || !technique) return D3DERR_INVALIDCALL;
    const HRESULT hr = effect->SetTechnique(technique);
    if (FAILED(hr)) return hr;
    return clRunCurrentPass(effect, pass, geometry);
}

// ============================================================ write protocol

HRESULT clWriteTarget::begin(const clTextureKey& key) {
    abandon();
    index = pool.get(key, &texture, &surface);
    HRESULT hr = S_OK;
    if (index < 0 || !surface) {
        hr = pool.lastFailure();
        if (SUCCEEDED(hr)) hr = D3DERR_INVALIDCALL;
    } else {
        hr = pool.device->SetRenderTarget(targetIndex, surface);
    }
    if (FAILED(hr)) abandon();
    return hr;
}

void clWriteTarget::abandon() {
    if (index >= 0) pool.release(index);
    index = -1;
    texture = nullptr;
    surface = nullptr;
}

HRESULT clWriteTarget::end(HRESULT drawn) {
    if (index < 0) return FAILED(drawn) ? drawn : D3DERR_INVALIDCALL;
    const HRESULT restored =
        pool.device->SetRenderTarget(targetIndex, targetIndex == 0 ? savedTarget : nullptr);
    const HRESULT hr = FAILED(drawn) ? drawn : restored;
    // The owner's entry takes the fresh texture; the scratch entry, free
    // again, keeps the old one (a shared entry keeps it for its other owners,
    // and the owner keeps the scratch entry).
    if (SUCCEEDED(hr) && pool.adoptInto(ownerIndex, index) >= 0) {
        ownerTexture = texture;
        ownerSurface = surface;
        index = -1;
        texture = nullptr;
        surface = nullptr;
        return S_OK;
    }
    abandon();
    return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
}

HRESULT clWriteTarget::write(const clTextureKey& key, ID3DXEffect* effect, D3DXHANDLE technique,
                             UINT pass, const clGeometry& geometry) {
    const HRESULT hr = begin(key);
    if (FAILED(hr)) return hr;
    return end(clRunPass(effect, technique, pass, geometry));
}

HRESULT clWriteTwoTargets(clWriteTarget first, clWriteTarget second, const clTextureKey& key,
                          ID3DXEffect* effect, D3DXHANDLE technique, UINT pass,
                          const clGeometry& geometry) {
    first.targetIndex = 0;
    second.targetIndex = 1;
    HRESULT hr = first.begin(key);
    if (FAILED(hr)) return hr;
    hr = second.begin(key);
    if (FAILED(hr)) return first.end(hr);
    // The extra target is unbound before anything else is drawn: a later
    // pass with one output would leave undefined values in it.
    hr = second.end(clRunPass(effect, technique, pass, geometry));
    return first.end(hr);
}

}  // namespace ondivex
