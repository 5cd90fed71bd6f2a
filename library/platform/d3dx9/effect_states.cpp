/*
 * Turns the text of state assignments into Direct3D 9 constants by searching fixed tables. Each
 * state name leads to a list of the value words it accepts, and lookUpValue searches that list,
 * building the error text from the same list when nothing matches. parseRenderState yields one
 * state and value pair, while applySamplerState writes one or two fields of a sampler declaration.
 */
#include "effect_states.h"

#include <cctype>
#include <string>

namespace ondivex {

namespace {

// The casts to unsigned char matter because tolower is undefined for negative char values, which
// bytes above 127 can be.
bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// Lists of these end with an entry whose name is null; the loops over them have no other stop, so
// a new list needs that entry too.
struct NamedValue {
    const char* name;
    DWORD value;
};

const NamedValue kBooleans[] = {{"true", 1}, {"false", 0}, {nullptr, 0}};
const NamedValue kCullModes[] = {
    {"None", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}, {nullptr, 0}};
// The order here is also the order in which an error message lists the choices.
const NamedValue kBlends[] = {{"One", D3DBLEND_ONE},
                              {"Zero", D3DBLEND_ZERO},
                              {"SrcAlpha", D3DBLEND_SRCALPHA},
                              {"InvSrcAlpha", D3DBLEND_INVSRCALPHA},
                              {nullptr, 0}};
const NamedValue kFillModes[] = {
    {"Solid", D3DFILL_SOLID}, {"Wireframe", D3DFILL_WIREFRAME}, {nullptr, 0}};
const NamedValue kFilters[] = {{"Point", D3DTEXF_POINT}, {"Linear", D3DTEXF_LINEAR}, {nullptr, 0}};
const NamedValue kAddresses[] = {{"Clamp", D3DTADDRESS_CLAMP},
                                 {"Wrap", D3DTADDRESS_WRAP},
                                 {"Mirror", D3DTADDRESS_MIRROR},
                                 {"Border", D3DTADDRESS_BORDER},
                                 {nullptr, 0}};

struct RenderStateName {
    const char* name;
    D3DRENDERSTATETYPE state;
    const NamedValue* values;
};

const RenderStateName kRenderStates[] = {
    {"CullMode", D3DRS_CULLMODE, kCullModes},
    {"ZEnable", D3DRS_ZENABLE, kBooleans},
    {"ZWriteEnable", D3DRS_ZWRITEENABLE, kBooleans},
    {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, kBooleans},
    {"SrcBlend", D3DRS_SRCBLEND, kBlends},
    {"DestBlend", D3DRS_DESTBLEND, kBlends},
    {"FillMode", D3DRS_FILLMODE, kFillModes},
};

// Sampler-state fields a name sets.
enum SamplerField { kMin = 1, kMag = 2, kAddressU = 4, kAddressV = 8 };

struct SamplerStateName {
    const char* name;
    // A combination of SamplerField bits, all of which receive the same value.
    int fields;
    const NamedValue* values;
};

// Filter and Address are shorthands for two fields. Assignments apply in turn, so Filter = Linear
// followed by MinFilter = Point leaves magnification linear and minification point.
const SamplerStateName kSamplerStates[] = {
    {"Filter", kMin | kMag, kFilters},       {"MinFilter", kMin, kFilters},
    {"MagFilter", kMag, kFilters},           {"Address", kAddressU | kAddressV, kAddresses},
    {"AddressU", kAddressU, kAddresses},     {"AddressV", kAddressV, kAddresses},
};

std::string choices(const NamedValue* values) {
    std::string text;
    for (const NamedValue* v = values; v->name; ++v) {
        // Looks one entry ahead: if the terminator comes next, this is the last word and is joined
        // with "or". kCullModes gives "None, CW or CCW".
        if (!text.empty()) text += v[1].name ? ", " : " or ";
        text += v->name;
    }
    return text;
}

// On failure *result is left unwritten, so callers may use it only after true.
bool lookUpValue(std::string_view state, std::string_view value, const NamedValue* values,
                 DWORD* result, std::string* error) {
    for (const NamedValue* v = values; v->name; ++v) {
        if (sameWord(value, v->name)) {
            *result = v->value;
            return true;
        }
    }
    *error = "`" + std::string(value) + "' is not a value of " + std::string(state) +
             " (expected " + choices(values) + ")";
    return false;
}

}  // namespace

bool parseRenderState(std::string_view name, std::string_view value, RenderStateSetting* setting,
                      std::string* error) {
    for (const RenderStateName& entry : kRenderStates) {
        if (!sameWord(name, entry.name)) continue;
        // The state is stored before the value is checked, so the setting is complete only when
        // true is returned.
        setting->state = entry.state;
        return lookUpValue(entry.name, value, entry.values, &setting->value, error);
    }
    *error = "unknown state `" + std::string(name) + "' in a pass";
    return false;
}

bool applySamplerState(std::string_view name, std::string_view value, SamplerStateDecl* sampler,
                       std::string* error) {
    for (const SamplerStateName& entry : kSamplerStates) {
        if (!sameWord(name, entry.name)) continue;
        DWORD result;
        // Returning here before the first write leaves the sampler as it was when the value is
        // unknown.
        if (!lookUpValue(entry.name, value, entry.values, &result, error)) return false;
        if (entry.fields & kMin) sampler->minFilter = result;
        if (entry.fields & kMag) sampler->magFilter = result;
        if (entry.fields & kAddressU) sampler->addressU = result;
        if (entry.fields & kAddressV) sampler->addressV = result;
        return true;
    }
    *error = "unknown sampler state `" + std::string(name) + "'";
    return false;
}

}  // namespace ondivex
