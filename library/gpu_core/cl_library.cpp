#include "cl_library.h"

#include <cstdio>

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
bool clDrawsTwoTargets = false;

HRESULT clInitDevice(IDirect3DDevice9* device) {
    clDevice = device;
    clClearEffectError();
    if (!clQuadBuffer) {
        HRESULT hr = createFilledVertexBuffer(device, clScreenQuad, sizeof clScreenQuad, clQuadFvf,
                                              D3DPOOL_DEFAULT, &clQuadBuffer);
        if (FAILED(hr)) return hr;
    }
    if (!clPool) clPool = new clTexturePool(device);
    D3DCAPS9 caps{};
    clDrawsTwoTargets = SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.NumSimultaneousRTs >= 2;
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

clTexturePool* clPoolWithSerial(uint64_t serial) {
    return clPool && clPool->serial() == serial ? clPool : nullptr;
}

clGeometry clQuadGeometry() {
    return {D3DPT_TRIANGLESTRIP, 2, clQuadBuffer, nullptr, sizeof(clQuadVertex), clQuadFvf};
}

// Stream and format are bound every time: draws from user memory and the
// scene's own quads change them in between.
HRESULT clDrawQuad() { return clDrawGeometry(clDevice, clQuadGeometry()); }

HRESULT clDrawQuadPass(ID3DXEffect* effect, UINT pass) {
    return clRunCurrentPass(effect, pass, clQuadGeometry());
}
