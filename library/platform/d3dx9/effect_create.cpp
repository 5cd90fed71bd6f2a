// Loading an effect: reading the file, parsing, compiling and linking, and
// handing the messages back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "effect.h"
#include "effect_parser.h"
#include "platform/win32/text_encoding.h"

namespace ondivex {

namespace {

// Effects are a few kilobytes; a larger file is no effect.
constexpr off_t kMaxEffectFileBytes = off_t(1) << 24;

// The whole file, or false with the reason. Its size is checked before
// anything is allocated, and it is opened without waiting, so that a FIFO or
// a device is refused instead of blocking or reading without end.
bool readFile(const std::string& path, std::string* text, std::string* why) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    // Checks the open descriptor rather than the path, so the type and size belong to the very
    // file that is read below.
    struct stat status;
    bool ok = fstat(fd, &status) == 0;
    if (!ok) *why = std::strerror(errno);
    else if (!S_ISREG(status.st_mode)) *why = "not a regular file", ok = false;
    else if (status.st_size > kMaxEffectFileBytes)
        *why = "larger than " + std::to_string(kMaxEffectFileBytes) + " bytes", ok = false;
    if (ok) {
        text->resize((size_t)status.st_size);
        size_t done = 0;
        // One read may return fewer bytes than asked, so `done` collects the pieces. An
        // interrupted read is tried again; a return of 0 before the expected size means the file
        // shrank and is a failure. An empty file skips the loop and succeeds with empty text.
        while (ok && done < text->size()) {
            const ssize_t n = read(fd, &(*text)[done], text->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false, *why = n < 0 ? std::strerror(errno) : "shorter than its size";
            else done += (size_t)n;
        }
    }
    // Each path after a successful open arrives here, so an early return added above would leak
    // the descriptor.
    close(fd);
    return ok;
}

bool isIdentifier(const char* name) {
    // The casts matter because the ctype functions are undefined for negative char values. An
    // empty name fails here too, as its terminator is neither a letter nor an underscore.
    if (!name || !(std::isalpha((unsigned char)*name) || *name == '_')) return false;
    for (; *name; ++name)
        if (!(std::isalnum((unsigned char)*name) || *name == '_')) return false;
    return true;
}

bool readMacros(const D3DXMACRO* defines, EffectMessages& messages, std::vector<EffectMacro>* macros) {
    // The array ends at the first entry with a null Name; a null array means no macros.
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) {
        if (!isIdentifier(m->Name)) {
            messages.error("macro name `" + std::string(m->Name) + "' is not an identifier");
            return false;
        }
        std::string definition = m->Definition ? m->Definition : "1";
        // Each macro becomes a single #define line in the generated source. A line break would end
        // the directive, turn the rest into code and shift the line numbers after it.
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
    // Null text is accepted together with length 0 and then parsed as an empty string.
    if (!device || !effect || (!text && length)) {
        messages.error("no device, effect pointer or text given");
        handBack(messages, errors);
        return D3DERR_INVALIDCALL;
    }
    std::vector<EffectMacro> macros;
    EffectDescription description;
    std::vector<std::vector<PassProgram>> programs;
    // The order matters: building needs both the macros and the parsed description, and the first
    // failure skips the later steps. Each step is given `messages`, so one exit serves them all.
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
    // Cleared here as well, because a failed read returns before D3DXCreateEffect gets to do it.
    if (effect) *effect = nullptr;
    if (errors) *errors = nullptr;
    std::string utf8Path = utf8FromWide(path);
    // The initial reason survives only for an empty path, where the condition below skips
    // readFile; otherwise a failing readFile replaces it.
    std::string text, why = "no file name";
    if (utf8Path.empty() || !readFile(utf8Path, &text, &why)) {
        EffectMessages messages(utf8Path.empty() ? "effect" : utf8Path);
        messages.error("the effect file cannot be read (" + why + ")");
        handBack(messages, errors);
        // Tells an unreadable file apart from one that was read but did not build, which gives
        // E_FAIL.
        return D3DERR_NOTFOUND;
    }
    return D3DXCreateEffect(device, text.data(), text.size(), utf8Path.c_str(), defines, include,
                            flags, pool, effect, errors);
}

}  // namespace ondivex
