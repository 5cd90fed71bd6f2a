/*
 * Turns SDL events into Win32-style window messages. translate fills *out and returns true, or
 * returns false and leaves it untouched when an event has no counterpart. The mouse position and
 * the held buttons stay in the translator between events, because a motion message reports buttons
 * and a wheel message reports a position. One translator therefore has to see the mouse events in
 * order. Keys go through virtualKeyOf, which tries the regular ranges before the table.
 */
#include "framework/dxut/window_messages.h"

#include <SDL.h>

namespace {

struct KeyPair {
    SDL_Keycode key;
    UINT virtualKey;
};

// Left and right modifiers share one code, as do the two Enter keys, so a message does not tell
// them apart by wParam. Letters, digits, F1 to F12 and the keypad digits are absent because
// virtualKeyOf computes them.
const KeyPair kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},   {SDLK_TAB, VK_TAB},         {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},  {SDLK_LSHIFT, VK_SHIFT},    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},    {SDLK_RCTRL, VK_CONTROL},   {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},        {SDLK_PAUSE, VK_PAUSE},     {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},    {SDLK_SPACE, VK_SPACE},     {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},    {SDLK_END, VK_END},         {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},        {SDLK_UP, VK_UP},           {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},        {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},    {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK}, {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_SEMICOLON, VK_OEM_1},  {SDLK_EQUALS, VK_OEM_PLUS}, {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},  {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},  {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};

// Covers Shift and Control only; the button flags come from buttons_.
WPARAM modifierFlags() {
    const SDL_Keymod mod = SDL_GetModState();
    WPARAM flags = 0;
    if (mod & KMOD_SHIFT) flags |= MK_SHIFT;
    if (mod & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

// Keeps the low 16 bits of each coordinate, so a negative one survives: -5 is stored as 0xFFFB and
// reads back as -5 when taken as a short. A captured mouse left of the window or above it gives
// such values.
LPARAM clientPosition(int x, int y) { return MAKELPARAM((WORD)(short)x, (WORD)(short)y); }

}  // namespace

UINT virtualKeyOf(int key) {
    // SDL names letter keys by their lower-case character and Win32 by the upper-case one: SDLK_c
    // is 2 past SDLK_a and becomes 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return (UINT)('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return (UINT)key;
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (UINT)(key - SDLK_F1);
    // SDL numbers the keypad 1 to 9 and then 0, so 0 needs its own line. SDLK_KP_5 gives
    // VK_NUMPAD0 + 1 + 4, which is VK_NUMPAD5.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (UINT)(key - SDLK_KP_1);
    if (key == SDLK_KP_0) return VK_NUMPAD0;
    for (const KeyPair& pair : kKeys)
        if (pair.key == key) return pair.virtualKey;
    // 0 stands for a key without a counterpart, and translate drops its event.
    return 0;
}

bool isKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

// The mouse messages are numbered consecutively, and the range takes in WM_MOUSEWHEEL too.
bool isMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_XBUTTONDBLCLK; }

bool MessageTranslator::translate(const SDL_Event& event, WindowMessage* out) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const UINT key = virtualKeyOf(event.key.keysym.sym);
            if (key == 0) return false;
            const bool down = event.type == SDL_KEYDOWN;
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            // As in Windows, F10 and any key pressed with Alt go out as system key messages.
            const bool system = alt || key == VK_F10;
            out->message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
            out->wParam = key;
            // The low word is a repeat count of 1 and bits 16 to 23 hold the scan code. The number
            // is SDL's own: the A key is 4 and gives 0x00040001.
            out->lParam = 1 | ((LPARAM)(event.key.keysym.scancode & 0xff) << 16);
            if (alt) out->lParam |= KF_ALTDOWN_BIT;
            // This bit says the key was already down, which holds for every release and for
            // auto-repeat but not for a first press.
            if (!down || event.key.repeat) out->lParam |= KF_REPEAT_BIT;
            if (!down) out->lParam |= KF_UP_BIT;
            return true;
        }
        case SDL_MOUSEMOTION:
            x_ = event.motion.x;
            y_ = event.motion.y;
            out->message = WM_MOUSEMOVE;
            out->wParam = buttons_ | modifierFlags();
            out->lParam = clientPosition(x_, y_);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // Only the second click of a series is a double click; a quick third one goes out as a
            // plain press.
            const bool twice = down && event.button.clicks == 2;
            WPARAM flag = 0, extra = 0;
            UINT downMessage = 0, upMessage = 0, doubleMessage = 0;
            switch (event.button.button) {
                case SDL_BUTTON_LEFT:
                    flag = MK_LBUTTON, downMessage = WM_LBUTTONDOWN, upMessage = WM_LBUTTONUP,
                    doubleMessage = WM_LBUTTONDBLCLK;
                    break;
                case SDL_BUTTON_RIGHT:
                    flag = MK_RBUTTON, downMessage = WM_RBUTTONDOWN, upMessage = WM_RBUTTONUP,
                    doubleMessage = WM_RBUTTONDBLCLK;
                    break;
                case SDL_BUTTON_MIDDLE:
                    flag = MK_MBUTTON, downMessage = WM_MBUTTONDOWN, upMessage = WM_MBUTTONUP,
                    doubleMessage = WM_MBUTTONDBLCLK;
                    break;
                case SDL_BUTTON_X1:
                case SDL_BUTTON_X2: {
                    const bool first = event.button.button == SDL_BUTTON_X1;
                    flag = first ? MK_XBUTTON1 : MK_XBUTTON2;
                    // Both X buttons share the same messages, so the high word of wParam says
                    // which one it was.
                    extra = (WPARAM)(first ? XBUTTON1 : XBUTTON2) << 16;
                    downMessage = WM_XBUTTONDOWN, upMessage = WM_XBUTTONUP,
                    doubleMessage = WM_XBUTTONDBLCLK;
                    break;
                }
                default: return false;
            }
            // Updated before wParam is built, so a press includes its own button and a release
            // does not. With left and right held, releasing left reports only MK_RBUTTON;
            // CModelViewerCamera relies on this to know when the last button is up.
            buttons_ = down ? buttons_ | flag : buttons_ & ~flag;
            x_ = event.button.x;
            y_ = event.button.y;
            out->message = down ? (twice ? doubleMessage : downMessage) : upMessage;
            out->wParam = buttons_ | modifierFlags() | extra;
            out->lParam = clientPosition(x_, y_);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            int notches = event.wheel.y;
            // Flipped scrolling reports the opposite sign, so it is turned back to keep positive
            // as away from the user.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // A purely horizontal scroll ends here without a message.
            if (notches == 0) return false;
            out->message = WM_MOUSEWHEEL;
            // The high word is signed: two notches towards the user give -240, stored as 0xFF10.
            out->wParam = MAKEWPARAM((WORD)(buttons_ | modifierFlags()), (WORD)(short)(notches * WHEEL_DELTA));
            // Uses the position remembered from the last motion or button event.
            out->lParam = clientPosition(x_, y_);
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                // SDL sends this for every change of size, whether by the user or the program, so
                // SDL_WINDOWEVENT_RESIZED can be left to the default.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out->message = WM_SIZE;
                    out->wParam = SIZE_RESTORED;
                    out->lParam = MAKELPARAM((WORD)event.window.data1, (WORD)event.window.data2);
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                    out->message = WM_SIZE;
                    out->wParam = SIZE_MINIMIZED;
                    out->lParam = 0;
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: {
                    int w = 0, h = 0;
                    // These two events carry no size of their own, so the window is asked for it.
                    SDL_GetWindowSize(SDL_GetWindowFromID(event.window.windowID), &w, &h);
                    out->message = WM_SIZE;
                    out->wParam = event.window.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED
                                                                                   : SIZE_RESTORED;
                    out->lParam = MAKELPARAM((WORD)w, (WORD)h);
                    return true;
                }
                case SDL_WINDOWEVENT_CLOSE:
                    out->message = WM_CLOSE;
                    out->wParam = 0;
                    out->lParam = 0;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out->message = WM_ACTIVATEAPP;
                    // Gaining the focus gives 1 and losing it gives 0.
                    out->wParam = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                    out->lParam = 0;
                    return true;
                default: return false;
            }
        case SDL_QUIT:
            // A quit request looks the same to the receiver as closing the window.
            out->message = WM_CLOSE;
            out->wParam = 0;
            out->lParam = 0;
            return true;
        default: return false;
    }
}
