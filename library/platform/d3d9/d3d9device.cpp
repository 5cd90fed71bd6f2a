/*
 * Implements a Direct3D 9 style device on OpenGL. Most setters only record values in
 * D3DDeviceState; a draw compares them with what GL was last given, kept in its applied member,
 * and sends the difference, so code that changes GL directly has to correct that record.
 * boundState() makes the device's context current and is called before GL work; state_ is used
 * directly where only recorded values matter. DrawPrimitive and DrawPrimitiveUP go through
 * bindVertexLayout to D3DDeviceState::draw, and Present shows the back buffer. Render targets keep
 * row 0 at GL's y = 0, and only the blit to the window turns the picture over.
 */
#include "d3d9device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "d3d9state.h"

namespace ondivex {

namespace {

// In bytes, 1,048,576. One DrawPrimitiveUP call with more vertex data than this is refused.
constexpr UINT kStreamingBufferSize = 1u << 20;

// The position bits have to equal exactly one of the two kinds, so neither or both is refused.
// Beyond that only a diffuse colour and one set of texture coordinates may be present.
bool validFvf(DWORD fvf) {
    DWORD position = fvf & (D3DFVF_XYZ | D3DFVF_XYZRHW);
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return false;
    return (fvf & ~(D3DFVF_XYZ | D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1)) == 0;
}

// Turns a primitive count into GL's vertex count. Two triangles take 6 vertices as a list but 4 as
// a strip or fan, where each triangle after the first adds one vertex.
GLenum glPrimitiveOf(D3DPRIMITIVETYPE type, UINT primitives, GLsizei* vertices) {
    switch (type) {
        case D3DPT_POINTLIST: *vertices = (GLsizei)primitives; return GL_POINTS;
        case D3DPT_LINELIST: *vertices = (GLsizei)(primitives * 2); return GL_LINES;
        case D3DPT_LINESTRIP: *vertices = (GLsizei)(primitives + 1); return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: *vertices = (GLsizei)(primitives * 3); return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: *vertices = (GLsizei)(primitives + 2); return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: *vertices = (GLsizei)(primitives + 2); return GL_TRIANGLE_FAN;
        default: *vertices = 0; return GL_POINTS;  // with no vertices: refused by callers
    }
}

// The output must not be one of the inputs, since elements are written while the inputs are still
// being read. With Direct3D's row vectors the product applies a first, then b.
void multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            out->m[r][c] = sum;
        }
}

// Only for surfaces that belong to a two-dimensional texture. The callers make sure by checking
// for a render target first, which a cube texture cannot be.
IDirect3DTexture9* textureOf(IDirect3DSurface9* surface) {
    return static_cast<IDirect3DTexture9*>(surface->container());
}

}  // namespace

// ============================================================ creation

IDirect3DDevice9::IDirect3DDevice9() : D3DObject(nullptr, false) {}

// Tears down in dependency order: the context is made current, GL objects are deleted while it
// still exists, and the state that owns it is dropped at the end.
IDirect3DDevice9::~IDirect3DDevice9() {
    if (!state_) return;
    D3DDeviceState& s = boundState();
    s.context->bind();
    // The back buffer's textures are GL objects too, so they have to go while the context is still
    // current.
    s.releaseBackBuffer();
    for (auto& a : s.samplers)
        for (auto& b : a)
            for (auto& c : b)
                for (GLuint& sampler : c)
                    if (sampler) glDeleteSamplers(1, &sampler);
    s.fixedFunction.destroy();
    if (s.streamingBuffer) glDeleteBuffers(1, &s.streamingBuffer);
    if (s.presentFramebuffer) glDeleteFramebuffers(1, &s.presentFramebuffer);
    if (s.multiTargetFramebuffer) glDeleteFramebuffers(1, &s.multiTargetFramebuffer);
    if (s.vertexArray) glDeleteVertexArrays(1, &s.vertexArray);
    state_.reset();  // the context goes last
}

// Builds the device in steps that depend on each other: the context has to be current before any
// GL call, and the limits have to be known before the back buffer is sized against them. From the
// moment the state holds the context, a failing step only has to release the device, whose
// destructor skips GL names that are still zero.
HRESULT IDirect3DDevice9::create(std::unique_ptr<GLContext> context,
                                 const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type,
                                 IDirect3DDevice9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!context || params.BackBufferWidth == 0 || params.BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    context->bind();
    IDirect3DDevice9* device = new IDirect3DDevice9();
    // The state takes over the context here; the local pointer is empty from now on.
    device->state_ = std::make_unique<D3DDeviceState>(device, std::move(context), params, type);
    D3DDeviceState& s = *device->state_;

    std::string log;
    if (!s.fixedFunction.build(&log)) {
        std::fprintf(stderr, "graphics device: built-in program does not compile: %s\n",
                     log.c_str());
        device->Release();
        return D3DERR_NOTAVAILABLE;
    }
    const GLDriverInfo driver = currentDriverInfo();
    s.renderer = driver.renderer;
    describeCaps(type, driver.maxTextureSize, &s.caps);
    // Lowers the number describeCaps filled in to what the driver offers, but not below one: a
    // driver that reports 0 gives 1, and one that reports more than kRenderTargets gives
    // kRenderTargets.
    s.caps.NumSimultaneousRTs = std::min<DWORD>(kRenderTargets, std::max(driver.colourTargets, 1u));
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // A negative count becomes 0, and the limit keeps programs on units below kUploadUnit, so that
    // binding a texture for upload does not disturb one that a program samples.
    s.programTextureUnits = std::min((unsigned)std::max(units, 0), kUploadUnit);

    glGenVertexArrays(1, &s.vertexArray);
    // A core-profile context refuses to draw without a vertex array object, so one is made and
    // left bound.
    glBindVertexArray(s.vertexArray);
    glGenFramebuffers(1, &s.presentFramebuffer);
    glGenFramebuffers(1, &s.multiTargetFramebuffer);
    glGenBuffers(1, &s.streamingBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, s.streamingBuffer);
    // Only reserves the storage; DrawPrimitiveUP fills it piece by piece.
    glBufferData(GL_ARRAY_BUFFER, kStreamingBufferSize, nullptr, GL_STREAM_DRAW);
    s.streamingSize = kStreamingBufferSize;
    // Rows in system memory lie without padding. With GL's default alignment of 4, a row of three
    // one-byte texels would be taken as 4 bytes long and each following row would shift.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Program point size stays off: every point is one pixel, whatever the program.

    HRESULT hr = s.createBackBuffer();
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    *out = device;
    return S_OK;
}

// Makes everything that depends on the size in params, for a new device and for Reset. The caps
// must be filled in already, and earlier buffers must have been given up with releaseBackBuffer,
// because the pointers are simply overwritten.
HRESULT D3DDeviceState::createBackBuffer() {
    UINT w = params.BackBufferWidth, h = params.BackBufferHeight;
    if (w > caps.MaxTextureWidth || h > caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    // Any format but A8R8G8B8 becomes X8R8G8B8. The change is made in params, from where Reset
    // hands it back to the caller.
    if (params.BackBufferFormat != D3DFMT_A8R8G8B8) params.BackBufferFormat = D3DFMT_X8R8G8B8;
    // The back buffer is an ordinary render target that is not counted as live.
    HRESULT hr = device->createTextureObject(w, h, D3DUSAGE_RENDERTARGET, params.BackBufferFormat,
                                             D3DPOOL_DEFAULT, false, &backBuffer);
    if (FAILED(hr)) return hr;
    // This takes a reference of its own, which is why releaseBackBuffer releases the surface as
    // well as the texture.
    backBuffer->GetSurfaceLevel(0, &backBufferSurface);
    if (params.EnableAutoDepthStencil) {
        hr = device->createDepthObject(w, h, false, &autoDepth);
        if (FAILED(hr)) return hr;
        depthStencil = autoDepth;
    }
    // As in Direct3D, a new or reset device starts with its back buffer as target 0 and a viewport
    // covering all of it with depth range 0 to 1.
    bindTarget(0, backBufferSurface);
    viewport = {0, 0, w, h, 0.0f, 1.0f};
    return S_OK;
}

// Unbinds the targets before releasing anything, so that no binding is left naming an object that
// is gone. The pointers are cleared on the way, which makes a second call harmless: the destructor
// may follow a Reset that failed.
void D3DDeviceState::releaseBackBuffer() {
    for (unsigned k = 0; k < kRenderTargets; ++k) bindTarget(k, nullptr);
    depthStencil = nullptr;
    if (backBufferSurface) backBufferSurface->Release(), backBufferSurface = nullptr;
    if (backBuffer) backBuffer->Release(), backBuffer = nullptr;
    if (autoDepth) autoDepth->Release(), autoDepth = nullptr;
}

HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params || params->BackBufferWidth == 0 || params->BackBufferHeight == 0)
        return D3DERR_INVALIDCALL;
    D3DDeviceState& s = boundState();
    s.context->bind();
    // The old buffers go before the new ones are made, so the two sets do not need memory at the
    // same time.
    s.releaseBackBuffer();
    s.params = *params;
    HRESULT hr = s.createBackBuffer();
    if (SUCCEEDED(hr)) {
        // Tells the caller which format was really chosen.
        params->BackBufferFormat = s.params.BackBufferFormat;
        ++s.counters.targetSwitches;
    }
    return hr;
}

// Needs only the values passed in, not a finished device. It reports kRenderTargets as the number
// of targets; create() then lowers that to what the driver has.
void IDirect3DDevice9::describeCaps(D3DDEVTYPE type, UINT maxTextureSize, D3DCAPS9* caps) {
    *caps = D3DCAPS9{};
    caps->DeviceType = type;
    caps->AdapterOrdinal = 0;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps->MaxTextureWidth = caps->MaxTextureHeight = maxTextureSize;
    caps->MaxSimultaneousTextures = kStages;
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps->NumSimultaneousRTs = kRenderTargets;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = state_->caps;
    return S_OK;
}

// ============================================================ resources

HRESULT IDirect3DDevice9::createTextureObject(UINT width, UINT height, DWORD usage,
                                              D3DFORMAT format, D3DPOOL pool, bool counted,
                                              IDirect3DTexture9** out) {
    D3DDeviceState& s = boundState();
    GLFormat gl;
    if (width == 0 || height == 0 || width > s.caps.MaxTextureWidth ||
        height > s.caps.MaxTextureHeight || !glFormatOf(format, &gl))
        return D3DERR_INVALIDCALL;
    // Textures live either in GL (default pool) or in plain memory (system memory). The latter
    // have no GL object, so they cannot be render targets.
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    if (pool == D3DPOOL_SYSTEMMEM && (usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;

    // The object exists before its GL parts, so each failure below only has to release it to give
    // back what was made so far.
    auto* texture = new IDirect3DTexture9(this, width, height, usage, format, pool, counted);
    if (pool == D3DPOOL_SYSTEMMEM) {
        // Zero-filled and tightly packed: 256 by 256 texels of 4 bytes take 262,144 bytes.
        texture->memory_.assign((size_t)width * height * formatTexelBytes(format), 0);
    } else {
        // Drains errors left by earlier calls, so that the check after the allocation sees only
        // its own.
        while (glGetError() != GL_NO_ERROR) {
        }
        glGenTextures(1, &texture->glName_);
        texture->glTarget_ = GL_TEXTURE_2D;
        s.bindForUpload(GL_TEXTURE_2D, texture->glName_);
        // Limits the texture to level 0. GL's default minification filter expects mipmaps, and
        // without this limit the texture would count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // The format has no alpha of its own to offer, so shaders read it as 1.
        if (gl.forceOpaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        glTexImage2D(GL_TEXTURE_2D, 0, (GLint)gl.internalFormat, (GLsizei)width, (GLsizei)height,
                     0, gl.format, gl.type, nullptr);
        if (glGetError() != GL_NO_ERROR) {
            texture->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        if (usage & D3DUSAGE_RENDERTARGET) {
            glGenFramebuffers(1, &texture->framebuffer_);
            // The framebuffer is bound only to attach the texture and test it; the earlier binding
            // is put back before the result is looked at, so the failure path leaves it right as
            // well.
            GLuint previous = s.applied.framebuffer;
            s.bindFramebuffer(texture->framebuffer_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   texture->glName_, 0);
            GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
            s.bindFramebuffer(previous);
            if (status != GL_FRAMEBUFFER_COMPLETE) {
                texture->Release();
                return D3DERR_NOTAVAILABLE;
            }
        }
    }
    // The back buffer is made with counted false and so does not show up in this number.
    if (counted) ++s.counters.textureCreations;
    *out = texture;
    return S_OK;
}

HRESULT IDirect3DDevice9::createDepthObject(UINT width, UINT height, bool counted,
                                            IDirect3DSurface9** out) {
    D3DDeviceState& s = boundState();
    if (width == 0 || height == 0 || width > s.caps.MaxTextureWidth ||
        height > s.caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    auto* surface = new IDirect3DSurface9(this, width, height, D3DFMT_D24S8, counted);
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenRenderbuffers(1, &surface->depthRenderbuffer_);
    // GL may hand out the name of a deleted renderbuffer again; the serial still tells the new
    // surface from the old one.
    surface->depthSerial_ = s.nextDepthSerial++;
    glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, (GLsizei)width, (GLsizei)height);
    // GL reports lack of memory as an error rather than as a return value, hence the draining
    // above and the check here.
    if (glGetError() != GL_NO_ERROR) {
        surface->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = surface;
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DTexture9** texture, HANDLE*) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // A request for 0 levels, which in Direct3D means a full mipmap chain, is accepted and gets
    // one level as well.
    if (levels > 1) return D3DERR_INVALIDCALL;  // one level is all the layer keeps
    return createTextureObject(width, height, usage, format, pool, true, texture);
}

HRESULT IDirect3DDevice9::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DCubeTexture9** out, HANDLE*) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    D3DDeviceState& s = boundState();
    GLFormat gl;
    // Cube textures live in GL only and are filled through UpdateSurface, one face at a time;
    // system memory and render target use are refused.
    if (levels > 1 || edge == 0 || edge > s.caps.MaxTextureWidth || !glFormatOf(format, &gl) ||
        pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    auto* cube = new IDirect3DCubeTexture9(this, edge, usage, format, pool);
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &cube->glName_);
    cube->glTarget_ = GL_TEXTURE_CUBE_MAP;
    s.bindForUpload(GL_TEXTURE_CUBE_MAP, cube->glName_);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
    if (gl.forceOpaque) glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // The six face targets are consecutive GL constants starting at positive X, in the same order
    // as Direct3D's faces. All six are given storage of one size, as GL needs for a complete cube.
    for (int face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, (GLint)gl.internalFormat,
                     (GLsizei)edge, (GLsizei)edge, 0, gl.format, gl.type, nullptr);
    if (glGetError() != GL_NO_ERROR) {
        cube->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    ++s.counters.textureCreations;
    *out = cube;
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** out, HANDLE*) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The pool is only checked: whichever of the three is asked for, the storage is one GL buffer.
    if (length == 0 || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM &&
                        pool != D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    D3DDeviceState& s = boundState();
    auto* buffer = new IDirect3DVertexBuffer9(this, length, usage, fvf);
    glGenBuffers(1, &buffer->glName_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer->glName_);
    glBufferData(GL_ARRAY_BUFFER, length, nullptr, GL_STATIC_DRAW);
    // The new buffer has replaced the GL_ARRAY_BUFFER binding, so the recorded layout no longer
    // holds and is forgotten. A format with all bits set is one that validFvf refuses, so it
    // cannot equal the format of a real draw.
    s.applied.layoutBuffer = 0;
    s.applied.layoutFvf = 0xffffffffu;
    *out = buffer;
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    DWORD, DWORD, BOOL,
                                                    IDirect3DSurface9** surface, HANDLE*) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The one format createDepthObject allocates.
    if (format != D3DFMT_D24S8) return D3DERR_INVALIDCALL;
    return createDepthObject(width, height, true, surface);
}

// Uploads a rectangle from a system memory texture to a texture in GL, which is how pixels written
// by the program reach a texture that can be drawn with. Nothing is scaled or converted, so both
// formats have to be equal and the rectangle has to fit on both sides.
HRESULT IDirect3DDevice9::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                                        IDirect3DSurface9* destination,
                                        const POINT* destinationPoint) {
    if (!source || !destination || !source->container() || !destination->container())
        return D3DERR_INVALIDCALL;
    auto* from = static_cast<IDirect3DTexture9*>(source->container());
    IDirect3DBaseTexture9* to = destination->container();
    // The type test also justifies the cast above: only a two-dimensional texture keeps the memory
    // that is read below.
    if (from->GetType() != D3DRTYPE_TEXTURE || from->pool() != D3DPOOL_SYSTEMMEM ||
        to->pool() != D3DPOOL_DEFAULT || from->format() != to->format())
        return D3DERR_INVALIDCALL;
    RECT r = sourceRect ? *sourceRect : RECT{0, 0, (LONG)from->width(), (LONG)from->height()};
    POINT p = destinationPoint ? *destinationPoint : POINT{0, 0};
    // Right and bottom are exclusive: {16, 0, 48, 32} is 32 by 32 texels, and placed at (8, 8) it
    // needs a destination of at least 40 by 40.
    LONG w = r.right - r.left, h = r.bottom - r.top;
    if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > (LONG)from->width() ||
        r.bottom > (LONG)from->height() || p.x < 0 || p.y < 0 ||
        p.x + w > (LONG)to->width() || p.y + h > (LONG)to->height())
        return D3DERR_INVALIDCALL;

    D3DDeviceState& s = boundState();
    GLFormat gl;
    glFormatOf(from->format(), &gl);
    UINT texel = formatTexelBytes(from->format());
    // For a cube the image call names the face, while the binding below names the cube as a whole.
    GLenum target = to->GetType() == D3DRTYPE_CUBETEXTURE
                        ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + destination->face()
                        : GL_TEXTURE_2D;
    s.bindForUpload(to->glTarget(), to->glName());
    // Rows of the rectangle are a full source row apart, not one rectangle width. Without this GL
    // would read the second row from just behind the first.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)from->width());
    // The pointer goes to the rectangle's first texel: for left 16, top 2, a source 256 wide and 4
    // bytes a texel, that is (2 * 256 + 16) * 4 = 2112 bytes in.
    glTexSubImage2D(target, 0, p.x, p.y, w, h, gl.format, gl.type,
                    from->memory().data() + ((size_t)r.top * from->width() + r.left) * texel);
    // Back to the default, because other uploads take the row length from the image width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    ++s.counters.uploads;
    return S_OK;
}

// Copies the whole of level 0. Only types and sizes are compared here; UpdateSurface checks pools
// and formats.
HRESULT IDirect3DDevice9::UpdateTexture(IDirect3DBaseTexture9* source,
                                        IDirect3DBaseTexture9* destination) {
    if (!source || !destination || source->GetType() != D3DRTYPE_TEXTURE ||
        destination->GetType() != D3DRTYPE_TEXTURE || source->width() != destination->width() ||
        source->height() != destination->height())
        return D3DERR_INVALIDCALL;
    IDirect3DSurface9 *from = nullptr, *to = nullptr;
    static_cast<IDirect3DTexture9*>(source)->GetSurfaceLevel(0, &from);
    static_cast<IDirect3DTexture9*>(destination)->GetSurfaceLevel(0, &to);
    HRESULT hr = UpdateSurface(from, nullptr, to, nullptr);
    // GetSurfaceLevel added a reference to each, which has to be given back whatever the result.
    from->Release();
    to->Release();
    return hr;
}

// Copies a render target into a system memory texture of the same size and format. It makes the
// program wait until GL has finished drawing to that target.
HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                              IDirect3DSurface9* destination) {
    if (!renderTarget || !destination || !renderTarget->isRenderTarget() ||
        !destination->container())
        return D3DERR_INVALIDCALL;
    IDirect3DTexture9* from = textureOf(renderTarget);
    auto* to = static_cast<IDirect3DTexture9*>(destination->container());
    if (to->GetType() != D3DRTYPE_TEXTURE || to->pool() != D3DPOOL_SYSTEMMEM ||
        to->format() != from->format() || to->width() != from->width() ||
        to->height() != from->height())
        return D3DERR_INVALIDCALL;
    D3DDeviceState& s = boundState();
    GLFormat gl;
    glFormatOf(from->format(), &gl);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from->framebuffer());
    // GL delivers y = 0 first, which is the picture's top row here, so the rows land in Direct3D's
    // order without being turned over.
    glReadPixels(0, 0, (GLsizei)from->width(), (GLsizei)from->height(), gl.format, gl.type,
                 to->memory().data());
    // Only the read binding was changed, so only that one is put back to the recorded framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.applied.framebuffer);
    ++s.counters.readBacks;
    return S_OK;
}

namespace {

// The whole surface for a null rectangle; false when the rectangle is
// empty or reaches beyond the texture.
bool rectangleWithin(const RECT* given, const IDirect3DTexture9* texture, RECT* out) {
    *out = given ? *given : RECT{0, 0, (LONG)texture->width(), (LONG)texture->height()};
    // Right and bottom are exclusive, so they may equal the size: {0, 0, 64, 64} fits a texture of
    // 64 by 64, while left equal to right is empty and refused.
    return out->left >= 0 && out->top >= 0 && out->left < out->right && out->top < out->bottom &&
           out->right <= (LONG)texture->width() && out->bottom <= (LONG)texture->height();
}

}  // namespace

// Copies between two render targets inside GL, scaling when the rectangles differ in size. The
// recorded framebuffer is bound again at the end, so a later draw finds the binding it expects.
HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                      IDirect3DSurface9* destination, const RECT* destinationRect,
                                      D3DTEXTUREFILTERTYPE filter) {
    if (!source || !destination || !source->isRenderTarget() || !destination->isRenderTarget() ||
        filter > D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    IDirect3DTexture9 *from = textureOf(source), *to = textureOf(destination);
    // A target without alpha takes the colours of one with it.
    const bool formatsMatch =
        from->format() == to->format() ||
        (from->format() == D3DFMT_A8R8G8B8 && to->format() == D3DFMT_X8R8G8B8);
    RECT a, b;
    // Copying within one texture is refused: GL leaves the result undefined when the two areas
    // overlap.
    if (from == to || !formatsMatch || !rectangleWithin(sourceRect, from, &a) ||
        !rectangleWithin(destinationRect, to, &b))
        return D3DERR_INVALIDCALL;
    D3DDeviceState& s = boundState();
    // Row 0 is GL's y = 0 in both, so the rectangles go over unchanged.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from->framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->framebuffer());
    glBlitFramebuffer(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom,
                      GL_COLOR_BUFFER_BIT, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // Binding GL_FRAMEBUFFER sets the read and the draw side at once, undoing both bindings above.
    glBindFramebuffer(GL_FRAMEBUFFER, s.applied.framebuffer);
    return S_OK;
}

// ============================================================ targets

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    // Accepts only surfaces with a depth renderbuffer; the surface of a texture has none. Null is
    // allowed and means drawing without depth.
    if (surface && !surface->depthRenderbuffer()) return D3DERR_INVALIDCALL;
    D3DDeviceState& s = boundState();
    // Only recorded; applyRenderTarget deals with it at the next draw or clear.
    s.depthStencil = surface;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = state_->depthStencil;
    // The output is null in this case, and no reference was added.
    if (!*surface) return D3DERR_NOTFOUND;
    (*surface)->AddRef();
    return S_OK;
}

// There is a single back buffer, so chain, index and type are ignored. The caller receives a
// reference and has to release it.
HRESULT IDirect3DDevice9::GetBackBuffer(UINT, UINT, int, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = state_->backBufferSurface;
    (*surface)->AddRef();
    return S_OK;
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    // Only recorded; applyViewport sends it to GL at the next draw or clear.
    state_->viewport = *viewport;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_->viewport;
    return S_OK;
}

namespace {

// Sends the viewport only where it differs from what GL last received, with the rectangle and the
// depth range compared separately. Y goes over unchanged because targets keep their top row at
// GL's y = 0.
void applyViewport(D3DDeviceState& s) {
    const D3DVIEWPORT9& v = s.viewport;
    D3DVIEWPORT9& a = s.applied.viewport;
    if (v.X != a.X || v.Y != a.Y || v.Width != a.Width || v.Height != a.Height) {
        glViewport((GLint)v.X, (GLint)v.Y, (GLsizei)v.Width, (GLsizei)v.Height);
        a.X = v.X, a.Y = v.Y, a.Width = v.Width, a.Height = v.Height;
    }
    if (v.MinZ != a.MinZ || v.MaxZ != a.MaxZ) {
        glDepthRange(v.MinZ, v.MaxZ);
        a.MinZ = v.MinZ, a.MaxZ = v.MaxZ;
    }
}

}  // namespace

// Clears the viewport's area of the first target and, if asked, depth and stencil. GL's clear
// obeys the write masks and ignores the viewport, the opposite of Direct3D's, so the masks are
// opened first and a smaller viewport is imitated with the scissor rectangle.
HRESULT IDirect3DDevice9::Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color,
                                float z, DWORD stencil) {
    if (count != 0 || rects != nullptr) return D3DERR_INVALIDCALL;  // whole viewport only
    D3DDeviceState& s = boundState();
    if (!s.renderTargets[0] || !s.targetsFit) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* target = textureOf(s.renderTargets[0]);
    // Asks for a depth attachment only when depth or stencil is to be cleared; the result says
    // whether there is one.
    bool hasDepth = s.applyRenderTarget((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0);
    // Without a depth buffer, a request for depth or stencil alone fails, but one that includes
    // the colour goes on and clears just that.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth &&
        !(flags & D3DCLEAR_TARGET))
        return D3DERR_INVALIDCALL;
    applyViewport(s);
    const D3DVIEWPORT9& v = s.viewport;
    // Compared with the first target's size: on one of 640 by 480, a viewport of {0, 0, 320, 480}
    // is partial and needs the scissor.
    bool partial = v.X != 0 || v.Y != 0 || v.Width != target->width() ||
                   v.Height != target->height();
    if (partial) {
        glEnable(GL_SCISSOR_TEST);
        glScissor((GLint)v.X, (GLint)v.Y, (GLsizei)v.Width, (GLsizei)v.Height);
    }
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        // The colour is packed as alpha, red, green, blue from the top byte down. 0xFF804000 gives
        // red 128/255, about 0.5, green 64/255, about 0.25, blue 0 and alpha 1.
        glClearColor(((color >> 16) & 0xff) / 255.0f, ((color >> 8) & 0xff) / 255.0f,
                     (color & 0xff) / 255.0f, ((color >> 24) & 0xff) / 255.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Records what GL now has, all four channels on. Marking the states dirty makes the next
        // draw compare again and restore the program's own mask; without this, a program that had
        // switched channels off would draw with them on.
        s.applied.renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
        s.renderStatesDirty = true;
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (hasDepth && (flags & D3DCLEAR_ZBUFFER)) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        // The same bookkeeping for the depth mask, which has to be open for the clear to reach the
        // depth buffer.
        s.applied.renderStates[D3DRS_ZWRITEENABLE] = 1;
        s.renderStatesDirty = true;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (hasDepth && (flags & D3DCLEAR_STENCIL)) {
        glClearStencil((GLint)stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask) glClear(mask);
    // Left on, the scissor would also clip later draws and blits.
    if (partial) glDisable(GL_SCISSOR_TEST);
    return S_OK;
}

// ============================================================ drawing

HRESULT IDirect3DDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer,
                                          UINT offset, UINT stride) {
    // Vertices come from a single stream; others are refused.
    if (stream != 0) return D3DERR_INVALIDCALL;
    D3DDeviceState& s = boundState();
    // No GL call is made yet: DrawPrimitive checks the three values together and binds the layout,
    // so the order of SetStreamSource and SetFVF does not matter.
    s.streamBuffer = buffer;
    s.streamOffset = offset;
    s.streamStride = stride;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD fvf) {
    // A refused format leaves the previous one in force.
    if (!validFvf(fvf)) return D3DERR_INVALIDCALL;
    state_->fvf = fvf;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_->fvf;
    return S_OK;
}

// Prepares a draw that has no program of its own: picks the built-in program that fits stage 0 and
// the vertex format, binds the texture with its sampler and passes on the transform and stage
// values. Later stages are not looked at.
GLuint D3DDeviceState::flushFixedFunction(DWORD layout) {
    IDirect3DBaseTexture9* texture = stageTextures[0];
    // A cube texture, or a disabled colour operation, makes the draw untextured even though a
    // texture is set.
    bool textured = texture && texture->GetType() == D3DRTYPE_TEXTURE &&
                    stageStates[0][D3DTSS_COLOROP] != D3DTOP_DISABLE;
    const GLuint program =
        fixedFunction.select(textured, (layout & D3DFVF_DIFFUSE) != 0, stageStates[0]);
    useProgram(program);
    if (textured) {
        const DWORD* sampler = samplerStates[0];
        // Filters and addressing come from a sampler object matching the four recorded values, so
        // they belong to the stage and not to the texture.
        device->bindTextureUnit(0, texture,
                                device->samplerObject(sampler[D3DSAMP_MINFILTER],
                                                      sampler[D3DSAMP_MAGFILTER],
                                                      sampler[D3DSAMP_ADDRESSU],
                                                      sampler[D3DSAMP_ADDRESSV]));
    }
    // Kept before the flag is cleared below, because update() has to be told that the matrix is
    // new.
    bool transformChanged = transformDirty;
    if (transformDirty) {
        D3DMATRIX worldView;
        // With row vectors a position goes through world, then view, then projection, so the
        // product is built in that order. It is kept until SetTransform marks it dirty again.
        multiply(world, view, &worldView);
        multiply(worldView, projection, &transform);
        transformDirty = false;
    }
    // XYZRHW positions are already in pixels, so the viewport's size is passed along for them
    // beside the matrix.
    fixedFunction.update(program, transform, transformChanged || fixedFunctionStale,
                         (layout & D3DFVF_XYZRHW) != 0, (float)viewport.Width,
                         (float)viewport.Height, textured, stageStates[0]);
    fixedFunctionStale = false;
    return program;
}

void D3DDeviceState::useProgram(GLuint program) {
    // Switching programs is skipped when the right one is in use. This holds only as long as
    // program changes go through here.
    if (applied.program == program) return;
    glUseProgram(program);
    applied.program = program;
}

// The common end of both draw calls. bindVertexLayout must have run, since the format it recorded
// selects the built-in program, and the callers must have checked that the vertices lie inside the
// buffer.
HRESULT D3DDeviceState::draw(D3DPRIMITIVETYPE primitive, UINT firstVertex, UINT primitiveCount) {
    GLsizei vertices = 0;
    GLenum mode = glPrimitiveOf(primitive, primitiveCount, &vertices);
    // Zero vertices means an unknown primitive type or an empty list, and is refused before any
    // state is touched.
    if (vertices == 0) return D3DERR_INVALIDCALL;
    // GL tests and writes depth only with the test enabled.
    applyRenderTarget(renderStates[D3DRS_ZENABLE] != D3DZB_FALSE);
    // An override takes the place of the built-in programs. Their texture and transform are then
    // not sent, and a changed transform stays dirty until a draw needs it.
    if (programOverride)
        useProgram(programOverride);
    else
        flushFixedFunction(applied.layoutFvf);
    // Comes after any Clear has opened the write masks, so the program's own masks are back before
    // anything is drawn.
    flushRenderStates();
    applyViewport(*this);
    glDrawArrays(mode, (GLint)firstVertex, vertices);
    ++counters.draws;
    return S_OK;
}

// Draws from the buffer set with SetStreamSource. The byte offset is turned into a number of
// vertices and added to the start vertex, so the attribute pointers need not move when only the
// offset changes.
HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex,
                                        UINT primitiveCount) {
    D3DDeviceState& s = boundState();
    if (!s.streamBuffer || !validFvf(s.fvf) || s.streamStride == 0 || !s.targetsFit)
        return D3DERR_INVALIDCALL;
    // The offset has to be a whole number of vertices for that: offset 96 with stride 24 is 4
    // vertices, while 100 is refused.
    if (s.streamOffset % s.streamStride != 0) return D3DERR_INVALIDCALL;
    GLsizei vertices = 0;
    glPrimitiveOf(type, primitiveCount, &vertices);
    // Offset 96, stride 24 and start vertex 2 make vertex 6 the first one drawn.
    UINT first = s.streamOffset / s.streamStride + startVertex;
    // Two listed triangles from vertex 6 need (6 + 6) * 24 = 288 bytes; a shorter buffer is
    // refused. An unknown type counts as 0 vertices here and is turned down by draw().
    if ((size_t)(first + vertices) * s.streamStride > s.streamBuffer->length())
        return D3DERR_INVALIDCALL;
    s.bindVertexLayout(s.streamBuffer->glName(), s.streamStride, s.fvf);
    return s.draw(type, first, primitiveCount);
}

// Draws from the caller's memory by copying it into the streaming buffer. The data is copied
// before the call returns, so the caller may reuse its memory at once.
HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                          const void* vertices, UINT stride) {
    D3DDeviceState& s = boundState();
    if (!vertices || stride == 0 || !validFvf(s.fvf) || !s.targetsFit) return D3DERR_INVALIDCALL;
    GLsizei count = 0;
    glPrimitiveOf(type, primitiveCount, &count);
    UINT bytes = (UINT)count * stride;
    // One call's vertices have to fit into the buffer as a whole; they are not split over several
    // draws.
    if (count == 0 || bytes > s.streamingSize) return D3DERR_INVALIDCALL;
    // Vertices go to the next free stretch of the streaming buffer, at a
    // multiple of the stride, so the attribute pointers stay as they are.
    UINT position = (s.streamingPosition + stride - 1) / stride * stride;
    // Has to come before the calls below, which act on whichever buffer is bound to
    // GL_ARRAY_BUFFER. The position was rounded up: with 100 bytes used and stride 24 it is 123 /
    // 24 * 24 = 120.
    s.bindVertexLayout(s.streamingBuffer, stride, s.fvf);
    // At position 1,048,560, 72 more bytes would pass the end. Giving the buffer new storage of
    // the same size lets GL keep the old one for draws still under way, and writing starts again
    // at 0.
    if (position + bytes > s.streamingSize) {
        glBufferData(GL_ARRAY_BUFFER, s.streamingSize, nullptr, GL_STREAM_DRAW);
        position = 0;
    }
    // Unsynchronised: the stretch was never used since the buffer was last
    // orphaned, so GL need not wait for draws still reading earlier stretches.
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, position, bytes,
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                        GL_MAP_INVALIDATE_RANGE_BIT);
    // The streaming position has not moved yet, so a failed mapping uses up no space.
    if (!target) return D3DERR_INVALIDCALL;
    std::memcpy(target, vertices, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    // The next call starts looking from here; the rounding up there takes care of a different
    // stride.
    s.streamingPosition = position + bytes;
    // A stream source drawn from user memory is unbound, as drawing from memory does.
    s.streamBuffer = nullptr;
    s.streamOffset = s.streamStride = 0;
    // The position is a multiple of the stride, so the division is exact: byte 120 with stride 24
    // is vertex 5.
    return s.draw(type, position / stride, primitiveCount);
}

// ============================================================ states

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The cast makes a negative value a huge one, so this single test covers both ends of the
    // table.
    if ((UINT)state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    D3DDeviceState& s = boundState();
    // Setting the same value again leaves the states clean, sparing the next draw the work; a real
    // change reaches GL in flushRenderStates.
    if (s.renderStates[state] != value) {
        s.renderStates[state] = value;
        s.renderStatesDirty = true;
    }
    return S_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if ((UINT)state >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = state_->renderStates[state];
    return S_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                               DWORD value) {
    if (stage >= kStages || (UINT)type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    // Needs no dirty flag: flushFixedFunction reads stage 0's values at each draw it prepares.
    state_->stageStates[stage][type] = value;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                               DWORD* value) {
    if (stage >= kStages || (UINT)type >= D3DTSS_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = state_->stageStates[stage][type];
    return S_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= kStages || (UINT)type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
    // Picked up at the next draw, when a sampler object is chosen from the recorded values.
    state_->samplerStates[sampler][type] = value;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (sampler >= kStages || (UINT)type >= D3DSAMP_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = state_->samplerStates[sampler][type];
    return S_OK;
}

HRESULT IDirect3DDevice9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= kStages) return D3DERR_INVALIDCALL;
    // Only default pool textures have a GL object to sample from. A system memory texture has to
    // be copied into one with UpdateTexture or UpdateSurface first.
    if (texture && texture->pool() != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    state_->stageTextures[stage] = texture;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (stage >= kStages || !texture) return D3DERR_INVALIDCALL;
    *texture = state_->stageTextures[stage];
    // The caller owns this reference. An empty stage gives null and still succeeds.
    if (*texture) (*texture)->AddRef();
    return S_OK;
}

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DDeviceState& s = boundState();
    switch (state) {
        case D3DTS_WORLD: s.world = *matrix; break;
        case D3DTS_VIEW: s.view = *matrix; break;
        case D3DTS_PROJECTION: s.projection = *matrix; break;
        default: return D3DERR_INVALIDCALL;
    }
    // The product is formed at the next fixed-function draw, so setting all three matrices costs
    // one multiplication.
    s.transformDirty = true;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DDeviceState& s = boundState();
    switch (state) {
        case D3DTS_WORLD: *matrix = s.world; return S_OK;
        case D3DTS_VIEW: *matrix = s.view; return S_OK;
        case D3DTS_PROJECTION: *matrix = s.projection; return S_OK;
        default: return D3DERR_INVALIDCALL;
    }
}

// ============================================================ frames

HRESULT IDirect3DDevice9::BeginScene() {
    // Scenes do not nest. The flag only checks the pairing of the two calls and keeps Present out
    // of an open scene; the draw calls do not look at it.
    if (state_->inScene) return D3DERR_INVALIDCALL;
    state_->inScene = true;
    return S_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
    if (!state_->inScene) return D3DERR_INVALIDCALL;
    state_->inScene = false;
    return S_OK;
}

// Shows the whole back buffer in the context's own window; the rectangles, window and region
// passed in are ignored.
HRESULT IDirect3DDevice9::Present(const RECT*, const RECT*, HWND, const void*) {
    D3DDeviceState& s = boundState();
    if (s.inScene) return D3DERR_INVALIDCALL;
    int width = 0, height = 0;
    s.context->drawableSize(&width, &height);
    // A window without an area has nothing to blit to, but the work is still flushed and the
    // buffers swapped, so the frame is completed.
    if (width > 0 && height > 0) {
        s.showBackBuffer(width, height);
    } else {
        glFlush();
        s.context->swapBuffers();
    }
    return S_OK;
}

// Shows the back buffer in one of two ways: read straight into picture memory that the context
// offers, or blitted onto the window's framebuffer and swapped.
void D3DDeviceState::showBackBuffer(int width, int height) {
    const int w = (int)backBuffer->width(), h = (int)backBuffer->height();
    int rowBytes = 0;
    // Reading pixels cannot scale, so the memory is asked for only when window and back buffer
    // have the same size. Null means the blit has to do it.
    void* picture = w == width && h == height ? context->pictureMemory(&rowBytes) : nullptr;
    if (picture) {
        // GL's row 0 is the picture's top row, as it is the memory's.
        bindFramebuffer(backBuffer->framebuffer());
        // GL counts the row length in pixels, here of 4 bytes: 2560 bytes a row are 640 pixels.
        // This allows for memory whose rows are longer than the picture.
        glPixelStorei(GL_PACK_ROW_LENGTH, rowBytes / 4);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, picture);
        // GetRenderTargetData relies on rows without gaps, so the default has to be back.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        context->showPicture();
        return;
    }
    // One blit onto the window's framebuffer, stretched when the sizes
    // differ. Row 0 of the back buffer is GL's y = 0; the window's top is its
    // last row.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           backBuffer->glName(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The destination runs from height down to 0, which turns the picture over, so that row 0
    // lands at the window's top. Equal sizes use nearest filtering for an exact copy.
    glBlitFramebuffer(0, 0, w, h, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                      w == width && h == height ? GL_NEAREST : GL_LINEAR);
    // Left attached, the texture's storage could be kept alive by this framebuffer after a Reset
    // had deleted it.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    context->swapBuffers();
    // The blit changed only the framebuffer bindings: framebuffer 0 is bound
    // now, and known, so that a read-back restores a real binding.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    applied.framebuffer = 0;
}

// ============================================================ the layer's own

const D3DDeviceCounters& IDirect3DDevice9::counters() const { return state_->counters; }
int IDirect3DDevice9::liveObjectCount() const { return state_->liveObjects; }
void IDirect3DDevice9::waitIdle() {
    // Called for its effect: glFinish waits for the commands of whichever context is current, so
    // this device's has to be.
    boundState();
    glFinish();
}
const D3DPRESENT_PARAMETERS& IDirect3DDevice9::presentParameters() const { return state_->params; }
D3DDEVTYPE IDirect3DDevice9::deviceType() const { return state_->type; }
std::string IDirect3DDevice9::rendererName() const { return state_->renderer; }
void IDirect3DDevice9::makeCurrent() { boundState(); }

// Binds on each call, because another device's context may have been made current in between. Code
// that goes on to call GL should get the state from here and not from state_.
D3DDeviceState& IDirect3DDevice9::boundState() {
    state_->context->bind();
    return *state_;
}
// Together with objectDeleted this keeps the number that liveObjectCount returns.
void IDirect3DDevice9::objectCreated() { ++state_->liveObjects; }
void IDirect3DDevice9::objectDeleted() { --state_->liveObjects; }

}  // namespace ondivex
