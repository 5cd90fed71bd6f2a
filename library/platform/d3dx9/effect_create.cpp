// Loading an effect: reading the file, parsing, compiling and linking, and
// handing the messages back.
#include <cctype>
#include <cstdio>

#include "effect.h"
#include "effect_parser.h"
#include "platform/win32/text_encoding.h"

namespace ondivex {

namespace {

bool readFile(const std::string& path, std::string* text) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool isIdentifier(const char* name) {
    if (!name || !(std::isalpha((unsigned char)*name) || *name == '_')) return false;
    for (; *name; ++name)
        if (!(std::isalnum((unsigned char)*name) || *name == '_')) return false;
    return true;
}

bool readMacros(const D3DXMACRO* defines, EffectMessages& messages, std::vector<EffectMacro>* macros) {
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) {
        if (!isIdentifier(m->Name)) {
            messages.error("macro name `" + std::string(m->Name) + "' is not an identifier");
            return false;
        }
        std::string definition = m->Definition ? m->Definition : "1";
        for (char& c : definition)
            if (c == '\n' || c == '\r') c = ' ';
        macros->push_back({m->Name, definition});
    }
    return true;
}

void handBack(const EffectMessages& messages, ID3DXBuffer** errors) {
    if (errors) *errors = messages.empty() ? nullptr : ID3DXBuffer::fromText(messages.text());
}

}  // namespace

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const char* text, size_t length,
                         const char* fileName, const D3DXMACRO* defines, void* include, DWORD flags,
                         void* pool, ID3DXEffect** effect, ID3DXBuffer** errors) {
    if (effect) *effect = nullptr;
    if (errors) *errors = nullptr;
    EffectMessages messages(fileName && *fileName ? fileName : "effect");
    if (!device || !effect || (!text && length)) {
        messages.error("no device, effect pointer or text given");
        handBack(messages, errors);
        return D3DERR_INVALIDCALL;
    }
    std::vector<EffectMacro> macros;
    EffectDescription description;
    std::vector<std::vector<PassProgram>> programs;
    if (!readMacros(defines, messages, &macros) ||
        !parseEffect(std::string_view(text ? text : "", length), messages, &description) ||
        !buildPassPrograms(device, description, macros, messages, &programs)) {
        handBack(messages, errors);
        return E_FAIL;
    }
    *effect = new ID3DXEffect(device, description, std::move(programs));
    handBack(messages, errors);
    return S_OK;
}

HRESULT D3DXCreateEffectFromFileW(IDirect3DDevice9* device, const wchar_t* path,
                                  const D3DXMACRO* defines, void* include, DWORD flags, void* pool,
                                  ID3DXEffect** effect, ID3DXBuffer** errors) {
    if (effect) *effect = nullptr;
    if (errors) *errors = nullptr;
    std::string utf8Path = utf8FromWide(path);
    std::string text;
    if (utf8Path.empty() || !readFile(utf8Path, &text)) {
        EffectMessages messages(utf8Path.empty() ? "effect" : utf8Path);
        messages.error("the effect file cannot be read");
        handBack(messages, errors);
        return D3DERR_NOTFOUND;
    }
    return D3DXCreateEffect(device, text.data(), text.size(), utf8Path.c_str(), defines, include,
                            flags, pool, effect, errors);
}

}  // namespace ondivex
