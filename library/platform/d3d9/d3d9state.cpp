// The device's GL-side state: lazy application of render states, texture
// units, framebuffers and vertex layouts, so that a draw makes GL calls only
// for what changed.
#include "d3d9state.h"

#include <cstring>

namespace ondivex {

// D3D names channels from the high byte down, so in little-endian memory the 8-bit formats lie as
// B, G, R, A, hence GL_BGRA. X8R8G8B8 has the same storage as A8R8G8B8 and differs only in the
// last flag. For any other format the result is false and out is left untouched.
bool glFormatOf(D3DFORMAT format, GLFormat* out) {
    switch (format) {
        case D3DFMT_R32F: *out = {GL_R32F, GL_RED, GL_FLOAT, false}; return true;
        case D3DFMT_A32B32G32R32F: *out = {GL_RGBA32F, GL_RGBA, GL_FLOAT, false}; return true;
        case D3DFMT_A8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false}; return true;
        case D3DFMT_X8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true}; return true;
        default: return false;
    }
}

D3DDeviceState::D3DDeviceState(IDirect3DDevice9* owner, std::unique_ptr<GLContext> ctx,
                               const D3DPRESENT_PARAMETERS& presentParams, D3DDEVTYPE deviceType)
    : device(owner), context(std::move(ctx)), params(presentParams), type(deviceType) {
    // The documented defaults of the states in use.
    renderStates[D3DRS_ZENABLE] = params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
    renderStates[D3DRS_ZWRITEENABLE] = 1;
    renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates[D3DRS_LIGHTING] = 1;
    renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
    renderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (unsigned stage = 0; stage < kStages; ++stage) {
        // Only stage 0 starts enabled. It multiplies the texture's colour with the current colour
        // but takes alpha from the texture alone.
        stageStates[stage][D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        stageStates[stage][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        stageStates[stage][D3DTSS_COLORARG2] = D3DTA_CURRENT;
        stageStates[stage][D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        stageStates[stage][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        stageStates[stage][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        samplerStates[stage][D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        samplerStates[stage][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        samplerStates[stage][D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        samplerStates[stage][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        samplerStates[stage][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        samplerStates[stage][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    }
    // Sets the diagonals for identity matrices; the other elements are not written here.
    for (int i = 0; i < 4; ++i) world.m[i][i] = view.m[i][i] = projection.m[i][i] = 1.0f;
    // GL's own defaults, so that the first flush changes only what differs.
    applied.renderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
    applied.renderStates[D3DRS_ZENABLE] = D3DZB_FALSE;
    applied.renderStates[D3DRS_ZWRITEENABLE] = 1;
    applied.renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    applied.renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    // Culling and the depth function differ from the wanted defaults above (none against CCW, less
    // against less-or-equal), so a flush sends them unless the caller has changed them to match.
    applied.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
    applied.renderStates[D3DRS_ZFUNC] = D3DCMP_LESS;
    applied.renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
    applied.renderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
}

D3DDeviceState::~D3DDeviceState() = default;

// Uploads use a unit of their own, so the textures bound for drawing stay in place. The bind is
// made without a cache check but is recorded, so that forgetTexture can clear it. The upload unit
// stays active afterwards; bindTextureUnit compares activeUnit and switches when it has to.
void D3DDeviceState::bindForUpload(GLenum target, GLuint texture) {
    if (applied.activeUnit != kUploadUnit) {
        glActiveTexture(GL_TEXTURE0 + kUploadUnit);
        applied.activeUnit = kUploadUnit;
    }
    glBindTexture(target, texture);
    applied.unitTexture[kUploadUnit] = texture;
    applied.unitTarget[kUploadUnit] = target;
}

// texture must not be 0, which marks an empty slot and would match all of those. The base
// texture's destructor checks this and calls here before it deletes the name.
void D3DDeviceState::forgetTexture(GLuint texture) {
    // GL unbinds a deleted texture; a later texture may get the same name.
    for (unsigned unit = 0; unit < kTextureUnits; ++unit)
        if (applied.unitTexture[unit] == texture) applied.unitTexture[unit] = 0;
    // GL detaches a deleted texture from the bound framebuffer only; the
    // multi-target framebuffer lets go of it here.
    for (unsigned k = 0; k < kRenderTargets; ++k)
        if (applied.multiTargetTextures[k] == texture) {
            // The detach acts on whichever framebuffer is bound, so the multi-target one must be
            // bound first. It stays bound, and applied.framebuffer records that. Left attached,
            // the deleted texture's storage would live on.
            bindFramebuffer(multiTargetFramebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + k, GL_TEXTURE_2D, 0, 0);
            applied.multiTargetTextures[k] = 0;
        }
}

// Clearing the entry makes the next bindVertexLayout miss its cache, so a new buffer that gets the
// same name has its attribute pointers set up afresh.
void D3DDeviceState::forgetBuffer(GLuint buffer) {
    if (applied.layoutBuffer == buffer) {
        applied.layoutBuffer = 0;
        applied.layoutFvf = 0xffffffffu;
    }
}

// Both places must let go: the override would otherwise name a deleted program, and the cached
// name could hide the need to bind a new program that reuses it.
void D3DDeviceState::forgetProgram(GLuint program) {
    if (programOverride == program) programOverride = 0;
    if (applied.program == program) applied.program = 0;
}

// Called from destructors, so object is only compared by address. The pointers are cleared without
// a Release, because these bindings are not counted references.
void D3DDeviceState::forgetBinding(const D3DObject* object) {
    for (auto*& texture : stageTextures)
        if (texture == object) texture = nullptr;
    if (streamBuffer == object) streamBuffer = nullptr;
    if (depthStencil == object) depthStencil = nullptr;
    if (renderTargets[0] == object) {
        // Target 0 falls back to the back buffer, unless the back buffer's own surface is the one
        // going away. The viewport then covers the whole back buffer, since the old one was meant
        // for the lost target.
        IDirect3DSurface9* fallback = backBufferSurface != object ? backBufferSurface : nullptr;
        bindTarget(0, fallback);
        if (fallback) {
            viewport = {0, 0, backBuffer->width(), backBuffer->height(), 0.0f, 1.0f};
            ++counters.targetSwitches;
        }
    }
    // The other targets have no fallback and become empty. A switch is counted only when
    // bindTarget returns true.
    for (unsigned k = 1; k < kRenderTargets; ++k)
        if (renderTargets[k] == object && bindTarget(k, nullptr)) ++counters.targetSwitches;
}

// Framebuffer binds must go through here: a direct glBindFramebuffer would leave the cached name
// wrong, and a later call could then skip a bind that is needed.
void D3DDeviceState::bindFramebuffer(GLuint framebuffer) {
    if (applied.framebuffer == framebuffer) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    applied.framebuffer = framebuffer;
}

namespace {

// D3DBLEND_ONE and factors not listed here both end in the default, GL_ONE.
GLenum glBlendOf(DWORD blend) {
    switch (blend) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        default: return GL_ONE;
    }
}

// Both APIs define subtract as source minus destination and reverse subtract as the opposite, so
// the names map directly. Add is also the result for unknown values.
GLenum glBlendOpOf(DWORD op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN: return GL_MIN;
        case D3DBLENDOP_MAX: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

// The default covers D3DCMP_LESSEQUAL, the state's initial value, as well as unknown values.
GLenum glCompareOf(DWORD func) {
    switch (func) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        case D3DCMP_ALWAYS: return GL_ALWAYS;
        default: return GL_LEQUAL;
    }
}

}  // namespace

// Compares the wanted states with those last sent and makes GL calls only for the differences.
// Setting a state and then setting it back before a flush costs no GL call for it.
void D3DDeviceState::flushRenderStates() {
    if (!renderStatesDirty) return;
    renderStatesDirty = false;
    DWORD* want = renderStates;
    DWORD* have = applied.renderStates;
    auto changed = [&](D3DRENDERSTATETYPE s) { return want[s] != have[s]; };

    if (changed(D3DRS_FILLMODE)) {
        GLenum mode = want[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                      : want[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                : GL_FILL;
        glPolygonMode(GL_FRONT_AND_BACK, mode);
    }
    if (changed(D3DRS_CULLMODE)) {
        // Row 0 is GL's y = 0, so a triangle clockwise on the screen (y down)
        // is counter-clockwise to GL.
        if (want[D3DRS_CULLMODE] == D3DCULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            // A change between CW and CCW finds culling already on, so only the face to cull is
            // sent again.
            if (have[D3DRS_CULLMODE] == D3DCULL_NONE) glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            // D3DCULL_CCW drops triangles that are counter-clockwise on the screen. Those are
            // clockwise to GL, and with GL_CCW as the front they are back faces, hence GL_BACK.
            glCullFace(want[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        }
    }
    if (changed(D3DRS_ZENABLE)) {
        // Any nonzero value turns the ordinary depth test on. With the test off, GL writes no
        // depth either, whatever the depth mask says.
        if (want[D3DRS_ZENABLE]) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
    }
    if (changed(D3DRS_ZWRITEENABLE)) glDepthMask(want[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (changed(D3DRS_ZFUNC)) glDepthFunc(glCompareOf(want[D3DRS_ZFUNC]));
    if (changed(D3DRS_ALPHABLENDENABLE)) {
        if (want[D3DRS_ALPHABLENDENABLE]) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
    }
    // glBlendFunc sets both factors together, so a change in either one sends both.
    if (changed(D3DRS_SRCBLEND) || changed(D3DRS_DESTBLEND))
        glBlendFunc(glBlendOf(want[D3DRS_SRCBLEND]), glBlendOf(want[D3DRS_DESTBLEND]));
    if (changed(D3DRS_BLENDOP)) glBlendEquation(glBlendOpOf(want[D3DRS_BLENDOP]));
    if (changed(D3DRS_COLORWRITEENABLE)) {
        DWORD mask = want[D3DRS_COLORWRITEENABLE];
        glColorMask(mask & 4 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE,
                    mask & 1 ? GL_TRUE : GL_FALSE, mask & 8 ? GL_TRUE : GL_FALSE);
    }
    // Copies the whole array, so states without a GL call in this method, such as lighting, also
    // count as applied.
    std::memcpy(have, want, sizeof applied.renderStates);
}

// Describes one interleaved vertex to GL: attribute 0 is the position, 2 the colour and 1 the
// texture coordinates. offset advances in memory order. An untransformed position with colour and
// texture coordinates puts them at 0, 12 and 16, for 24 bytes; with XYZRHW they are at 0, 16 and
// 20, for 28.
void D3DDeviceState::bindVertexLayout(GLuint buffer, UINT stride, DWORD layout) {
    if (applied.layoutBuffer == buffer && applied.layoutStride == stride &&
        applied.layoutFvf == layout)
        return;
    // Each glVertexAttribPointer call captures the buffer bound at that moment, so this bind has
    // to come first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    size_t offset = 0;
    if (layout & D3DFVF_XYZRHW) {
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, (GLsizei)stride, (void*)offset);
        offset += 16;
    } else {
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, (GLsizei)stride, (void*)offset);
        offset += 12;
    }
    glEnableVertexAttribArray(0);
    if (layout & D3DFVF_DIFFUSE) {
        // A D3DCOLOR is stored B, G, R, A in memory.
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)stride,
                              (void*)offset);
        glEnableVertexAttribArray(2);
        offset += 4;
    } else {
        // With its array off, an attribute takes one constant value for all vertices. White leaves
        // a texture's colour unchanged when the two are multiplied.
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (layout & D3DFVF_TEX1) {
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, (GLsizei)stride, (void*)offset);
        glEnableVertexAttribArray(1);
    } else {
        // Vertices without texture coordinates all read (0, 0).
        glDisableVertexAttribArray(1);
        glVertexAttrib2f(1, 0.0f, 0.0f);
    }
    // This record is what lets the next call with the same three values return early. Vertex
    // buffer Unlock and forgetBuffer reset it when it no longer holds.
    applied.layoutBuffer = buffer;
    applied.layoutStride = stride;
    applied.layoutFvf = layout;
}

}  // namespace ondivex
