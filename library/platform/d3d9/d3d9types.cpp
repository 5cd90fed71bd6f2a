/*
 * Turns result codes into text for messages and colour formats into texel sizes, both by plain
 * lookup with a fallback for values not listed.
 */
#include "d3d9types.h"

namespace ondivex {

const char* resultName(HRESULT hr) {
    switch (hr) {
        case S_OK: return "S_OK";
        case S_FALSE: return "S_FALSE";
        case E_FAIL: return "E_FAIL";
        case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
        case E_INVALIDARG: return "E_INVALIDARG";
        case E_NOTIMPL: return "E_NOTIMPL";
        case E_ABORT: return "E_ABORT";
        case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
        case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
        case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
        case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
        case D3DERR_NOTFOUND: return "D3DERR_NOTFOUND";
        case D3DERR_WASSTILLDRAWING: return "D3DERR_WASSTILLDRAWING";
        // An unlisted code is told apart by sign alone, so 2 gives "success" and the number itself
        // is lost.
        default: return SUCCEEDED(hr) ? "success" : "failure";
    }
}

UINT formatTexelBytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R32F: return 4;
        case D3DFMT_A32B32G32R32F: return 16;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: return 4;
        // D3DFMT_D24S8 and D3DFMT_UNKNOWN end here, so a caller computing a size must handle 0.
        default: return 0;
    }
}

}  // namespace ondivex
