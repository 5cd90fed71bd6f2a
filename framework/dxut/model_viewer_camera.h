// The model-viewer camera, as far as the program uses it: its mouse capture.
// A button press captures the mouse for the window, so the release still
// reaches the window (and the mouse callback) when it happens outside; the
// capture ends when no button is held any more. The camera has no view or
// projection here: the program draws with fixed geometry.
#pragma once

#include "framework/win32/win32codes.h"

class CModelViewerCamera {
public:
    LRESULT HandleMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool isCapturing() const { return capturing_; }

private:
    bool capturing_ = false;
};
