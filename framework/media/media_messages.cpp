/*
 * Puts message boxes around lookups that only return results. The two effect functions pass a
 * local report to the quiet call, hand it to showEffectReport and return the call's result
 * unchanged, so the boxes do not alter what the caller gets.
 */
#include "framework/media/media_messages.h"

#include <string>

#include "framework/win32/messagebox.h"

HRESULT checkFileExists(const wchar_t* path, const wchar_t* nameToShow) {
    if (fileOpensForReading(path)) return S_OK;
    const std::wstring text =
        L"Critical Error: File '" + std::wstring(nameToShow ? nameToShow : L"") + L"' not found.";
    MessageBoxW(nullptr, text.c_str(), L"Critical Error", MB_ICONERROR);
    return E_FAIL;
}

void showEffectReport(const EffectLoadReport& report) {
    const bool fromCompiler = report.failure == EffectFailure::compileFailed;
    // An effect that loaded with warnings gets this box too, with the warnings as its text instead
    // of the message.
    if (!report.warnings.empty() || (fromCompiler && !report.message.empty()))
        MessageBoxW(nullptr, (fromCompiler ? report.message : report.warnings).c_str(),
                    L"HLSL Compile Error", MB_ICONERROR);
    // Only these two failures get this box; for others besides compileFailed, callers of the
    // functions below learn of the failure from the HRESULT alone. Warnings together with a
    // missing name give two boxes, one after the other.
    if (report.failure == EffectFailure::fileNotFound || report.failure == EffectFailure::nameMissing)
        MessageBoxW(nullptr, report.message.c_str(), L"Critical Error", MB_ICONERROR);
}

HRESULT loadEffectFile(const wchar_t* name, ID3DXEffect** effect, IDirect3DDevice9* device,
                       const wchar_t* folder, DWORD flags, const D3DXMACRO* macros) {
    EffectLoadReport report;
    const HRESULT hr = createEffectFromMedia(name, effect, device, folder, flags, macros, &report);
    showEffectReport(report);
    return hr;
}

HRESULT lookUpEffectNames(ID3DXEffect* effect, const wchar_t* fileName, const wchar_t* folder,
                          std::initializer_list<EffectName> techniques,
                          std::initializer_list<EffectName> parameters) {
    EffectLoadReport report;
    const HRESULT hr = findEffectNames(effect, fileName, folder, techniques, parameters, &report);
    showEffectReport(report);
    return hr;
}
