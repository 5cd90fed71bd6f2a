// What the loader reads from an effect file: parameters, sampler states,
// techniques with their passes, the top-level function signatures, and the
// GLSL code shared by every pass (with the effect blocks blanked out).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/d3d9types.h"

namespace ondivex {

enum class ParameterType { Float, Vec2, Vec3, Vec4, Mat4, Int, Sampler2D, SamplerCube };

inline bool isSamplerType(ParameterType type) {
    return type == ParameterType::Sampler2D || type == ParameterType::SamplerCube;
}

struct ParameterDecl {
    std::string name;
    ParameterType type;
    int line;
};

struct SamplerStateDecl {
    std::string sampler;  // name of the sampler uniform it configures
    DWORD minFilter = D3DTEXF_POINT;
    DWORD magFilter = D3DTEXF_POINT;
    DWORD addressU = D3DTADDRESS_CLAMP;
    DWORD addressV = D3DTADDRESS_CLAMP;
    int line = 0;
};

struct RenderStateSetting {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

struct PassDecl {
    std::string name;
    UINT number = 0;  // the digits of the name
    int line = 0;
    std::string vertexFunction, pixelFunction;
    int vertexLine = 0, pixelLine = 0;
    std::vector<RenderStateSetting> states;
};

struct TechniqueDecl {
    std::string name;
    int line = 0;
    std::vector<PassDecl> passes;  // in file order
};

enum class ParameterDirection { In, Out, InOut };

struct FunctionParameter {
    // The GLSL type, after the interpolation qualifier a varying may carry
    // ("noperspective vec2"; the effect's code keeps no such word).
    std::string type;
    std::string name;
    ParameterDirection direction = ParameterDirection::In;
    int line = 0, column = 0;  // where the parameter starts
};

struct FunctionSignature {
    std::string returnType;
    std::string name;
    std::vector<FunctionParameter> parameters;
    int line = 0;
};

struct EffectDescription {
    std::string sharedCode;
    std::vector<ParameterDecl> parameters;
    std::unordered_map<std::string, size_t> parameterIndex;  // name -> index in parameters
    std::vector<SamplerStateDecl> samplerStates;
    std::vector<TechniqueDecl> techniques;
    std::vector<FunctionSignature> functions;  // first declaration of each name
    std::unordered_map<std::string, size_t> functionIndex;  // name -> index in functions

    // Keeps the first declaration of a name.
    void addFunction(FunctionSignature signature) {
        if (functionIndex.try_emplace(signature.name, functions.size()).second)
            functions.push_back(std::move(signature));
    }
    const FunctionSignature* function(const std::string& name) const {
        auto found = functionIndex.find(name);
        return found == functionIndex.end() ? nullptr : &functions[found->second];
    }
};

}  // namespace ondivex
