// The device-settings dialog: device type (HAL or REF), windowed or full
// screen, resolution and vertical sync.
//
// SetActive(true) shows it filled from the present settings. OK applies the
// choice through DXUTChangeDeviceSettings (lost and reset, or destroyed,
// created and reset for a new device type) and closes it; Cancel and F2
// close it. Keys: H and R choose the device type, W and F windowed or full
// screen, ',' and '.' step through the resolutions, V toggles vertical sync,
// Enter is OK. Other keys (ESC and the framework's hot keys) are left to
// the framework.
//
// While it is active the program draws only it (OnRender clears the back
// buffer and draws the dialog in a scene of its own) and passes it every
// message. It draws with the dialog resource manager's font and sprite and
// holds no device resources of its own; the device events only place it.
#pragma once

#include <utility>
#include <vector>

#include "framework/dxut/dialog.h"

class CD3DSettingsDlg {
public:
    CD3DSettingsDlg();
    void Init(CDXUTDialogResourceManager* manager);
    bool IsActive() const { return active_; }
    void SetActive(bool active);

    HRESULT OnCreateDevice(IDirect3DDevice9* device);
    HRESULT OnResetDevice();
    void OnLostDevice() {}
    void OnDestroyDevice() {}
    HRESULT OnRender(float elapsedTime);
    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The panel itself, for tests and for programs that move it.
    CDXUTDialog& GetDialogControl() { return dialog_; }

private:
    static void onEvent(UINT event, int id, CDXUTControl* control, void* self);
    void handle(int id);
    void refresh();
    void chooseResolutionsFor(bool windowed, int width, int height);
    void showChoices();
    void apply();

    CDXUTDialog dialog_;
    CDXUTDialogResourceManager* manager_ = nullptr;
    bool active_ = false;
    D3DDEVTYPE type_ = D3DDEVTYPE_HAL;
    bool windowed_ = true;
    bool vsync_ = true;
    std::vector<std::pair<int, int>> resolutions_;
    size_t resolution_ = 0;
    std::wstring resolutionText_;
};
