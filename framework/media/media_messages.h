// The programs' media routines that show their failures in message boxes
// (caption "Critical Error" or "HLSL Compile Error"), over the quiet lookup
// and loading of media_files.h and effect_loading.h.
#pragma once

#include "framework/library_names.h"
#include "media/effect_loading.h"
#include "media/media_files.h"

// S_OK when `path` is not empty and opens for reading. Otherwise shows the
// box "Critical Error: File '<nameToShow>' not found." (caption "Critical
// Error") and returns E_FAIL once it is closed.
HRESULT checkFileExists(const wchar_t* path, const wchar_t* nameToShow);

// Shows what an effect load reported: compiler messages (warnings included)
// in an "HLSL Compile Error" box, any other failure in a "Critical Error" box.
void showEffectReport(const EffectLoadReport& report);

// createEffectFromMedia, with the report shown: a file found nowhere shows
// "Critical Error: File '<name>' not found." and the folders searched;
// compiler messages show in an "HLSL Compile Error" box, and an effect that
// compiled with warnings still loads. Returns S_OK or the failure.
HRESULT loadEffectFile(const wchar_t* name, ID3DXEffect** effect, IDirect3DDevice9* device,
                       const wchar_t* folder, DWORD flags, const D3DXMACRO* macros);

// findEffectNames, with a missing name shown in a "Critical Error" box.
HRESULT lookUpEffectNames(ID3DXEffect* effect, const wchar_t* fileName, const wchar_t* folder,
                          std::initializer_list<EffectName> techniques,
                          std::initializer_list<EffectName> parameters);
