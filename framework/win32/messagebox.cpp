#include "framework/win32/messagebox.h"

#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "framework/win32/termination_signals.h"
#include "framework/library_names.h"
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

// The variables that make a process started by showDialog a dialog process.
const char kDialogCaption[] = "ONDIVEX_DIALOG_CAPTION";
const char kDialogText[] = "ONDIVEX_DIALOG_TEXT";
const char kDialogIcon[] = "ONDIVEX_DIALOG_ICON";

// A dialog process shows its box before anything else of the program runs
// and ends when the box is closed: exit code 0, or 1 when it cannot be shown.
[[maybe_unused]] const bool dialogProcess = [] {
    const char* caption = std::getenv(kDialogCaption);
    const char* text = std::getenv(kDialogText);
    const char* icon = std::getenv(kDialogIcon);
    if (!caption || !text || !icon) return false;
    const bool shown = SDL_ShowSimpleMessageBox((Uint32)std::strtoul(icon, nullptr, 10), caption,
                                                text, nullptr) == 0;
    _exit(shown ? 0 : 1);
}();

// Shows the dialog and waits for it; false when no display can show one.
// The dialog runs in a fresh process of this program (a dialog process,
// above), which shares nothing with this one and leads a process group of
// its own with the helper SDL starts for it on X11, so that a termination
// signal can close the dialog and every helper at once: nobody may be left
// waiting for a person to close a box of a program that was told to end.
bool showDialog(const std::string& caption, const std::string& text, UINT type) {
    if (!windowSystemAvailable()) return false;
    catchTerminationSignals();
    // Helpers orphaned when the dialog's process is ended come to this
    // process, which can then collect them instead of leaving zombies.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Everything the child needs is made before the fork: between fork and
    // exec a process with threads may only make system calls.
    std::vector<std::string> settings = {std::string(kDialogCaption) + "=" + caption,
                                         std::string(kDialogText) + "=" + text,
                                         std::string(kDialogIcon) + "=" +
                                             std::to_string(sdlIconFlags(type))};
    std::vector<char*> environment;
    for (std::string& setting : settings) environment.push_back(setting.data());
    for (char** variable = environ; *variable; ++variable) environment.push_back(*variable);
    environment.push_back(nullptr);
    char name[] = "dialog";
    char* arguments[] = {name, nullptr};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // not even a killed program leaves its box behind
        execve("/proc/self/exe", arguments, environment.data());
        _exit(1);
    }
    setpgid(child, child);  // either side may run first
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR) return false;
        if (terminationRequested()) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            // The dialog's process, then its helpers, which are ours now.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            while (waitpid(-child, &status, 0) > 0 || errno == EINTR) {
            }
            return true;  // the box was up; the program now ends
        }
        usleep(20000);
    }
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
