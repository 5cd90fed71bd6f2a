/*
 * Allocates a vertex buffer and fills it in one step, releasing it again if it cannot be locked.
 */
#include "media/vertex_buffers.h"

#include <cstring>

namespace ondivex {

HRESULT createFilledVertexBuffer(IDirect3DDevice9* device, const void* source, UINT length,
                                 DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer) {
    if (!device || !buffer || (!source && length > 0)) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    HRESULT hr = device->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY, fvf, pool, buffer, nullptr);
    if (FAILED(hr)) {
        *buffer = nullptr;
        return hr;
    }
    void* data = nullptr;
    hr = (*buffer)->Lock(0, 0, &data, 0);
    if (FAILED(hr)) {
        (*buffer)->Release();
        *buffer = nullptr;
        return hr;
    }
    // Offset 0 and size 0 locked the whole buffer, so all of length may be written.
    std::memcpy(data, source, length);
    (*buffer)->Unlock();
    return S_OK;
}

}  // namespace ondivex
