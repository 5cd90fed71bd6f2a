// Loading effect files, with the compiler's messages shown to the user.
#pragma once

#include <initializer_list>

#include "platform/d3dx9/effect.h"

// The macro table every effect is compiled with: PS_PROFILE = ps_2_a.
extern const D3DXMACRO effectMacros[];

// Finds `name` with findMediaFile(name, folder) and creates the effect from
// it. A file found nowhere shows "Critical Error: File '<name>' not found."
// and returns E_FAIL. Compiler messages, warnings included, are shown in an
// "HLSL Compile Error" box; an effect that compiled with warnings still loads.
// Returns S_OK or the creation's failure.
HRESULT loadEffectFile(const wchar_t* name, ID3DXEffect** effect, IDirect3DDevice9* device,
                       const wchar_t* folder, DWORD flags, const D3DXMACRO* macros);

// A technique or parameter an effect's user needs, and where its handle goes.
struct EffectName {
    D3DXHANDLE* handle;
    const char* name;
};

// Looks every technique and parameter up once. When any is missing, shows
// "Critical Error: File '<path>' has no technique 'tX'." (caption "Critical
// Error"; every missing name is listed, <path> is the file that was loaded,
// found in `folder` as loadEffectFile finds it) and returns E_FAIL.
HRESULT lookUpEffectNames(ID3DXEffect* effect, const wchar_t* fileName, const wchar_t* folder,
                          std::initializer_list<EffectName> techniques,
                          std::initializer_list<EffectName> parameters);
