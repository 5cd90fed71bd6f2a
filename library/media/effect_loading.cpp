/*
 * Turns an effect file from the media folders into a compiled effect and resolves the handles a
 * caller needs from it, putting the reason for a failure in a report. createEffectFromMedia
 * searches and compiles; findEffectNames runs afterwards on the created effect and repeats the
 * search only to name the file in its message. Both describe the searched folders through
 * mediaSearchText, so name, folder and owner have to be the same in the two calls for that message
 * to be true.
 */
#include "media/effect_loading.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "media/media_files.h"
#include "platform/win32/text_encoding.h"

namespace ondivex {

// The null pair ends the table: D3DX reads macros until it meets one.
const D3DXMACRO effectMacros[] = {
    {"PS_PROFILE", "ps_2_a"},
    {nullptr, nullptr},
};

namespace {

// The buffer's text up to its terminating zero or its end, whichever is first.
std::wstring bufferText(ID3DXBuffer* buffer) {
    const auto* bytes = static_cast<const char*>(buffer->GetBufferPointer());
    const size_t size = buffer->GetBufferSize();
    const void* zero = bytes ? std::memchr(bytes, 0, size) : nullptr;
    const size_t length = zero ? (size_t)(static_cast<const char*>(zero) - bytes) : size;
    return wideFromUtf8(std::string(bytes ? bytes : "", bytes ? length : 0));
}

void fail(EffectLoadReport* report, EffectFailure failure, const std::wstring& message) {
    // A null report is allowed; the caller then has only the HRESULT to go by.
    if (!report) return;
    report->failure = failure;
    report->message = message;
}

}  // namespace

std::wstring mediaSearchText(const wchar_t* name, const wchar_t* folder, MediaOwner owner) {
    const std::wstring bare = name ? name : L"";
    std::wstring text = std::wstring(folder ? folder : L"") + bare + L", ./" + bare + L" and ../" +
                        bare + L" in";
    const char* named = std::getenv("ONDIVEX_DATA_DIR");
    std::wstring namedFolder = named && *named ? wideFromUtf8(named) : L"";
    // The mark below compares whole strings, and the folder list carries trailing slashes, so
    // "/data" has to become "/data/" here to match.
    if (!namedFolder.empty() && namedFolder.back() != L'/') namedFolder += L'/';
    const std::vector<std::wstring> folders = mediaSearchFolders(owner);
    for (size_t i = 0; i < folders.size(); ++i) {
        // Three folders read " a, b and c": index 0 gets a space, 1 a comma and 2, the last, " and
        // ".
        text += i == 0 ? L" " : i + 1 == folders.size() ? L" and " : L", ";
        text += folders[i].empty() ? L"the working directory" : folders[i];
        if (!namedFolder.empty() && folders[i] == namedFolder) text += L" (ONDIVEX_DATA_DIR)";
    }
    text += L".";
    if (namedFolder.empty())
        text += owner == MediaOwner::library
                    ? L" ONDIVEX_DATA_DIR is not set; it names a folder that holds shader/ "
                      L"with the library's effects."
                    : L" ONDIVEX_DATA_DIR is not set; it names the folder that holds shader/ "
                      L"(an installation's share/ondivex).";
    return text;
}

HRESULT createEffectFromMedia(const wchar_t* name, ID3DXEffect** effect, IDirect3DDevice9* device,
                              const wchar_t* folder, DWORD flags, const D3DXMACRO* macros,
                              EffectLoadReport* report, MediaOwner owner) {
    if (report) *report = EffectLoadReport{};
    // Cleared before the search, so that the not-found return leaves null too.
    if (effect) *effect = nullptr;
    wchar_t* path = findMediaFile(name, folder, owner);
    // A miss comes back as an empty string, not as null, so the first character tells. The array
    // has to be freed on both paths.
    const bool found = *path != 0;
    if (!found) {
        delete[] path;
        fail(report, EffectFailure::fileNotFound,
             L"Critical Error: File '" + std::wstring(name ? name : L"") + L"' not found.\nLooked for " +
                 mediaSearchText(name, folder, owner));
        return E_FAIL;
    }

    ID3DXBuffer* errors = nullptr;
    const HRESULT created =
        D3DXCreateEffectFromFileW(device, path, macros, nullptr, flags, nullptr, effect, &errors);
    delete[] path;
    std::wstring compiler;
    if (errors) {
        // The text is copied out before Release, which may free the buffer.
        compiler = bufferText(errors);
        errors->Release();
    }
    if (FAILED(created)) {
        fail(report, EffectFailure::compileFailed, compiler);
        return created;
    }
    if (report) report->warnings = compiler;
    return S_OK;
}

HRESULT findEffectNames(ID3DXEffect* effect, const wchar_t* fileName, const wchar_t* folder,
                        const std::vector<EffectName>& techniques,
                        const std::vector<EffectName>& parameters, EffectLoadReport* report,
                        MediaOwner owner) {
    std::wstring missing;
    // Gathers names instead of stopping at the first, giving a list such as: technique 'tX',
    // parameter 'fY'.
    auto note = [&](const wchar_t* kind, const char* name) {
        missing += (missing.empty() ? L"" : L", ") + std::wstring(kind) + L" '" +
                   wideFromUtf8(name) + L"'";
    };
    // Handles are stored even when null, so after E_FAIL the caller holds a mixture of found and
    // null ones.
    for (const EffectName& t : techniques)
        if (!(*t.handle = effect->GetTechniqueByName(t.name))) note(L"technique", t.name);
    for (const EffectName& p : parameters)
        if (!(*p.handle = effect->GetParameterByName(nullptr, p.name))) note(L"parameter", p.name);
    if (missing.empty()) return S_OK;
    wchar_t* path = findMediaFile(fileName, folder, owner);
    // When the file can no longer be found, the search gives an empty path and the plain name is
    // shown.
    const std::wstring shown = *path ? path : fileName;
    delete[] path;
    fail(report, EffectFailure::nameMissing,
         L"Critical Error: File '" + shown + L"' has no " + missing +
             L".\nIt was the first found of " + mediaSearchText(fileName, folder, owner));
    return E_FAIL;
}

}  // namespace ondivex
