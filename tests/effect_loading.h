// Test helper: loads an effect from text and returns it with its messages.
#pragma once

#include <cstring>
#include <string>

#include "framework/library_names.h"
#include "platform/d3dx9/effect.h"

// Owns one reference to effect and gives it up only through release(). There is no destructor and
// copies share the pointer, so one copy alone may release it.
struct LoadedEffect {
    HRESULT result = E_FAIL;
    ID3DXEffect* effect = nullptr;
    std::string messages;  // empty when no buffer came back
    bool gotBuffer = false;

    void release() {
        if (effect) effect->Release();
        effect = nullptr;
    }
};

inline LoadedEffect loadEffect(IDirect3DDevice9* device, const std::string& text,
                               const char* fileName, const D3DXMACRO* macros = nullptr) {
    LoadedEffect loaded;
    ID3DXBuffer* errors = nullptr;
    loaded.result = D3DXCreateEffect(device, text.data(), text.size(), fileName, macros, nullptr, 0,
                                     nullptr, &loaded.effect, &errors);
    if (errors) {
        loaded.gotBuffer = true;
        const char* bytes = (const char*)errors->GetBufferPointer();
        // strnlen stops at a zero byte or at the buffer's size, whichever comes first, so a
        // terminator stays out of messages and a buffer without one is not read past its end.
        loaded.messages.assign(bytes, strnlen(bytes, errors->GetBufferSize()));
        errors->Release();
    }
    return loaded;
}
