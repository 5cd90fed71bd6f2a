/*
 * Loads an effect file once for several users and counts them, so the last release frees it.
 * Acquiring loads the file, passes compiler warnings to the handler and then resolves the
 * technique and parameter names. A failure in either step drops the effect and goes into one error
 * record shared by the whole file.
 */
#include "cl_shared_effect.h"

#include "cl_library.h"
#include "platform/win32/text_encoding.h"

namespace {

clError firstError;
clCompilerMessageHandler compilerHandler = nullptr;
void* compilerContext = nullptr;

HRESULT recordFailure(HRESULT hr, const wchar_t* fileName, const EffectLoadReport& report) {
    // A record that already holds a failure is left alone, so later failures caused by the first
    // cannot hide it until the record is cleared.
    if (FAILED(firstError.result)) return hr;
    firstError.result = hr;
    firstError.kind = report.failure;
    firstError.fileName = utf8FromWide(fileName);
    firstError.message = utf8FromWide(report.message);
    if (firstError.message.empty())
        firstError.message = "The effect " + firstError.fileName + " could not be created.";
    return hr;
}

}  // namespace

const clError& clEffectError() { return firstError; }
void clClearEffectError() { firstError = clError{}; }

void clSetCompilerMessageHandler(clCompilerMessageHandler handler, void* context) {
    compilerHandler = handler;
    compilerContext = context;
}

HRESULT clAcquireEffect(ID3DXEffect** effect, int* users, const wchar_t* fileName,
                        std::initializer_list<EffectName> techniques,
                        std::initializer_list<EffectName> parameters) {
    if (*users > 0 && *effect) {
        ++*users;
        return S_OK;
    }
    EffectLoadReport report;
    HRESULT hr = createEffectFromMedia(fileName, effect, clDevice, L"shader/", 0, effectMacros,
                                       &report);
    // Both strings are temporaries that die when the handler returns, so a handler that keeps the
    // text must copy it.
    if (!report.warnings.empty() && compilerHandler)
        compilerHandler(utf8FromWide(fileName).c_str(), utf8FromWide(report.warnings).c_str(),
                        compilerContext);
    if (SUCCEEDED(hr))
        hr = findEffectNames(*effect, fileName, L"shader/", techniques, parameters, &report);
    if (FAILED(hr)) {
        // The effect exists here when it loaded but a name was not found.
        if (*effect) (*effect)->Release();
        *effect = nullptr;
        return recordFailure(hr, fileName, report);
    }
    *users = 1;
    return S_OK;
}

void clReleaseEffect(ID3DXEffect** effect, int* users) {
    // A count of zero stays zero, so an extra release does nothing.
    if (*users <= 0 || --*users > 0) return;
    if (*effect) (*effect)->Release();
    *effect = nullptr;
}
