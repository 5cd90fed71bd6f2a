// A panel of controls (controls.h) at a place on the back buffer.
//
// MsgProc takes a left-button press that falls on an enabled, visible control
// that takes the mouse (buttons, check boxes, sliders), the mouse moves while
// that control is held (a slider's anywhere, another control's while over
// it) and the release that ends the hold; a key that is a control's hot key;
// and Enter (without Alt) when a default control exists. It answers true for
// what it took. It does so whether or not the panel is drawn. Events go to
// the callback with the control's ID.
//
// OnRender draws the panel with the resource manager's sprite and font: the
// background colour (none by default), then every visible control in the
// look of its state (normal, under the mouse, held, disabled).
#pragma once

#include <memory>
#include <vector>

#include "framework/dxut/controls.h"
#include "framework/dxut/dialog_resource_manager.h"

using DXUTGuiEventCallback = void (*)(UINT event, int controlId, CDXUTControl* control,
                                      void* userContext);

class CDXUTDialog {
public:
    CDXUTDialog() = default;
    CDXUTDialog(const CDXUTDialog&) = delete;
    CDXUTDialog& operator=(const CDXUTDialog&) = delete;

    // When true, values set by the program raise events too.
    bool m_bNonUserEvents = false;

    void Init(CDXUTDialogResourceManager* manager) { manager_ = manager; }
    void SetCallback(DXUTGuiEventCallback callback, void* userContext = nullptr);

    // Each fails with E_INVALIDARG for an ID already in the panel, a size
    // below 1 or, for sliders, min > max; `created` receives the control.
    HRESULT AddButton(int id, const wchar_t* text, int x, int y, int width, int height,
                      UINT hotkey = 0, bool isDefault = false, CDXUTButton** created = nullptr);
    HRESULT AddStatic(int id, const wchar_t* text, int x, int y, int width, int height,
                      bool isDefault = false, CDXUTStatic** created = nullptr);
    HRESULT AddCheckBox(int id, const wchar_t* text, int x, int y, int width, int height,
                        bool checked = false, UINT hotkey = 0, bool isDefault = false,
                        CDXUTCheckBox** created = nullptr);
    HRESULT AddSlider(int id, int x, int y, int width, int height, int min = 0, int max = 100,
                      int value = 50, bool isDefault = false, CDXUTSlider** created = nullptr);
    void RemoveAllControls();

    // Look-ups by ID; null when there is no control of that ID and kind.
    CDXUTControl* GetControl(int id) const;
    CDXUTStatic* GetStatic(int id) const;
    CDXUTButton* GetButton(int id) const;
    CDXUTCheckBox* GetCheckBox(int id) const;
    CDXUTSlider* GetSlider(int id) const;

    void SetLocation(int x, int y);
    void GetLocation(POINT& location) const { location = {x_, y_}; }
    void SetSize(int width, int height);
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void SetBackgroundColor(D3DCOLOR colour) { background_ = colour; }

    // Fails when the resource manager has no device resources.
    HRESULT OnRender(float elapsedTime);
    bool MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Control-internal.
    void sendEvent(UINT event, bool fromUser, CDXUTControl* control);

private:
    template <class Control>
    HRESULT add(std::unique_ptr<Control> control, Control** created);
    CDXUTControl* mouseTargetAt(int x, int y) const;
    CDXUTControl* controlOfType(int id, DXUTControlType type) const;
    ControlLook lookOf(const CDXUTControl& control) const;

    CDXUTDialogResourceManager* manager_ = nullptr;
    std::vector<std::unique_ptr<CDXUTControl>> controls_;
    DXUTGuiEventCallback callback_ = nullptr;
    void* userContext_ = nullptr;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    D3DCOLOR background_ = 0;
    CDXUTControl* held_ = nullptr;     // pressed and not yet released
    CDXUTControl* hovered_ = nullptr;  // under the mouse
    bool heldInside_ = false;
};
