// SDL events as window messages: the codes and packed parameters the
// program's message, keyboard and mouse handlers read (win32codes.h).
//
// Keys become WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is
// held, with the virtual-key code in wParam and the Alt, repeat and release
// bits in lParam. Mouse events carry the buttons held after the event (MK_*)
// in wParam and client coordinates in lParam, the wheel's movement in
// multiples of WHEEL_DELTA in the high word of wParam (its lParam is the last
// client position), and a second press in quick succession becomes a
// double click. The window's size, close box and focus become WM_SIZE,
// WM_CLOSE and WM_ACTIVATEAPP; a quit request is WM_CLOSE.
#pragma once

#include "framework/win32/win32codes.h"

union SDL_Event;

struct WindowMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The virtual-key code of an SDL key code; 0 for keys without one.
UINT virtualKeyOf(int sdlKeycode);

bool isKeyMessage(UINT message);
bool isMouseMessage(UINT message);

class MessageTranslator {
public:
    // Writes the message for `event` and returns true, or false for events
    // that have none.
    bool translate(const SDL_Event& event, WindowMessage* message);

private:
    WPARAM buttons_ = 0;  // MK_ flags of the buttons held
    int x_ = 0, y_ = 0;   // last client position
};
