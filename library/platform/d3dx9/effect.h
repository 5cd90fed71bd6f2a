// Effects: GLSL programs with techniques and passes, loaded from effect files
// (the format is described in library/shader/README.md).
//
// An effect is a device object. Parameters and techniques are reached through
// handles (or their names); setting a parameter records its value, and a pass
// uploads only the values that changed since its program last received them.
// Begin saves the render states the technique's passes set and End restores
// them and returns the device to fixed function.
#pragma once

#include <memory>
#include <vector>

#include "d3dx9buffer.h"
#include "d3dx9math.h"
#include "effect_handles.h"
#include "effect_program.h"
#include "platform/d3d9/d3d9device.h"

namespace ondivex {

struct D3DXMACRO {
    const char* Name;
    const char* Definition;  // null defines the name as 1
};

// Begin flag: leave the device states as the passes set them.
constexpr DWORD D3DXFX_DONOTSAVESTATE = 0x1;

class ID3DXEffect : public D3DObject {
public:
    // Effects have no nested parameters: `parent` must be null.
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name);
    D3DXHANDLE GetTechniqueByName(const char* name);

    HRESULT SetFloat(D3DXHANDLE parameter, float value);
    // Takes as many components as the parameter has (float, vec2, vec3, vec4).
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* value);
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* value);
    HRESULT SetInt(D3DXHANDLE parameter, INT value);
    // Holds a reference on the texture until it is replaced or the effect dies.
    HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture);

    HRESULT SetTechnique(D3DXHANDLE technique);
    D3DXHANDLE GetCurrentTechnique();
    HRESULT ValidateTechnique(D3DXHANDLE technique);

    // *passes receives the highest pass number + 1; numbers without a pass
    // fail in BeginPass.
    HRESULT Begin(UINT* passes, DWORD flags);
    HRESULT BeginPass(UINT pass);
    HRESULT CommitChanges();
    HRESULT EndPass();
    HRESULT End();

    HRESULT OnLostDevice() { return S_OK; }
    HRESULT OnResetDevice() { return S_OK; }

private:
    struct Pass {
        bool present = false;
        PassProgram program;
        std::vector<RenderStateSetting> states;
    };
    struct Technique {
        std::vector<Pass> passes;  // indexed by pass number
        std::vector<D3DRENDERSTATETYPE> changedStates;  // by any pass; saved by Begin
        std::vector<DWORD> savedValues;
    };
    enum class Phase { Idle, InTechnique, InPass };

    ID3DXEffect(IDirect3DDevice9* device, const EffectDescription& description,
                std::vector<std::vector<PassProgram>>&& programs);
    ~ID3DXEffect() override;

    EffectParameter* parameter(D3DXHANDLE handle);
    HRESULT setValues(D3DXHANDLE handle, const float* values, size_t count, bool vectorCall);
    void applyParameters(PassProgram& program);

    EffectHandles handles_;
    std::vector<EffectParameter> parameters_;
    std::vector<Technique> techniques_;
    uint32_t currentTechnique_ = 0;
    Phase phase_ = Phase::Idle;
    Pass* activePass_ = nullptr;
    bool restoreStates_ = false;

    friend HRESULT D3DXCreateEffect(IDirect3DDevice9*, const char*, size_t, const char*,
                                    const D3DXMACRO*, void*, DWORD, void*, ID3DXEffect**,
                                    ID3DXBuffer**);
};

// Loads an effect from a file. `include`, `flags` and `pool` are accepted and
// ignored (effects share nothing and GLSL has no includes). On failure *effect is null and
// *errors (when asked for) holds the messages; a successful load with
// compiler warnings returns them in *errors too.
HRESULT D3DXCreateEffectFromFileW(IDirect3DDevice9* device, const wchar_t* path,
                                  const D3DXMACRO* defines, void* include, DWORD flags, void* pool,
                                  ID3DXEffect** effect, ID3DXBuffer** errors);

// The same from text in memory; `fileName` names it in messages.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const char* text, size_t length,
                         const char* fileName, const D3DXMACRO* defines, void* include, DWORD flags,
                         void* pool, ID3DXEffect** effect, ID3DXBuffer** errors);

}  // namespace ondivex
