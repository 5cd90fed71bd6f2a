// Textures, cube textures, surfaces and vertex buffers of the device.
//
// Default-pool textures live in GL; a render-target texture also owns the
// framebuffer that renders into it. System-memory textures are CPU memory that
// can be locked; they reach the device only through UpdateSurface,
// UpdateTexture and GetRenderTargetData. Rows are stored top row first, tightly
// packed, in every pool.
#pragma once

#include <vector>

#include "d3d9object.h"

namespace ondivex {

typedef unsigned int GLuint_t;  // GLuint without the GL headers

class IDirect3DSurface9;

// What every texture kind shares: size, format, pool, usage and the GL name.
class IDirect3DBaseTexture9 : public D3DObject {
public:
    D3DRESOURCETYPE GetType() const { return type_; }
    DWORD GetLevelCount() const { return 1; }

    // Layer-internal: the GL texture name (0 for system memory) and target.
    GLuint_t glName() const { return glName_; }
    unsigned glTarget() const { return glTarget_; }
    D3DFORMAT format() const { return format_; }
    D3DPOOL pool() const { return pool_; }
    DWORD usage() const { return usage_; }
    UINT width() const { return width_; }
    UINT height() const { return height_; }

protected:
    IDirect3DBaseTexture9(IDirect3DDevice9* device, D3DRESOURCETYPE type, UINT width, UINT height,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool, bool counted);
    ~IDirect3DBaseTexture9() override;

    D3DRESOURCETYPE type_;
    UINT width_, height_;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    GLuint_t glName_ = 0;
    unsigned glTarget_ = 0;

    friend class IDirect3DDevice9;
    friend class D3DDeviceState;
    friend class IDirect3DSurface9;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    // Only system-memory textures can be locked; rows are tightly packed.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);

    // Layer-internal.
    GLuint_t framebuffer() const { return framebuffer_; }
    std::vector<BYTE>& memory() { return memory_; }

private:
    IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height, DWORD usage,
                      D3DFORMAT format, D3DPOOL pool, bool counted);
    ~IDirect3DTexture9() override;

    std::vector<BYTE> memory_;  // system-memory pool only
    GLuint_t framebuffer_ = 0;  // render targets only
    uint64_t attachedDepth_ = 0;  // serial of the depth buffer attached to framebuffer_
    IDirect3DSurface9* surface_ = nullptr;  // level 0 while someone holds it
    bool locked_ = false;

    friend class IDirect3DDevice9;
    friend class IDirect3DSurface9;
    friend class D3DDeviceState;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
public:
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface);
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);

private:
    IDirect3DCubeTexture9(IDirect3DDevice9* device, UINT edge, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool);
    ~IDirect3DCubeTexture9() override;

    IDirect3DSurface9* faces_[6] = {};

    friend class IDirect3DDevice9;
    friend class D3DDeviceState;
    friend class IDirect3DSurface9;
};

// A level-0 image of a texture or cube face, or a depth-stencil buffer. A
// surface of a texture holds a reference on its texture while it lives.
class IDirect3DSurface9 : public D3DObject {
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    // The texture this surface belongs to (null for depth-stencil buffers).
    IDirect3DBaseTexture9* container() const { return container_; }
    // Layer-internal.
    int face() const { return face_; }
    GLuint_t depthRenderbuffer() const { return depthRenderbuffer_; }
    UINT width() const { return width_; }
    UINT height() const { return height_; }
    D3DFORMAT format() const { return format_; }
    bool isRenderTarget() const;

private:
    IDirect3DSurface9(IDirect3DBaseTexture9* container, int face);
    IDirect3DSurface9(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT depthFormat,
                      bool counted);
    ~IDirect3DSurface9() override;

    IDirect3DBaseTexture9* container_ = nullptr;
    int face_ = 0;
    UINT width_, height_;
    D3DFORMAT format_;
    GLuint_t depthRenderbuffer_ = 0;
    uint64_t depthSerial_ = 0;

    friend class IDirect3DDevice9;
    friend class IDirect3DTexture9;
    friend class IDirect3DCubeTexture9;
    friend class D3DDeviceState;
};

class IDirect3DVertexBuffer9 : public D3DObject {
public:
    // Lock returns CPU memory; Unlock sends the locked range to GL.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    UINT length() const { return (UINT)memory_.size(); }
    DWORD fvf() const { return fvf_; }
    GLuint_t glName() const { return glName_; }

private:
    IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage, DWORD fvf);
    ~IDirect3DVertexBuffer9() override;

    std::vector<BYTE> memory_;
    GLuint_t glName_ = 0;
    DWORD fvf_;
    UINT lockOffset_ = 0, lockSize_ = 0;
    bool locked_ = false;

    friend class IDirect3DDevice9;
    friend class D3DDeviceState;
};

}  // namespace ondivex
