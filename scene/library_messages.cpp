/*
 * Brings the library's two kinds of effect message to MessageBoxA: compiler warnings through a
 * callback as they come, load failures when showLibraryEffectError is called, which shows nothing
 * while the stored result is a success.
 */
#include "scene/library_messages.h"

#include "framework/library_names.h"
#include "gpu_core/cl_shared_effect.h"
#include "framework/win32/messagebox.h"

namespace {

void showWarnings(const char*, const char* text, void*) {
    MessageBoxA(nullptr, text, "HLSL Compile Error", MB_ICONERROR);
}

}  // namespace

void showLibraryCompilerMessages() { clSetCompilerMessageHandler(showWarnings, nullptr); }

bool showLibraryEffectError() {
    const clError& error = clEffectError();
    if (SUCCEEDED(error.result)) return false;
    MessageBoxA(nullptr, error.message.c_str(),
                error.kind == EffectFailure::compileFailed ? "HLSL Compile Error" : "Critical Error",
                MB_ICONERROR);
    return true;
}
