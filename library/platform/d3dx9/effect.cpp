/*
 * Turns a parsed effect and its built programs into a device object that records parameter values
 * and applies them pass by pass. The setters resolve a handle to an index into one shared
 * parameter array and raise a version when a number changes; textures are swapped without a
 * version. Drawing follows a fixed order kept in phase_: Begin, then BeginPass, any CommitChanges
 * and EndPass for each pass, then End. A call out of that order returns D3DERR_INVALIDCALL and
 * leaves the device untouched.
 */
#include "effect.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace ondivex {

namespace {

std::vector<std::string> parameterNames(const EffectDescription& description) {
    std::vector<std::string> names;
    for (const ParameterDecl& p : description.parameters) names.push_back(p.name);
    return names;
}

std::vector<std::string> techniqueNames(const EffectDescription& description) {
    std::vector<std::string> names;
    for (const TechniqueDecl& t : description.techniques) names.push_back(t.name);
    return names;
}

// Number of floats a type holds. Int and the samplers give 0, and that is what makes setValues
// refuse them: 0 equals neither 1 nor 16 and lies outside the 1..4 accepted for vectors.
size_t componentCount(ParameterType type) {
    switch (type) {
        case ParameterType::Float: return 1;
        case ParameterType::Vec2: return 2;
        case ParameterType::Vec3: return 3;
        case ParameterType::Vec4: return 4;
        case ParameterType::Mat4: return 16;
        default: return 0;
    }
}

}  // namespace

ID3DXEffect::ID3DXEffect(IDirect3DDevice9* device, const EffectDescription& description,
                         std::vector<std::vector<PassProgram>>&& programs)
    : D3DObject(device),
      handles_(parameterNames(description), techniqueNames(description)) {
    // The keys are views into the description's strings, so the map must not outlive this
    // constructor. Two blocks for the same sampler leave the later one in force.
    std::unordered_map<std::string_view, const SamplerStateDecl*> samplerStates;
    for (const SamplerStateDecl& s : description.samplerStates) samplerStates[s.sampler] = &s;
    // Entries keep the order of description.parameters, because an index found by handles_ is used
    // directly on this array. It is not resized afterwards, so pointers returned by parameter()
    // stay valid.
    parameters_.resize(description.parameters.size());
    for (size_t i = 0; i < parameters_.size(); ++i) {
        const ParameterDecl& decl = description.parameters[i];
        parameters_[i].type = decl.type;
        if (!isSamplerType(decl.type)) continue;
        SamplerStateDecl sampler;  // point filtering and clamping unless the file says otherwise
        auto found = samplerStates.find(decl.name);
        if (found != samplerStates.end()) sampler = *found->second;
        parameters_[i].sampler = device->samplerObject(sampler.minFilter, sampler.magFilter,
                                                       sampler.addressU, sampler.addressV);
    }
    techniques_.resize(description.techniques.size());
    for (size_t t = 0; t < techniques_.size(); ++t) {
        const TechniqueDecl& decl = description.techniques[t];
        Technique& technique = techniques_[t];
        UINT passCount = 0;
        // Slots are counted by highest number, not by how many passes there are: passes numbered 0
        // and 2 give 3 slots, and slot 1 keeps present == false.
        for (const PassDecl& pass : decl.passes) passCount = std::max(passCount, pass.number + 1);
        technique.passes.resize(passCount);
        for (size_t p = 0; p < decl.passes.size(); ++p) {
            Pass& pass = technique.passes[decl.passes[p].number];
            pass.present = true;
            // `programs` follows file order (p) while the slot follows the pass number, so the two
            // indexes differ when passes are written out of order. The move hands the program to
            // the effect, whose destructor deletes it.
            pass.program = std::move(programs[t][p]);
            pass.states = decl.passes[p].states;
            // Collects the union without duplicates: a pass setting A and B and another setting B
            // and C give A, B, C. Begin and End then handle each state once.
            for (const RenderStateSetting& setting : pass.states)
                if (std::find(technique.changedStates.begin(), technique.changedStates.end(),
                              setting.state) == technique.changedStates.end())
                    technique.changedStates.push_back(setting.state);
        }
        // Kept the same length as changedStates, since Begin and End pair the two by index.
        technique.savedValues.resize(technique.changedStates.size());
    }
}

// Gives back the texture references taken by SetTexture, then deletes the programs. Slots for
// missing pass numbers go through the same call with a default PassProgram.
ID3DXEffect::~ID3DXEffect() {
    for (EffectParameter& parameter : parameters_)
        if (parameter.texture) parameter.texture->Release();
    for (Technique& technique : techniques_)
        for (Pass& pass : technique.passes) deletePassProgram(device(), pass.program);
}

D3DXHANDLE ID3DXEffect::GetParameterByName(D3DXHANDLE parent, const char* name) {
    if (parent) return nullptr;
    int index = handles_.find(HandleKind::Parameter, name);
    return index < 0 ? nullptr : handles_.handle(HandleKind::Parameter, (uint32_t)index);
}

D3DXHANDLE ID3DXEffect::GetTechniqueByName(const char* name) {
    int index = handles_.find(HandleKind::Technique, name);
    return index < 0 ? nullptr : handles_.handle(HandleKind::Technique, (uint32_t)index);
}

EffectParameter* ID3DXEffect::parameter(D3DXHANDLE handle) {
    int index = handles_.find(HandleKind::Parameter, handle);
    return index < 0 ? nullptr : &parameters_[index];
}

HRESULT ID3DXEffect::setValues(D3DXHANDLE handle, const float* values, size_t count,
                               bool vectorCall) {
    EffectParameter* p = parameter(handle);
    if (!p || !values) return D3DERR_INVALIDCALL;
    size_t components = componentCount(p->type);
    // A matrix needs exactly 16 floats. SetVector fits anything of 1 to 4 components, and other
    // calls must match the count exactly.
    bool fits = p->type == ParameterType::Mat4 ? count == 16
                : vectorCall                   ? components >= 1 && components <= 4
                                               : components == count;
    if (!fits) return D3DERR_INVALIDCALL;
    // For SetVector on a vec2 this is min(4, 2) = 2, so z and w are ignored.
    size_t n = std::min(count, components);
    // The comparison is bitwise: setting an equal value again leaves the version alone, while 0.0
    // followed by -0.0 counts as a change.
    if (std::memcmp(p->values, values, n * sizeof(float)) != 0) {
        std::memcpy(p->values, values, n * sizeof(float));
        ++p->version;
    }
    return S_OK;
}

HRESULT ID3DXEffect::SetFloat(D3DXHANDLE handle, float value) {
    EffectParameter* p = parameter(handle);
    // Conversion truncates toward zero, so 2.7 is stored as 2. SetInt forwards the other way only
    // for Float parameters, so the two cannot call each other endlessly.
    if (p && p->type == ParameterType::Int) return SetInt(handle, (INT)value);
    return setValues(handle, &value, 1, false);
}

HRESULT ID3DXEffect::SetVector(D3DXHANDLE handle, const D3DXVECTOR4* value) {
    return setValues(handle, value ? &value->x : nullptr, 4, true);
}

HRESULT ID3DXEffect::SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* value) {
    return setValues(handle, value ? &value->m[0][0] : nullptr, 16, false);
}

HRESULT ID3DXEffect::SetInt(D3DXHANDLE handle, INT value) {
    EffectParameter* p = parameter(handle);
    if (p && p->type == ParameterType::Float) return SetFloat(handle, (float)value);
    if (!p || p->type != ParameterType::Int) return D3DERR_INVALIDCALL;
    if (p->intValue != value) {
        p->intValue = value;
        ++p->version;
    }
    return S_OK;
}

HRESULT ID3DXEffect::SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture) {
    EffectParameter* p = parameter(handle);
    if (!p || !isSamplerType(p->type)) return D3DERR_INVALIDCALL;
    if (texture) {
        D3DRESOURCETYPE wanted =
            p->type == ParameterType::Sampler2D ? D3DRTYPE_TEXTURE : D3DRTYPE_CUBETEXTURE;
        if (texture->GetType() != wanted || texture->pool() == D3DPOOL_SYSTEMMEM)
            return D3DERR_INVALIDCALL;
        // The new reference is taken before the old one is dropped. Setting the same texture again
        // while the effect holds its last reference goes 1, 2, 1 and never reaches 0.
        texture->AddRef();
    }
    if (p->texture) p->texture->Release();
    p->texture = texture;
    return S_OK;
}

HRESULT ID3DXEffect::SetTechnique(D3DXHANDLE handle) {
    int index = handles_.find(HandleKind::Technique, handle);
    // Refused between Begin and End, because both look up the current technique; a switch in
    // between would restore the wrong set of saved states.
    if (index < 0 || phase_ != Phase::Idle) return D3DERR_INVALIDCALL;
    currentTechnique_ = (uint32_t)index;
    return S_OK;
}

D3DXHANDLE ID3DXEffect::GetCurrentTechnique() {
    return handles_.handle(HandleKind::Technique, currentTechnique_);
}

HRESULT ID3DXEffect::ValidateTechnique(D3DXHANDLE handle) {
    // Every pass of a loaded effect has linked; an effect that fails to link is not created.
    return handles_.find(HandleKind::Technique, handle) < 0 ? D3DERR_INVALIDCALL : S_OK;
}

HRESULT ID3DXEffect::Begin(UINT* passes, DWORD flags) {
    if (phase_ != Phase::Idle) return D3DERR_INVALIDCALL;
    Technique& technique = techniques_[currentTechnique_];
    restoreStates_ = !(flags & D3DXFX_DONOTSAVESTATE);
    if (restoreStates_)
        for (size_t i = 0; i < technique.changedStates.size(); ++i)
            device()->GetRenderState(technique.changedStates[i], &technique.savedValues[i]);
    if (passes) *passes = (UINT)technique.passes.size();
    phase_ = Phase::InTechnique;
    return S_OK;
}

void ID3DXEffect::applyParameters(PassProgram& program) {
    uploadChangedUniforms(device(), program, parameters_.data());
    // Bound on every call, since SetTexture raises no version that could show a change.
    for (const SamplerSlot& slot : program.samplers) {
        const EffectParameter& p = parameters_[slot.parameter];
        device()->bindTextureUnit(slot.unit, p.texture, p.sampler);
    }
}

HRESULT ID3DXEffect::BeginPass(UINT number) {
    Technique& technique = techniques_[currentTechnique_];
    if (phase_ != Phase::InTechnique || number >= technique.passes.size() ||
        !technique.passes[number].present)
        return D3DERR_INVALIDCALL;
    Pass& pass = technique.passes[number];
    device()->setDrawProgram(pass.program.program);
    applyParameters(pass.program);
    for (const RenderStateSetting& setting : pass.states)
        device()->SetRenderState(setting.state, setting.value);
    // Points into a vector that keeps its size after construction, so it stays valid until EndPass
    // clears it.
    activePass_ = &pass;
    phase_ = Phase::InPass;
    return S_OK;
}

// Values and textures set after BeginPass reach the program only through this call. Render states
// of the pass are not applied again.
HRESULT ID3DXEffect::CommitChanges() {
    if (phase_ != Phase::InPass) return D3DERR_INVALIDCALL;
    device()->setDrawProgram(activePass_->program.program);
    applyParameters(activePass_->program);
    return S_OK;
}

// Leaves the program and render states on the device. A state set by one pass therefore carries
// into the next unless that pass sets it too, and is put back only in End.
HRESULT ID3DXEffect::EndPass() {
    if (phase_ != Phase::InPass) return D3DERR_INVALIDCALL;
    activePass_ = nullptr;
    phase_ = Phase::InTechnique;
    return S_OK;
}

HRESULT ID3DXEffect::End() {
    if (phase_ != Phase::InTechnique) return D3DERR_INVALIDCALL;
    Technique& technique = techniques_[currentTechnique_];
    if (restoreStates_)
        for (size_t i = 0; i < technique.changedStates.size(); ++i)
            device()->SetRenderState(technique.changedStates[i], technique.savedValues[i]);
    device()->setDrawProgram(0);
    phase_ = Phase::Idle;
    return S_OK;
}

}  // namespace ondivex
