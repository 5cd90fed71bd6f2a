/*
 * Hands out surfaces, locks CPU memory and deletes the GL objects behind textures and buffers. A
 * texture keeps an uncounted pointer to each live surface, so that repeated requests return the
 * same one, while the surface holds a counted reference on its texture and so cannot outlive it.
 * Writes to a vertex buffer reach GL at Unlock; writes to a locked texture stay in its memory.
 * Destructors first make the device state forget the object, since the state keeps plain pointers
 * and GL names that may be reused.
 */
#include "d3d9resources.h"

#include <cstring>

#include "d3d9state.h"

namespace ondivex {

// ---- base texture

IDirect3DBaseTexture9::IDirect3DBaseTexture9(IDirect3DDevice9* device, D3DRESOURCETYPE type,
                                             UINT width, UINT height, DWORD usage,
                                             D3DFORMAT format, D3DPOOL pool, bool counted)
    : D3DObject(device, counted),
      type_(type),
      width_(width),
      height_(height),
      usage_(usage),
      format_(format),
      pool_(pool) {}

// The device is still usable here, because D3DObject's destructor, which may release it, runs
// afterwards. System-memory textures have name 0 and skip the GL part.
IDirect3DBaseTexture9::~IDirect3DBaseTexture9() {
    device()->deviceState().forgetBinding(this);
    if (glName_) {
        device()->deviceState().forgetTexture(glName_);
        glDeleteTextures(1, &glName_);
    }
}

// ---- 2D texture

IDirect3DTexture9::IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, bool counted)
    : IDirect3DBaseTexture9(device, D3DRTYPE_TEXTURE, width, height, usage, format, pool,
                            counted) {}

// Runs before the base destructor, so the framebuffer goes before the texture it renders into.
// Unbinding through the state keeps applied.framebuffer correct; a stale name there could make
// bindFramebuffer skip a later bind.
IDirect3DTexture9::~IDirect3DTexture9() {
    if (framebuffer_) {
        D3DDeviceState& state = device()->deviceState();
        if (state.applied.framebuffer == framebuffer_) state.bindFramebuffer(0);
        glDeleteFramebuffers(1, &framebuffer_);
    }
}

// A new surface starts with one reference, which belongs to the caller. A second call returns the
// same pointer with a count of 2, so each successful call needs its own Release.
HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface || level != 0) return D3DERR_INVALIDCALL;
    if (surface_) {
        surface_->AddRef();
    } else {
        surface_ = new IDirect3DSurface9(this, 0);
    }
    *surface = surface_;
    return S_OK;
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level != 0) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_SURFACE, usage_, pool_, width_, height_};
    return S_OK;
}

// Only one lock can be open at a time, and flags has no effect.
HRESULT IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                    DWORD flags) {
    if (!locked || level != 0 || pool_ != D3DPOOL_SYSTEMMEM || locked_) return D3DERR_INVALIDCALL;
    UINT texel = formatTexelBytes(format_);
    size_t offset = 0;
    if (rect) {
        // right and bottom are exclusive, so they may equal the texture's size. Empty and inverted
        // rectangles are refused.
        if (rect->left < 0 || rect->top < 0 || rect->right > (LONG)width_ ||
            rect->bottom > (LONG)height_ || rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // With a width of 64, 4 bytes per texel and a rectangle starting at left 2, top 3, the
        // offset is (3 * 64 + 2) * 4 = 776. The pitch stays that of a full row, 256.
        offset = ((size_t)rect->top * width_ + (size_t)rect->left) * texel;
    }
    locked->Pitch = (INT)(width_ * texel);
    locked->pBits = memory_.data() + offset;
    locked_ = true;
    return S_OK;
}

HRESULT IDirect3DTexture9::UnlockRect(UINT level) {
    if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
    // Nothing is uploaded: the caller wrote straight into memory_, which is the texture's own
    // storage.
    locked_ = false;
    return S_OK;
}

// ---- cube texture

IDirect3DCubeTexture9::IDirect3DCubeTexture9(IDirect3DDevice9* device, UINT edge, DWORD usage,
                                             D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture9(device, D3DRTYPE_CUBETEXTURE, edge, edge, usage, format, pool, true) {
}

IDirect3DCubeTexture9::~IDirect3DCubeTexture9() = default;

// The cast to UINT lets one comparison refuse negative faces as well. Faces are created on demand
// and shared in the same way as the surface of a 2D texture.
HRESULT IDirect3DCubeTexture9::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                                 IDirect3DSurface9** surface) {
    if (!surface || level != 0 || (UINT)face > 5) return D3DERR_INVALIDCALL;
    if (faces_[face]) {
        faces_[face]->AddRef();
    } else {
        faces_[face] = new IDirect3DSurface9(this, (int)face);
    }
    *surface = faces_[face];
    return S_OK;
}

HRESULT IDirect3DCubeTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level != 0) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_SURFACE, usage_, pool_, width_, height_};
    return S_OK;
}

// ---- surface

IDirect3DSurface9::IDirect3DSurface9(IDirect3DBaseTexture9* container, int face)
    : D3DObject(container->device(), container->counted()),
      container_(container),
      face_(face),
      width_(container->width()),
      height_(container->height()),
      format_(container->format()) {
    // Keeps the texture alive for as long as the surface lives; the destructor gives this
    // reference back. The surface is counted on the device only if its texture is.
    container_->AddRef();
}

IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* device, UINT width, UINT height,
                                     D3DFORMAT depthFormat, bool counted)
    : D3DObject(device, counted), width_(width), height_(height), format_(depthFormat) {}

IDirect3DSurface9::~IDirect3DSurface9() {
    device()->deviceState().forgetBinding(this);
    if (container_) {
        // The texture's pointer must be cleared before Release, which may delete the texture. If
        // it stayed set, the next request would hand out this deleted surface.
        if (container_->GetType() == D3DRTYPE_TEXTURE)
            static_cast<IDirect3DTexture9*>(container_)->surface_ = nullptr;
        else
            static_cast<IDirect3DCubeTexture9*>(container_)->faces_[face_] = nullptr;
        container_->Release();
    }
    if (depthRenderbuffer_) glDeleteRenderbuffers(1, &depthRenderbuffer_);
}

// False for cube faces, depth buffers and system-memory textures, whatever their usage flags say.
bool IDirect3DSurface9::isRenderTarget() const {
    return container_ && container_->GetType() == D3DRTYPE_TEXTURE &&
           (container_->usage() & D3DUSAGE_RENDERTARGET) && container_->pool() == D3DPOOL_DEFAULT;
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    // Depth-stencil buffers have no container to ask, so their usage and pool are fixed.
    if (container_) {
        *desc = {format_, D3DRTYPE_SURFACE, container_->usage(), container_->pool(), width_,
                 height_};
    } else {
        *desc = {format_, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, width_,
                 height_};
    }
    return S_OK;
}

// ---- vertex buffer

IDirect3DVertexBuffer9::IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage,
                                               DWORD fvf)
    : D3DObject(device), memory_(length), fvf_(fvf) {}

IDirect3DVertexBuffer9::~IDirect3DVertexBuffer9() {
    device()->deviceState().forgetBinding(this);
    if (glName_) {
        // A later buffer may get the same GL name, and the cached layout would then wrongly match
        // it.
        device()->deviceState().forgetBuffer(glName_);
        glDeleteBuffers(1, &glName_);
    }
}

HRESULT IDirect3DVertexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    // Checking offset first keeps the subtractions below from wrapping, and comparing size with
    // the remainder avoids overflow in offset + size. Size 0 means the rest of the buffer: length
    // 100 and offset 40 give 60 bytes.
    if (!data || locked_ || offset > memory_.size()) return D3DERR_INVALIDCALL;
    if (size == 0) size = (UINT)memory_.size() - offset;
    if (size > memory_.size() - offset) return D3DERR_INVALIDCALL;
    lockOffset_ = offset;
    lockSize_ = size;
    locked_ = true;
    *data = memory_.data() + offset;
    return S_OK;
}

HRESULT IDirect3DVertexBuffer9::Unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    D3DDeviceState& state = device()->deviceState();
    glBindBuffer(GL_ARRAY_BUFFER, glName_);
    // Only the range of the last Lock is sent. memory_ keeps the whole content, so a later Lock
    // sees what was written before.
    glBufferSubData(GL_ARRAY_BUFFER, lockOffset_, lockSize_, memory_.data() + lockOffset_);
    state.applied.layoutBuffer = 0;  // GL_ARRAY_BUFFER binding changed; re-bind at next draw
    state.applied.layoutFvf = 0xffffffffu;
    return S_OK;
}

}  // namespace ondivex
