/*
 * Keeps one default context and forwards the single-device functions to it. clInitDevice creates
 * it and publishes its device and pool through two global pointers, which clReleaseDevice clears
 * before destroying it. The drawing functions first require that it exists and that the caller is
 * on its thread. The compiler message handler is stored apart from the context, so it outlasts a
 * release and is handed to the next one.
 */
#include "cl_library.h"

#include "cl_shared_effect.h"

#include <cstdio>

namespace ondivex {

const clQuadVertex clScreenQuad[4] = {
    {-1, 1, 0, 0, 0},
    {1, 1, 0, 1, 0},
    {-1, -1, 0, 0, 1},
    {1, -1, 0, 1, 1},
};

IDirect3DDevice9* clDevice = nullptr;
clTexturePool* clPool = nullptr;

namespace {
std::unique_ptr<clContext> defaultContext;
// Gives clEffectError something to refer to while no context lives.
const clError noError;
clCompilerMessageHandler defaultHandler = nullptr;
void* defaultHandlerContext = nullptr;
}  // namespace

HRESULT clInitDevice(IDirect3DDevice9* device) {
    if (defaultContext) return clErrorStarted;
    const HRESULT hr = clContext::create(device, &defaultContext);
    if (FAILED(hr)) return hr;
    // Effects load on first use, so the handler is in place before any of them compiles.
    defaultContext->setCompilerMessageHandler(defaultHandler, defaultHandlerContext);
    clDevice = device;
    clPool = &defaultContext->pool();
    return S_OK;
}

void clReleaseDevice() {
    if (!defaultContext) return;
    if (!defaultContext->onOwnThread()) {
        std::fprintf(stderr, "clReleaseDevice: called on a thread other than clInitDevice's; "
                             "the library stays up\n");
        return;
    }
    // Cleared first, so the globals never point into a context being destroyed.
    clDevice = nullptr;
    clPool = nullptr;
    defaultContext.reset();
}

clContext* clDefaultContext() { return defaultContext.get(); }

clContext* clContextOf(IDirect3DDevice9* device) {
    return defaultContext && device && defaultContext->device() == device ? defaultContext.get()
                                                                           : nullptr;
}

clGeometry clQuadGeometry() { return defaultContext ? defaultContext->quad() : clGeometry{}; }

HRESULT clDrawQuad() {
    if (!defaultContext) return D3DERR_INVALIDCALL;
    const HRESULT checked = defaultContext->check();
    if (FAILED(checked)) return checked;
    return clDrawGeometry(defaultContext->device(), defaultContext->quad());
}

HRESULT clDrawQuadPass(ID3DXEffect* effect, UINT pass) {
    if (!defaultContext) return D3DERR_INVALIDCALL;
    const HRESULT checked = defaultContext->check();
    if (FAILED(checked)) return checked;
    return clRunCurrentPass(effect, pass, defaultContext->quad());
}

// While a context lives the reference is to its own record, so copy it to keep it past
// clClearEffectError or clReleaseDevice.
const clError& clEffectError() { return defaultContext ? defaultContext->firstError() : noError; }

void clClearEffectError() {
    if (defaultContext) defaultContext->clearError();
}

void clSetCompilerMessageHandler(clCompilerMessageHandler handler, void* context) {
    defaultHandler = handler;
    defaultHandlerContext = context;
    if (defaultContext) defaultContext->setCompilerMessageHandler(handler, context);
}

}  // namespace ondivex
