// The controls of a panel: static texts, buttons, check boxes and sliders.
//
// A control lives in one CDXUTDialog, which owns it, hands it the mouse and
// reports its events to the dialog's callback with the control's ID:
//   - a button raises EVENT_BUTTON_CLICKED when pressed and released on it,
//     or when its hot key is pressed;
//   - a check box flips and raises EVENT_CHECKBOX_CHANGED the same way;
//   - a slider follows a press and a drag along its track and raises
//     EVENT_SLIDER_VALUE_CHANGED on every change of its value.
// Values set by the program (SetChecked, SetValue) raise events only while
// the dialog's m_bNonUserEvents is true; SetChecked raises it even when the
// state stays the same, SetValue only when the value changes.
//
// Slider values: the thumb's centre runs from thumbWidth/2 to width -
// thumbWidth/2 across the control (thumbWidth = height / 2, at least 8); a
// mouse x maps linearly onto min..max along that stretch, rounded to the
// nearest value and clamped at the ends.
#pragma once

#include <string>

#include "framework/dxut/control_painter.h"

class CDXUTDialog;

constexpr UINT EVENT_BUTTON_CLICKED = 1;
constexpr UINT EVENT_CHECKBOX_CHANGED = 2;
constexpr UINT EVENT_SLIDER_VALUE_CHANGED = 3;

enum DXUTControlType { DXUT_CONTROL_BUTTON, DXUT_CONTROL_STATIC, DXUT_CONTROL_CHECKBOX, DXUT_CONTROL_SLIDER };

class CDXUTControl {
public:
    CDXUTControl(const CDXUTControl&) = delete;
    CDXUTControl& operator=(const CDXUTControl&) = delete;
    virtual ~CDXUTControl() = default;

    int GetID() const { return id_; }
    DXUTControlType GetType() const { return type_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool GetEnabled() const { return enabled_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool GetVisible() const { return visible_; }
    void SetLocation(int x, int y);
    void SetSize(int width, int height);
    void SetHotkey(UINT virtualKey) { hotkey_ = virtualKey; }
    UINT GetHotkey() const { return hotkey_; }
    // DT_* format of the control's text.
    void SetTextFormat(DWORD format) { format_ = format; }
    DWORD GetTextFormat() const { return format_; }
    bool GetIsDefault() const { return isDefault_; }
    // x, y relative to the dialog's origin.
    bool ContainsPoint(int x, int y) const;

    // Dialog-internal: the mouse and keys, and drawing in two passes (all
    // shapes, then all text, so each pass is one batch).
    virtual bool takesMouse() const { return false; }
    virtual void press(int x, int y) {}
    virtual void drag(int x, int y) {}
    virtual void release(bool inside) {}
    virtual void activate() {}  // hot key, or Enter on the default control
    virtual void drawShapes(ControlPainter& painter, ControlLook look) const {}
    virtual void drawText(ControlPainter& painter, ControlLook look) const {}

protected:
    CDXUTControl(CDXUTDialog* dialog, DXUTControlType type, int id, int x, int y, int width,
                 int height, DWORD format, bool isDefault);
    RECT area() const { return {x_, y_, x_ + width_, y_ + height_}; }
    void raise(UINT event, bool fromUser);

    CDXUTDialog* dialog_;
    DXUTControlType type_;
    int id_;
    int x_, y_, width_, height_;
    DWORD format_;
    UINT hotkey_ = 0;
    bool isDefault_;
    bool enabled_ = true;
    bool visible_ = true;
};

class CDXUTStatic : public CDXUTControl {
public:
    CDXUTStatic(CDXUTDialog* dialog, int id, const wchar_t* text, int x, int y, int width,
                int height, bool isDefault);
    void SetText(const wchar_t* text) { text_ = text ? text : L""; }
    const wchar_t* GetText() const { return text_.c_str(); }
    void drawText(ControlPainter& painter, ControlLook look) const override;

protected:
    CDXUTStatic(CDXUTDialog* dialog, DXUTControlType type, int id, const wchar_t* text, int x,
                int y, int width, int height, DWORD format, bool isDefault);
    std::wstring text_;
};

class CDXUTButton : public CDXUTStatic {
public:
    CDXUTButton(CDXUTDialog* dialog, int id, const wchar_t* text, int x, int y, int width,
                int height, UINT hotkey, bool isDefault);
    bool takesMouse() const override { return true; }
    void release(bool inside) override;
    void activate() override;
    void drawShapes(ControlPainter& painter, ControlLook look) const override;

protected:
    CDXUTButton(CDXUTDialog* dialog, DXUTControlType type, int id, const wchar_t* text, int x,
                int y, int width, int height, DWORD format, UINT hotkey, bool isDefault);
};

class CDXUTCheckBox : public CDXUTButton {
public:
    CDXUTCheckBox(CDXUTDialog* dialog, int id, const wchar_t* text, int x, int y, int width,
                  int height, bool checked, UINT hotkey, bool isDefault);
    void SetChecked(bool checked) { setChecked(checked, false); }
    bool GetChecked() const { return checked_; }
    void release(bool inside) override;
    void activate() override;
    void drawShapes(ControlPainter& painter, ControlLook look) const override;
    void drawText(ControlPainter& painter, ControlLook look) const override;

private:
    void setChecked(bool checked, bool fromUser);
    RECT boxArea() const;
    bool checked_;
};

class CDXUTSlider : public CDXUTControl {
public:
    CDXUTSlider(CDXUTDialog* dialog, int id, int x, int y, int width, int height, int min,
                int max, int value, bool isDefault);
    // The value is clamped into the new range (no event). min > max is refused.
    HRESULT SetRange(int min, int max);
    void GetRange(int& min, int& max) const { min = min_, max = max_; }
    void SetValue(int value) { setValue(value, false); }
    int GetValue() const { return value_; }
    bool takesMouse() const override { return true; }
    void press(int x, int y) override;
    void drag(int x, int y) override;
    void drawShapes(ControlPainter& painter, ControlLook look) const override;
    // The value a mouse at dialog x would choose.
    int valueAt(int x) const;

private:
    void setValue(int value, bool fromUser);
    int thumbWidth() const;
    int thumbCentre() const;
    int min_, max_, value_;
    int grab_ = 0;  // mouse x minus thumb centre while dragging
};
