/*
 * Creates effects from files on disk and resolves their technique and parameter handles, reporting
 * trouble in message boxes. loadEffectFile runs first, since lookUpEffectNames needs the effect it
 * creates. Both search with findMediaFile and delete the path array it hands them.
 */
#include "media/effect_loading.h"

#include <cstring>
#include <string>

#include "media/media_files.h"
#include "platform/win32/messagebox.h"
#include "platform/win32/text_encoding.h"

const D3DXMACRO effectMacros[] = {
    {"PS_PROFILE", "ps_2_a"},
    {nullptr, nullptr},
};

namespace {

// The buffer's text up to its terminating zero or its end, whichever is first.
std::wstring bufferText(ID3DXBuffer* buffer) {
    // A null pointer gives empty text. Otherwise the text is cut at the first zero byte, so a
    // 6-byte buffer holding "warn" and two zeros gives 4 characters.
    const auto* bytes = static_cast<const char*>(buffer->GetBufferPointer());
    const size_t size = buffer->GetBufferSize();
    const void* zero = bytes ? std::memchr(bytes, 0, size) : nullptr;
    const size_t length = zero ? (size_t)(static_cast<const char*>(zero) - bytes) : size;
    return wideFromUtf8(std::string(bytes ? bytes : "", bytes ? length : 0));
}

}  // namespace

HRESULT loadEffectFile(const wchar_t* name, ID3DXEffect** effect, IDirect3DDevice9* device,
                       const wchar_t* folder, DWORD flags, const D3DXMACRO* macros) {
    wchar_t* path = findMediaFile(name, folder);
    const HRESULT found = checkFileExists(path, name);
    if (FAILED(found)) {
        delete[] path;
        return found;
    }

    ID3DXBuffer* errors = nullptr;
    const HRESULT created =
        D3DXCreateEffectFromFileW(device, path, macros, nullptr, flags, nullptr, effect, &errors);
    delete[] path;
    if (errors) {
        MessageBoxW(nullptr, bufferText(errors).c_str(), L"HLSL Compile Error", MB_ICONERROR);
        errors->Release();
    }
    // Success codes other than S_OK are folded into S_OK.
    return FAILED(created) ? created : S_OK;
}

HRESULT lookUpEffectNames(ID3DXEffect* effect, const wchar_t* fileName, const wchar_t* folder,
                          std::initializer_list<EffectName> techniques,
                          std::initializer_list<EffectName> parameters) {
    std::wstring missing;
    auto note = [&](const wchar_t* kind, const char* name) {
        missing += (missing.empty() ? L"" : L", ") + std::wstring(kind) + L" '" +
                   wideFromUtf8(name) + L"'";
    };
    // The handle is stored even when the lookup gives null, and the loop goes on, so one box can
    // list all the missing names.
    for (const EffectName& t : techniques)
        if (!(*t.handle = effect->GetTechniqueByName(t.name))) note(L"technique", t.name);
    for (const EffectName& p : parameters)
        if (!(*p.handle = effect->GetParameterByName(nullptr, p.name))) note(L"parameter", p.name);
    if (missing.empty()) return S_OK;
    // The search is repeated just for the message; an empty result falls back to the bare file
    // name.
    wchar_t* path = findMediaFile(fileName, folder);
    const std::wstring shown = *path ? path : fileName;
    delete[] path;
    const std::wstring text = L"Critical Error: File '" + shown + L"' has no " + missing + L".";
    MessageBoxW(nullptr, text.c_str(), L"Critical Error", MB_ICONERROR);
    return E_FAIL;
}
