// The device's GL-side state: what the program has set, what GL holds, and the
// objects the device keeps for its own draws. Internal to platform/d3d9.
#pragma once

#include <memory>
#include <string>

#include "d3d9device.h"
#include "fixed_function.h"
#include "gl.h"

namespace ondivex {

constexpr unsigned kStages = 8;
// Colour targets a draw can write at once: target 0 and the extra targets 1 to 3.
constexpr unsigned kRenderTargets = 4;

// GL names of a texture format.
struct GLFormat {
    GLenum internalFormat, format, type;
    bool forceOpaque;  // X8R8G8B8: alpha reads as 1
};
bool glFormatOf(D3DFORMAT format, GLFormat* out);

class D3DDeviceState {
public:
    D3DDeviceState(IDirect3DDevice9* device, std::unique_ptr<GLContext> context,
                   const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type);
    ~D3DDeviceState();

    HRESULT createBackBuffer();
    void releaseBackBuffer();

    // GL-side helpers for resources.
    void bindForUpload(GLenum target, GLuint texture);
    void forgetTexture(GLuint texture);
    void forgetBuffer(GLuint buffer);
    void forgetProgram(GLuint program);
    // A deleted object leaves every binding that names it.
    void forgetBinding(const D3DObject* object);
    void bindFramebuffer(GLuint framebuffer);
    // Binds `surface` (or none) as colour target `index` and, when that
    // changes the bound set, derives the multi-target state again. Returns
    // whether anything changed; counting a switch is the caller's choice.
    bool bindTarget(unsigned index, IDirect3DSurface9* surface);
    // Binds the framebuffer of the bound targets: target 0's own when it is
    // the only one, the device's multi-target framebuffer otherwise, with the
    // depth buffer that serves them when `useDepth`, else none. Returns
    // whether a depth buffer serves them.
    bool applyRenderTarget(bool useDepth);
    // Attaches the depth buffer that serves a target of this size to the
    // bound framebuffer when `useDepth`, else none; *attached is the serial
    // it holds. Returns whether one serves the target.
    bool attachDepth(UINT width, UINT height, bool useDepth, uint64_t* attached);
    // Attaches the bound targets to the bound multi-target framebuffer and
    // sets its draw buffers, changing only what differs.
    void attachTargets();

    // Draw-time flushes.
    void flushRenderStates();
    // Binds the built-in program for the present state and uploads what it
    // needs; returns it.
    GLuint flushFixedFunction(DWORD fvf);
    void useProgram(GLuint program);
    void bindVertexLayout(GLuint buffer, UINT stride, DWORD fvf);
    HRESULT draw(D3DPRIMITIVETYPE type, UINT firstVertex, UINT primitiveCount);
    // Shows the back buffer in the window, of this size: as pixels into the
    // context's picture memory where it has some, else copied onto the
    // window's default framebuffer, which the context then swaps.
    void showBackBuffer(int width, int height);

    IDirect3DDevice9* device;
    std::unique_ptr<GLContext> context;
    D3DPRESENT_PARAMETERS params;
    D3DDEVTYPE type;
    D3DCAPS9 caps{};
    unsigned programTextureUnits = 0;  // units effects may use, below kUploadUnit
    std::string renderer;
    D3DDeviceCounters counters;
    int liveObjects = 0;

    // What the program has set. Bindings hold no reference: an object that is
    // deleted while bound removes itself (forgetBinding), and a deleted render
    // target leaves the back buffer bound.
    DWORD renderStates[D3DRS_COUNT] = {};
    bool renderStatesDirty = true;
    DWORD stageStates[kStages][D3DTSS_COUNT] = {};
    DWORD samplerStates[kStages][D3DSAMP_COUNT] = {};
    IDirect3DBaseTexture9* stageTextures[kStages] = {};
    D3DMATRIX world{}, view{}, projection{};
    D3DMATRIX transform{};          // world · view · projection
    bool transformDirty = true;     // transform must be recomputed
    bool fixedFunctionStale = true; // the built-in program has not seen the transform
    IDirect3DVertexBuffer9* streamBuffer = nullptr;
    UINT streamOffset = 0, streamStride = 0;
    DWORD fvf = 0;
    // Colour targets; [0] is bound whenever the back buffer exists.
    IDirect3DSurface9* renderTargets[kRenderTargets] = {};
    IDirect3DSurface9* depthStencil = nullptr;
    D3DVIEWPORT9 viewport{};
    bool inScene = false;
    GLuint programOverride = 0;

    // The device's own objects.
    IDirect3DTexture9* backBuffer = nullptr;
    IDirect3DSurface9* backBufferSurface = nullptr;
    IDirect3DSurface9* autoDepth = nullptr;
    GLuint vertexArray = 0;
    GLuint streamingBuffer = 0;
    GLuint presentFramebuffer = 0;  // reads the back buffer when it is copied onto the window
    // Draws into several targets at once; its attachments follow the bound
    // targets at the first draw or clear after they change.
    GLuint multiTargetFramebuffer = 0;
    UINT streamingSize = 0, streamingPosition = 0;
    FixedFunctionProgram fixedFunction;
    GLuint samplers[3][3][5][5] = {};  // [min][mag][addressU][addressV]
    uint64_t nextDepthSerial = 1;

    // Derived from the bound targets whenever they change (bindTarget).
    bool extraTargetsBound = false;  // a target other than 0 is bound
    bool targetsFit = true;          // extra targets are distinct and of target 0's size and format
    bool multiTargetsStale = true;   // the multi-target framebuffer may not hold the bound set

    // What GL holds.
    struct Applied {
        GLuint framebuffer = 0;
        GLuint multiTargetTextures[kRenderTargets] = {};  // at GL_COLOR_ATTACHMENT0 + k
        uint64_t multiTargetDepth = 0;  // serial of the depth buffer attached there
        unsigned multiTargetDrawMask = 0;  // its draw buffers, bit k for attachment k
        GLuint program = 0;
        unsigned activeUnit = 0;
        GLuint unitTexture[kTextureUnits] = {};
        GLenum unitTarget[kTextureUnits] = {};
        GLuint unitSampler[kTextureUnits] = {};
        GLuint layoutBuffer = 0;
        UINT layoutStride = 0;
        DWORD layoutFvf = 0xffffffffu;
        DWORD renderStates[D3DRS_COUNT] = {};
        D3DVIEWPORT9 viewport{};
    } applied;
};

}  // namespace ondivex
