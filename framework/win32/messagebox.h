// Modal message boxes.
//
// MessageBoxW and MessageBoxA show a real dialog (SDL's message box) with the
// caption, the text and an icon chosen by the style, and return once the user
// has closed it. Without a display (SDL video does not initialise, or the
// video driver cannot show dialogs), or after setMessageBoxesShown(false),
// they write "caption: text" as one UTF-8 line to standard error instead and
// return at once (the text alone when it already opens with "caption:"). Either way the observer, when set, sees every box first.
//
// A dialog runs in a helper process. When SIGTERM or SIGINT arrives while it is
// up (termination_signals.h), the dialog and its helpers are ended and the
// call returns within a fraction of a second, as if the box had been closed.
//
// The owner window is not used: boxes are modal to the application, not to a
// window. Only the OK button exists, so the result is always IDOK.
//
// Usage in tests: setMessageBoxesShown(false) so nothing blocks on a dialog,
// and setMessageBoxObserver(...) to record what would have been shown.
#pragma once

#include <functional>
#include <string>

#include "framework/library_names.h"
#include "platform/d3d9/d3d9types.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;

constexpr int IDOK = 1;

// Text is wide (one code point per wchar_t).
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
// Text is UTF-8.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// True (the default): show dialogs when a display exists. False: always write
// to standard error (the framework's "noerrormsgboxes" switch, tests).
void setMessageBoxesShown(bool shown);
bool messageBoxesShown();

// Called with every box's caption, text and style before it is shown or
// written; a null function removes the observer.
using MessageBoxObserver =
    std::function<void(const std::wstring& caption, const std::wstring& text, UINT type)>;
void setMessageBoxObserver(MessageBoxObserver observer);
