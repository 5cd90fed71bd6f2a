#include "platform/win32/messagebox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/win32/text_encoding.h"

namespace {

struct MessageBoxSettings {
    std::mutex mutex;
    bool shown = true;
    MessageBoxObserver observer;
};

MessageBoxSettings& settings() {
    static MessageBoxSettings instance;
    return instance;
}

Uint32 sdlIconFlags(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR:
            return SDL_MESSAGEBOX_ERROR;
        case MB_ICONWARNING:
            return SDL_MESSAGEBOX_WARNING;
        default:
            return SDL_MESSAGEBOX_INFORMATION;
    }
}

// Dialogs need a window system; without one, trying to start video only
// costs time and prints the probes' complaints.
bool windowSystemAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Shows the dialog and waits for it; false when no display can show one.
// Video is initialised here when the application has not done it, and shut
// down again afterwards so the application's own SDL state is unchanged.
bool showDialog(const std::string& caption, const std::string& text, UINT type) {
    const bool videoWasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!videoWasUp && (!windowSystemAvailable() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0))
        return false;
    const bool shown =
        SDL_ShowSimpleMessageBox(sdlIconFlags(type), caption.c_str(), text.c_str(), nullptr) == 0;
    if (!videoWasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shown;
}

// One line, "caption: text". A text that already opens with its caption and
// a colon ("Critical Error: File ... not found.") is written alone, so the
// caption shows once.
void writeToStandardError(const std::string& caption, const std::string& text) {
    const bool captionLeadsText = !caption.empty() && text.compare(0, caption.size(), caption) == 0 &&
                                  text.compare(caption.size(), 1, ":") == 0;
    if (captionLeadsText) std::fprintf(stderr, "%s\n", text.c_str());
    else std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

int showMessageBox(const std::wstring& caption, const std::wstring& text, UINT type) {
    MessageBoxObserver observer;
    bool shown;
    {
        std::lock_guard<std::mutex> lock(settings().mutex);
        observer = settings().observer;
        shown = settings().shown;
    }
    if (observer) observer(caption, text, type);

    const std::string captionUtf8 = utf8FromWide(caption);
    const std::string textUtf8 = utf8FromWide(text);
    if (!shown || !showDialog(captionUtf8, textUtf8, type))
        writeToStandardError(captionUtf8, textUtf8);
    return IDOK;
}

}  // namespace

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    return showMessageBox(caption ? caption : L"", text ? text : L"", type);
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    return showMessageBox(wideFromUtf8(caption), wideFromUtf8(text), type);
}

void setMessageBoxesShown(bool shown) {
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().shown = shown;
}

bool messageBoxesShown() {
    std::lock_guard<std::mutex> lock(settings().mutex);
    return settings().shown;
}

void setMessageBoxObserver(MessageBoxObserver observer) {
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().observer = std::move(observer);
}
