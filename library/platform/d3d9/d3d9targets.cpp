// Render targets: binding colour targets 0 to 3, and the framebuffer that
// draws and clears go to. Target 0 alone renders through its texture's own
// framebuffer; with extra targets bound, through the device's multi-target
// framebuffer, whose attachments follow the bound set only after it changes.
// The depth buffer is attached only to draws that test depth and clears that
// clear it: the software rasteriser draws a framebuffer without one on a much
// faster path (a textured quad over the window in a fifth of the time).
#include "d3d9device.h"
#include "d3d9state.h"

namespace ondivex {

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    D3DDeviceState& s = boundState();
    if (index >= s.caps.NumSimultaneousRTs || (surface && !surface->isRenderTarget()))
        return D3DERR_INVALIDCALL;
    if (index == 0) {
        if (!surface) return D3DERR_INVALIDCALL;
        s.viewport = {0, 0, surface->width(), surface->height(), 0.0f, 1.0f};
    } else if (surface && surface == s.backBufferSurface) {
        return D3DERR_INVALIDCALL;  // extra targets are render-target textures
    }
    // GL's framebuffer follows at the next draw or clear, so a target set
    // and set back without drawing costs GL nothing.
    if (s.bindTarget(index, surface)) ++s.counters.targetSwitches;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (index >= state_->caps.NumSimultaneousRTs || !surface) return D3DERR_INVALIDCALL;
    *surface = state_->renderTargets[index];
    if (!*surface) return D3DERR_NOTFOUND;
    (*surface)->AddRef();
    return S_OK;
}

bool D3DDeviceState::bindTarget(unsigned index, IDirect3DSurface9* surface) {
    if (renderTargets[index] == surface) return false;
    renderTargets[index] = surface;
    multiTargetsStale = true;
    // Like the targets of one draw on any device: the same size and format,
    // each surface once.
    const IDirect3DSurface9* first = renderTargets[0];
    extraTargetsBound = false;
    targetsFit = true;
    for (unsigned k = 1; k < kRenderTargets; ++k) {
        const IDirect3DSurface9* extra = renderTargets[k];
        if (!extra) continue;
        extraTargetsBound = true;
        bool fits = first && extra != first && extra->width() == first->width() &&
                    extra->height() == first->height() && extra->format() == first->format();
        for (unsigned j = 1; j < k; ++j) fits = fits && renderTargets[j] != extra;
        targetsFit = targetsFit && fits;
    }
    return true;
}

bool D3DDeviceState::applyRenderTarget(bool useDepth) {
    IDirect3DSurface9* first = renderTargets[0];
    if (!first) return false;
    if (!extraTargetsBound) {
        auto* target = static_cast<IDirect3DTexture9*>(first->container());
        bindFramebuffer(target->framebuffer());
        return attachDepth(target->width(), target->height(), useDepth, &target->attachedDepth_);
    }
    bindFramebuffer(multiTargetFramebuffer);
    if (multiTargetsStale) attachTargets();
    return attachDepth(first->width(), first->height(), useDepth, &applied.multiTargetDepth);
}

void D3DDeviceState::attachTargets() {
    GLenum drawBuffers[kRenderTargets];
    GLsizei drawCount = 0;
    unsigned drawMask = 0;
    for (unsigned k = 0; k < kRenderTargets; ++k) {
        GLuint texture = renderTargets[k] ? renderTargets[k]->container()->glName() : 0;
        if (applied.multiTargetTextures[k] != texture) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + k, GL_TEXTURE_2D,
                                   texture, 0);
            applied.multiTargetTextures[k] = texture;
        }
        drawBuffers[k] = texture ? GL_COLOR_ATTACHMENT0 + k : GL_NONE;
        if (texture) {
            drawCount = (GLsizei)k + 1;
            drawMask |= 1u << k;
        }
    }
    if (applied.multiTargetDrawMask != drawMask) {
        glDrawBuffers(drawCount, drawBuffers);
        applied.multiTargetDrawMask = drawMask;
    }
    multiTargetsStale = false;
}

bool D3DDeviceState::attachDepth(UINT width, UINT height, bool useDepth, uint64_t* attached) {
    // A depth buffer serves a target of its own size; others render without one.
    // Depth buffers are told apart by serial number, since GL reuses names.
    IDirect3DSurface9* serving = nullptr;
    if (depthStencil && depthStencil->width() == width && depthStencil->height() == height)
        serving = depthStencil;
    IDirect3DSurface9* wanted = useDepth ? serving : nullptr;
    uint64_t serial = wanted ? wanted->depthSerial_ : 0;
    if (*attached != serial) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  wanted ? wanted->depthRenderbuffer() : 0);
        *attached = serial;
    }
    return serving != nullptr;
}

}  // namespace ondivex
