// The graphics device over OpenGL 3.3 core.
//
// Offers the device operations the program calls, under their own names:
// resource creation, render targets and viewports, clears, draws from vertex
// buffers and user memory, the render, texture-stage and sampler states in use,
// transforms, scenes and presenting. Conventions, handled here and nowhere else:
//   - row 0 of every texture and surface is its top row; clip-space y = +1 is
//     the top row of the render target (the layer flips y in every vertex stage);
//   - clip-space z runs from 0 to w, as the program's matrices produce it;
//   - pixel centres are OpenGL's: a full-target quad with texture coordinates
//     0..1 samples texel (i, j) at ((i + 1/2)/W, (j + 1/2)/H);
//   - setting render target 0 makes the viewport cover the whole target.
// Render targets 1 to 3 are extra colour targets (render-target textures, not
// the back buffer): while one is bound, draws and clears write every bound
// target, colour output k of the pixel function going to target k. They must
// be distinct and have target 0's size and format, or draws and clears fail
// with D3DERR_INVALIDCALL and write nothing. A target the pass does not write
// gets undefined values.
// Draws without an effect pass use a built-in program that implements the
// fixed-function states listed in d3d9types.h (transforms, texture stage 0,
// diffuse colour, fill mode, culling, blending, depth).
//
// Effects draw with GLSL programs that they build through the device (the
// programs section below): only this folder talks to GL.
//
// What it does not do: index buffers, mip chains,
// lighting, more than one texture stage in fixed function.
//
// Cost: a state call records the value; GL calls are made only when a draw or
// clear needs a state that differs from what GL holds. Nothing waits for the
// GPU except GetRenderTargetData and waitIdle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "d3d9resources.h"
#include "gl_context.h"

namespace ondivex {

// Work the device has done since creation; tests and tools read it to show
// that a frame creates nothing and reads nothing back.
struct D3DDeviceCounters {
    uint64_t draws = 0;
    uint64_t targetSwitches = 0;  // render-target changes, at any index
    uint64_t uploads = 0;         // UpdateSurface, UpdateTexture
    uint64_t readBacks = 0;       // GetRenderTargetData
    uint64_t textureCreations = 0;
};

class D3DDeviceState;  // everything GL-side, in d3d9state.h

// Texture units the device manages; the last one is kept for creating and
// filling textures, so effects may use units 0 to kUploadUnit - 1.
constexpr unsigned kTextureUnits = 16;
constexpr unsigned kUploadUnit = kTextureUnits - 1;

class IDirect3DDevice9 : public D3DObject {
public:
    // Creates a device on a current GL context; takes ownership of the context.
    // On failure *device is null and the result says why.
    static HRESULT create(std::unique_ptr<GLContext> context, const D3DPRESENT_PARAMETERS& params,
                          D3DDEVTYPE type, IDirect3DDevice9** device);

    // ---- resources
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared);
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* shared);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, DWORD multisample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* shared);
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                          IDirect3DSurface9* destination, const POINT* destinationPoint);
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination);
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination);
    // Copies a rectangle of one render target into a rectangle of another of
    // the same format (or from A8R8G8B8 into X8R8G8B8), scaled with the
    // filter (none and point: nearest); null rectangles are whole surfaces.
    // Other formats, rectangles outside their surface or empty, a texture
    // copied onto itself and other filters are refused with
    // D3DERR_INVALIDCALL. Neither the viewport nor any render
    // state applies. An unscaled copy costs about a memory copy on a
    // software rasteriser, far less than a pass over the same pixels.
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                        IDirect3DSurface9* destination, const RECT* destinationRect,
                        D3DTEXTUREFILTERTYPE filter);
    HRESULT EvictManagedResources() { return S_OK; }

    // ---- targets
    // Index 0 to caps.NumSimultaneousRTs - 1. Target 0 takes a surface and
    // sets the viewport to its size; a null surface unbinds target 1, 2 or 3.
    // The device holds no reference: a target that is released unbinds
    // itself (target 0 falls back to the back buffer).
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface);
    // D3DERR_NOTFOUND for an index with no target.
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);
    HRESULT GetBackBuffer(UINT swapChain, UINT index, int type, IDirect3DSurface9** surface);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport);
    HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil);

    // ---- drawing
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
    HRESULT SetFVF(DWORD fvf);
    HRESULT GetFVF(DWORD* fvf);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride);

    // ---- states
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value);
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);

    // ---- frames
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Present(const RECT* source, const RECT* destination, HWND window, const void* dirty);
    HRESULT TestCooperativeLevel() { return S_OK; }
    // Gives the back buffer a new size (the framework's reset); every render
    // target binding returns to the back buffer.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params);
    HRESULT GetDeviceCaps(D3DCAPS9* caps);
    // The caps a device of this type has on a driver whose textures reach
    // maxTextureSize texels a side (what the framework offers before a device exists).
    // NumSimultaneousRTs is 4; a device lowers it to what its driver offers
    // (OpenGL 3.3 core guarantees 8).
    static void describeCaps(D3DDEVTYPE type, UINT maxTextureSize, D3DCAPS9* caps);

    // ---- the layer's own
    const D3DDeviceCounters& counters() const;
    // Objects created on this device and not yet deleted.
    int liveObjectCount() const;
    // Blocks until the GPU has finished all work issued so far.
    void waitIdle();
    const D3DPRESENT_PARAMETERS& presentParameters() const;
    D3DDEVTYPE deviceType() const;
    std::string rendererName() const;
    // Makes the device's GL context current (for code that calls GL
    // directly). Every device call that reaches GL does so itself, so that
    // several devices can be used side by side on one thread.
    void makeCurrent();

    // ---- programs, for the effect layer
    // GLSL 3.30 core programs of one vertex and one fragment shader. Shaders
    // and programs are named by the device's handles; 0 is none. Compiling
    // and linking append the driver's log to *log, which may hold warnings
    // when they succeed.
    enum class ShaderStage { Vertex, Fragment };
    // 0 when the source does not compile.
    GLuint_t compileShader(ShaderStage stage, const std::string& source, std::string* log);
    void deleteShader(GLuint_t shader);
    // 0 when the shaders do not link. The shaders may be deleted afterwards.
    GLuint_t linkProgram(GLuint_t vertexShader, GLuint_t fragmentShader, std::string* log);
    // Deletes the program; a draw program that it was returns to fixed function.
    void deleteProgram(GLuint_t program);
    // The uniforms the linked program uses (others were optimised away).
    struct ProgramUniform {
        std::string name;
        int location;
    };
    std::vector<ProgramUniform> activeUniforms(GLuint_t program);
    // Texture units the samplers of a program may use: 0 to this number - 1.
    unsigned programTextureUnits() const;
    // Uniform uploads into `program` (not necessarily the draw program). A
    // matrix is row-major and acts on row vectors (v' = v · M); it is uploaded
    // so that `v * m` in GLSL is that product. A sampler takes its texture
    // unit as an int.
    void setUniformFloats(GLuint_t program, int location, const float* values, int count);
    void setUniformMatrix(GLuint_t program, int location, const float rowMajor[16]);
    void setUniformInt(GLuint_t program, int location, int value);
    // The program of the following draws; 0 returns them to fixed function.
    void setDrawProgram(GLuint_t program);
    // A texture (or none) on a texture unit, sampled through a sampler object.
    void bindTextureUnit(unsigned unit, const IDirect3DBaseTexture9* texture, GLuint_t sampler);
    // A sampler object for the given filter and address modes, made once and kept.
    GLuint_t samplerObject(DWORD minFilter, DWORD magFilter, DWORD addressU, DWORD addressV);

    // Bookkeeping of D3DObject.
    void objectCreated();
    void objectDeleted();

private:
    IDirect3DDevice9();
    // Makes `program` GL's current program for uniform uploads; the next draw
    // does not bind it again.
    void bindProgramForUpload(GLuint_t program);
    // The GL-side state (d3d9state.h), with the device's context made
    // current, for the device's own objects.
    D3DDeviceState& deviceState() { return boundState(); }
    D3DDeviceState& boundState();
    HRESULT createTextureObject(UINT width, UINT height, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, bool counted, IDirect3DTexture9** texture);
    HRESULT createDepthObject(UINT width, UINT height, bool counted, IDirect3DSurface9** surface);
    ~IDirect3DDevice9() override;

    std::unique_ptr<D3DDeviceState> state_;
    friend class D3DDeviceState;
    friend class IDirect3DBaseTexture9;
    friend class IDirect3DTexture9;
    friend class IDirect3DSurface9;
    friend class IDirect3DVertexBuffer9;
};

}  // namespace ondivex
