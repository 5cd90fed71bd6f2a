/*
 * Holds the global device, quad buffer and texture pool that GPU objects draw with and take
 * storage from. clInitDevice fills these globals and has to run before anything here draws or
 * loads an effect. clReleaseDevice takes them down again, after which clPoolWithSerial answers
 * null for the old pool's serial. clDrawQuadPass wraps clDrawQuad in the calls that open and close
 * an effect pass.
 */
#include "cl_library.h"

#include <cstdio>
#include <cstdlib>

#include "media/effect_loading.h"
#include "media/vertex_buffers.h"

const clQuadVertex clScreenQuad[4] = {
    {-1, 1, 0, 0, 0},
    {1, 1, 0, 1, 0},
    {-1, -1, 0, 0, 1},
    {1, -1, 0, 1, 1},
};

IDirect3DDevice9* clDevice = nullptr;
IDirect3DVertexBuffer9* clQuadBuffer = nullptr;
clTexturePool* clPool = nullptr;
UINT clPassCount = 0;

HRESULT clInitDevice(IDirect3DDevice9* device) {
    clDevice = device;
    // The buffer and the pool are made just when absent, so clReleaseDevice has to run before a
    // different device is passed in; otherwise both would still belong to the old one.
    if (!clQuadBuffer) {
        HRESULT hr = createFilledVertexBuffer(device, clScreenQuad, sizeof clScreenQuad, clQuadFvf,
                                              D3DPOOL_DEFAULT, &clQuadBuffer);
        if (FAILED(hr)) return hr;
    }
    if (!clPool) clPool = new clTexturePool(device);
    return S_OK;
}

void clReleaseDevice() {
    if (clQuadBuffer) {
        clQuadBuffer->Release();
        clQuadBuffer = nullptr;
    }
    if (clPool && clPool->entriesInUse() > 0)
        std::fprintf(stderr,
                     "clReleaseDevice: %d pool textures were still in use; the objects that hold "
                     "them must be deleted first\n",
                     clPool->entriesInUse());
    delete clPool;
    clPool = nullptr;
}

// Compares serials, not addresses, since a pool made after a device loss may sit at the address of
// the deleted one.
clTexturePool* clPoolWithSerial(uint64_t serial) {
    return clPool && clPool->serial() == serial ? clPool : nullptr;
}

HRESULT clDrawQuad() {
    // Stream and format are bound every time: draws from user memory and the
    // scene's own quads change them in between.
    HRESULT hr = clDevice->SetStreamSource(0, clQuadBuffer, 0, sizeof(clQuadVertex));
    if (SUCCEEDED(hr)) hr = clDevice->SetFVF(clQuadFvf);
    if (SUCCEEDED(hr)) hr = clDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    return hr;
}

// The caller selects the technique and sets the parameters first. The earliest failure is the one
// returned: a failed draw is not hidden by an EndPass or End that succeeds.
HRESULT clDrawQuadPass(ID3DXEffect* effect, UINT pass) {
    HRESULT hr = effect->Begin(&clPassCount, 0);
    if (FAILED(hr)) return hr;
    hr = effect->BeginPass(pass);
    if (SUCCEEDED(hr)) {
        hr = clDrawQuad();
        HRESULT ended = effect->EndPass();
        if (SUCCEEDED(hr)) hr = ended;
    }
    // A Begin that succeeded is always closed, so the device state comes back.
    HRESULT ended = effect->End();
    return SUCCEEDED(hr) ? ended : hr;
}

ID3DXEffect* clLoadEffect(const wchar_t* fileName) {
    ID3DXEffect* effect = nullptr;
    if (FAILED(loadEffectFile(fileName, &effect, clDevice, L"shader/", 0, effectMacros)))
        std::exit(-1);
    return effect;
}

void clLookUpParameters(ID3DXEffect* effect, std::initializer_list<clNamedHandle> names) {
    for (const clNamedHandle& n : names) *n.handle = effect->GetParameterByName(nullptr, n.name);
}

void clLookUpTechniques(ID3DXEffect* effect, std::initializer_list<clNamedHandle> names) {
    for (const clNamedHandle& n : names) *n.handle = effect->GetTechniqueByName(n.name);
}
