// Loading effect files, with the compiler's messages shown to the user.
#pragma once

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
