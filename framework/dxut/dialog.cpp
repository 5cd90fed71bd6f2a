/*
 * Keeps a panel's controls in one list, in the order they were added, and sends window messages
 * and drawing through it. MsgProc picks a control and calls its press, drag, release or activate,
 * and sendEvent hands a control's events to the program's callback. The list owns the controls,
 * while held_ and hovered_ only point into it. Mouse messages set those two pointers, and lookOf
 * reads them when OnRender draws.
 */
#include "framework/dxut/dialog.h"

void CDXUTDialog::SetCallback(DXUTGuiEventCallback callback, void* userContext) {
    callback_ = callback;
    userContext_ = userContext;
}

template <class Control>
HRESULT CDXUTDialog::add(std::unique_ptr<Control> control, Control** created) {
    // The pointer is copied out before the move, which leaves `control` empty. The caller's copy
    // does not own the control and dangles after RemoveAllControls.
    if (created) *created = control.get();
    controls_.push_back(std::move(control));
    return S_OK;
}

HRESULT CDXUTDialog::AddButton(int id, const wchar_t* text, int x, int y, int width, int height,
                               UINT hotkey, bool isDefault, CDXUTButton** created) {
    // Cleared first, so a refused call leaves null in the caller's pointer instead of an old
    // value.
    if (created) *created = nullptr;
    // GetControl ignores the kind, so IDs are unique across the whole panel: a button with ID 5
    // also blocks a slider with ID 5.
    if (GetControl(id) || width < 1 || height < 1) return E_INVALIDARG;
    return add(std::make_unique<CDXUTButton>(this, id, text, x, y, width, height, hotkey, isDefault),
               created);
}

HRESULT CDXUTDialog::AddStatic(int id, const wchar_t* text, int x, int y, int width, int height,
                               bool isDefault, CDXUTStatic** created) {
    if (created) *created = nullptr;
    if (GetControl(id) || width < 1 || height < 1) return E_INVALIDARG;
    return add(std::make_unique<CDXUTStatic>(this, id, text, x, y, width, height, isDefault),
               created);
}

HRESULT CDXUTDialog::AddCheckBox(int id, const wchar_t* text, int x, int y, int width, int height,
                                 bool checked, UINT hotkey, bool isDefault,
                                 CDXUTCheckBox** created) {
    if (created) *created = nullptr;
    if (GetControl(id) || width < 1 || height < 1) return E_INVALIDARG;
    return add(std::make_unique<CDXUTCheckBox>(this, id, text, x, y, width, height, checked,
                                               hotkey, isDefault),
               created);
}

HRESULT CDXUTDialog::AddSlider(int id, int x, int y, int width, int height, int min, int max,
                               int value, bool isDefault, CDXUTSlider** created) {
    if (created) *created = nullptr;
    // An empty range (min equal to max) is accepted, and `value` goes to the slider without a
    // range check here.
    if (GetControl(id) || width < 1 || height < 1 || min > max) return E_INVALIDARG;
    return add(std::make_unique<CDXUTSlider>(this, id, x, y, width, height, min, max, value,
                                             isDefault),
               created);
}

void CDXUTDialog::RemoveAllControls() {
    // Both point at controls that the next line destroys.
    held_ = hovered_ = nullptr;
    controls_.clear();
}

CDXUTControl* CDXUTDialog::GetControl(int id) const {
    for (const auto& control : controls_)
        if (control->GetID() == id) return control.get();
    return nullptr;
}

// The type check here is what makes the static_cast in the four typed getters valid.
CDXUTControl* CDXUTDialog::controlOfType(int id, DXUTControlType type) const {
    CDXUTControl* control = GetControl(id);
    return control && control->GetType() == type ? control : nullptr;
}

CDXUTStatic* CDXUTDialog::GetStatic(int id) const {
    return static_cast<CDXUTStatic*>(controlOfType(id, DXUT_CONTROL_STATIC));
}
CDXUTButton* CDXUTDialog::GetButton(int id) const {
    return static_cast<CDXUTButton*>(controlOfType(id, DXUT_CONTROL_BUTTON));
}
CDXUTCheckBox* CDXUTDialog::GetCheckBox(int id) const {
    return static_cast<CDXUTCheckBox*>(controlOfType(id, DXUT_CONTROL_CHECKBOX));
}
CDXUTSlider* CDXUTDialog::GetSlider(int id) const {
    return static_cast<CDXUTSlider*>(controlOfType(id, DXUT_CONTROL_SLIDER));
}

void CDXUTDialog::SetLocation(int x, int y) {
    x_ = x;
    y_ = y;
}

void CDXUTDialog::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void CDXUTDialog::sendEvent(UINT event, bool fromUser, CDXUTControl* control) {
    // Events caused by the program itself pass only when m_bNonUserEvents is set; those from the
    // user need only a callback.
    if (!callback_ || (!fromUser && !m_bNonUserEvents)) return;
    callback_(event, control->GetID(), control, userContext_);
}

CDXUTControl* CDXUTDialog::mouseTargetAt(int x, int y) const {
    // Later controls are drawn over earlier ones, so they are hit first.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        // A hidden or disabled control is passed over, so a usable one underneath it can still be
        // hit.
        CDXUTControl* control = it->get();
        if (control->GetVisible() && control->GetEnabled() && control->takesMouse() &&
            control->ContainsPoint(x, y))
            return control;
    }
    return nullptr;
}

bool CDXUTDialog::MsgProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // Controls are placed relative to the panel: with the panel at (100, 50), a click at (130, 70)
    // becomes (30, 20). Key messages carry no position, and their cases leave x and y unused.
    const int x = GET_X_LPARAM(lParam) - x_, y = GET_Y_LPARAM(lParam) - y_;
    switch (message) {
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double-click message, so it is handled as
        // an ordinary press.
        case WM_LBUTTONDBLCLK: {
            CDXUTControl* control = mouseTargetAt(x, y);
            if (!control) return false;
            held_ = hovered_ = control;
            heldInside_ = true;
            control->press(x, y);
            return true;
        }
        case WM_MOUSEMOVE: {
            hovered_ = mouseTargetAt(x, y);
            if (!held_) return false;
            CDXUTControl* control = held_;
            heldInside_ = control->ContainsPoint(x, y);
            // Decided before drag runs, so the answer does not depend on what drag changes. A
            // slider keeps taking moves after the mouse has left it.
            const bool taken = heldInside_ || control->GetType() == DXUT_CONTROL_SLIDER;
            control->drag(x, y);
            return taken;
        }
        case WM_LBUTTONUP: {
            if (!held_) return false;
            CDXUTControl* control = held_;
            // The hold ends before release runs, so anything that looks at the panel during that
            // call no longer finds the control held.
            held_ = nullptr;
            control->release(control->ContainsPoint(x, y));
            return true;
        }
        case WM_KEYDOWN: {
            // A key kept down acts once; its automatic repeats are left untaken.
            if (lParam & KF_REPEAT_BIT) return false;
            auto usable = [](const CDXUTControl& c) { return c.GetEnabled() && c.GetVisible(); };
            CDXUTControl* chosen = nullptr;
            // Hot keys are tried before the default control, so a control with VK_RETURN as its
            // hot key wins over the default one. Zero means no hot key. Among equals the first
            // added wins, the reverse of the mouse order.
            for (const auto& control : controls_)
                if (!chosen && usable(*control) && control->GetHotkey() != 0 &&
                    control->GetHotkey() == wParam)
                    chosen = control.get();
            for (const auto& control : controls_)
                if (!chosen && wParam == VK_RETURN && usable(*control) && control->GetIsDefault())
                    chosen = control.get();
            if (!chosen) return false;
            chosen->activate();
            return true;
        }
        case WM_ACTIVATEAPP:
            // A zero wParam means the application is being deactivated. The button may then come
            // up elsewhere, so the hold is dropped without calling release.
            if (!wParam) held_ = nullptr;
            return false;
        case WM_CAPTURECHANGED:
            held_ = nullptr;
            return false;
        default: return false;
    }
}

ControlLook CDXUTDialog::lookOf(const CDXUTControl& control) const {
    if (!control.GetEnabled()) return ControlLook::Disabled;
    // Tested before hovered_, because a held control is usually under the mouse too. Dragging off
    // it changes its look from Pressed to Hover until the button comes up.
    if (held_ == &control) return heldInside_ ? ControlLook::Pressed : ControlLook::Hover;
    if (hovered_ == &control) return ControlLook::Hover;
    return ControlLook::Normal;
}

HRESULT CDXUTDialog::OnRender(float) {
    if (!manager_ || !manager_->ready()) return E_FAIL;
    ID3DXSprite* sprite = manager_->sprite();
    HRESULT hr = sprite->Begin(D3DXSPRITE_ALPHABLEND);
    if (FAILED(hr)) return hr;
    ControlPainter painter(sprite, manager_->font(), x_, y_);
    // The top byte is alpha: 0x80000000 is filled, while 0x00FFFFFF is fully transparent and
    // skipped.
    if (background_ >> 24) painter.fill({0, 0, width_, height_}, background_);
    // Two passes, so all text is drawn after all shapes, even where controls overlap.
    for (const auto& control : controls_)
        if (control->GetVisible()) control->drawShapes(painter, lookOf(*control));
    for (const auto& control : controls_)
        if (control->GetVisible()) control->drawText(painter, lookOf(*control));
    return sprite->End();
}
