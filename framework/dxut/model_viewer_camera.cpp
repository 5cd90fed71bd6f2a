/*
 * Ties SDL's mouse capture to the button messages: a press starts it, and the release that leaves
 * no button down ends it. capturing_ carries that state from one message to the next, and the
 * result is 0 for every message.
 */
#include "framework/dxut/model_viewer_camera.h"

#include <SDL.h>

LRESULT CModelViewerCamera::HandleMessages(HWND, UINT message, WPARAM wParam, LPARAM) {
    constexpr WPARAM kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
            // A second button pressed during a drag asks for nothing new. If SDL refuses the
            // capture, the flag stays false and the next press tries again.
            if (!capturing_) capturing_ = SDL_CaptureMouse(SDL_TRUE) == 0;
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_XBUTTONUP:
            // wParam holds the buttons still down after this release.
            if (capturing_ && (wParam & kButtons) == 0) {
                SDL_CaptureMouse(SDL_FALSE);
                capturing_ = false;
            }
            return 0;
        case WM_CAPTURECHANGED:
            capturing_ = false;
            return 0;
        default: return 0;
    }
}
