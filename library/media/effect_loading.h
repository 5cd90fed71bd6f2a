// Loading effect files from the media folders, without showing anything: a
// failure comes back with a message that names the file, what is missing and
// where it was looked for, and the caller decides how to show it
// (media_messages.h shows it in a box).
#pragma once

#include <string>
#include <vector>

#include "media/media_owner.h"
#include "platform/d3dx9/effect.h"

namespace ondivex {

// The macro table every effect is compiled with: PS_PROFILE = ps_2_a.
extern const D3DXMACRO effectMacros[];

// Why an effect could not be loaded.
enum class EffectFailure {
    none,
    fileNotFound,   // found in none of the media folders
    compileFailed,  // the message is the compiler's
    nameMissing,    // a technique or parameter the caller needs is not in it
};

// What loading an effect reports besides its result.
struct EffectLoadReport {
    EffectFailure failure = EffectFailure::none;
    // The failure's message: "Critical Error: File '<name>' not found." and
    // the folders searched (see mediaSearchText), the compiler's messages, or
    // "Critical Error: File '<path>' has no technique 'tX'." with the folders.
    std::wstring message;
    // The compiler's messages on an effect that was created (warnings).
    std::wstring warnings;
};

// Finds `name` with findMediaFile(name, folder) and creates the effect from
// it. Returns S_OK (with any warnings in the report), E_FAIL for a file found
// nowhere, or the creation's failure; on failure *effect is null.
// `owner` chooses the folders searched (media_files.h).
HRESULT createEffectFromMedia(const wchar_t* name, ID3DXEffect** effect, IDirect3DDevice9* device,
                              const wchar_t* folder, DWORD flags, const D3DXMACRO* macros,
                              EffectLoadReport* report, MediaOwner owner = MediaOwner::program);

// A technique or parameter an effect's user needs, and where its handle goes.
struct EffectName {
    D3DXHANDLE* handle;
    const char* name;
};

// Looks every technique and parameter up once. When any is missing, the
// report's message lists every missing name ("Critical Error: File
// '<path>' has no technique 'tX', parameter 'fY'.", <path> the file that was
// loaded, found in `folder` as createEffectFromMedia finds it) with the
// folders searched, and the result is E_FAIL.
HRESULT findEffectNames(ID3DXEffect* effect, const wchar_t* fileName, const wchar_t* folder,
                        const std::vector<EffectName>& techniques,
                        const std::vector<EffectName>& parameters, EffectLoadReport* report,
                        MediaOwner owner = MediaOwner::program);

// Where `name` is looked for, to follow "Looked for ": the candidates
// (folder + name, ./name, ../name) and the media folders in their order, the
// one named by ONDIVEX_DATA_DIR marked, or a word on that variable when unset.
std::wstring mediaSearchText(const wchar_t* name, const wchar_t* folder,
                             MediaOwner owner = MediaOwner::program);

}  // namespace ondivex
