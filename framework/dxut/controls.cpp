/*
 * Implements how controls react to input and how they paint themselves. Input arrives through
 * press, drag, release and activate; a control updates its own state first and then calls raise,
 * which passes the event to the dialog together with whether the user caused it. Painting reads
 * that state through drawShapes and drawText, in the same dialog coordinates that hit testing
 * uses. Buttons build on static texts and check boxes on buttons, each overriding only what
 * differs.
 */
#include "framework/dxut/controls.h"

#include <algorithm>
#include <cmath>

#include "framework/dxut/dialog.h"

namespace {
constexpr DWORD kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr DWORD kLeftCentred = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
}  // namespace

// ---- control

CDXUTControl::CDXUTControl(CDXUTDialog* dialog, DXUTControlType type, int id, int x, int y,
                           int width, int height, DWORD format, bool isDefault)
    : dialog_(dialog), type_(type), id_(id), x_(x), y_(y), width_(width), height_(height),
      format_(format), isDefault_(isDefault) {}

void CDXUTControl::SetLocation(int x, int y) {
    x_ = x;
    y_ = y;
}

void CDXUTControl::SetSize(int width, int height) {
    // At least one pixel each way, so the control's area never becomes empty or inverted through
    // this call.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

// The right and bottom edges are exclusive, so controls placed side by side never both contain a
// point.
bool CDXUTControl::ContainsPoint(int x, int y) const {
    return x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_;
}

void CDXUTControl::raise(UINT event, bool fromUser) { dialog_->sendEvent(event, fromUser, this); }

// ---- static text

CDXUTStatic::CDXUTStatic(CDXUTDialog* dialog, int id, const wchar_t* text, int x, int y,
                         int width, int height, bool isDefault)
    : CDXUTStatic(dialog, DXUT_CONTROL_STATIC, id, text, x, y, width, height, kCentred, isDefault) {}

// For derived controls, which pass their own type and text format. A null text is stored as an
// empty string.
CDXUTStatic::CDXUTStatic(CDXUTDialog* dialog, DXUTControlType type, int id, const wchar_t* text,
                         int x, int y, int width, int height, DWORD format, bool isDefault)
    : CDXUTControl(dialog, type, id, x, y, width, height, format, isDefault),
      text_(text ? text : L"") {}

void CDXUTStatic::drawText(ControlPainter& painter, ControlLook look) const {
    painter.text(text_.c_str(), area(), format_, palette::textOf(look));
}

// ---- button

CDXUTButton::CDXUTButton(CDXUTDialog* dialog, int id, const wchar_t* text, int x, int y,
                         int width, int height, UINT hotkey, bool isDefault)
    : CDXUTButton(dialog, DXUT_CONTROL_BUTTON, id, text, x, y, width, height, kCentred, hotkey,
                  isDefault) {}

CDXUTButton::CDXUTButton(CDXUTDialog* dialog, DXUTControlType type, int id, const wchar_t* text,
                         int x, int y, int width, int height, DWORD format, UINT hotkey,
                         bool isDefault)
    : CDXUTStatic(dialog, type, id, text, x, y, width, height, format, isDefault) {
    hotkey_ = hotkey;
}

// The click comes on release, not on press, so moving off the button before letting go cancels it.
void CDXUTButton::release(bool inside) {
    if (inside) raise(EVENT_BUTTON_CLICKED, true);
}

void CDXUTButton::activate() { raise(EVENT_BUTTON_CLICKED, true); }

void CDXUTButton::drawShapes(ControlPainter& painter, ControlLook look) const {
    painter.box(area(), look);
}

// ---- check box

CDXUTCheckBox::CDXUTCheckBox(CDXUTDialog* dialog, int id, const wchar_t* text, int x, int y,
                             int width, int height, bool checked, UINT hotkey, bool isDefault)
    : CDXUTButton(dialog, DXUT_CONTROL_CHECKBOX, id, text, x, y, width, height, kLeftCentred,
                  hotkey, isDefault),
      checked_(checked) {}

// The state is stored before the event, so a callback that calls GetChecked sees the new value.
void CDXUTCheckBox::setChecked(bool checked, bool fromUser) {
    checked_ = checked;
    raise(EVENT_CHECKBOX_CHANGED, fromUser);
}

// Replaces the button's release, so a check box raises its change event and no click.
void CDXUTCheckBox::release(bool inside) {
    if (inside) setChecked(!checked_, true);
}

void CDXUTCheckBox::activate() { setChecked(!checked_, true); }

// The box is a square of 6 to 16 pixels, centred vertically. Height 24 gives side 16 at y_ + 4;
// height 10 gives side 6 at y_ + 2.
RECT CDXUTCheckBox::boxArea() const {
    const int side = std::max(6, std::min(height_ - 6, 16));
    const int top = y_ + (height_ - side) / 2;
    return {x_ + 2, top, x_ + 2 + side, top + side};
}

void CDXUTCheckBox::drawShapes(ControlPainter& painter, ControlLook look) const {
    const RECT box = boxArea();
    painter.box(box, look);
    if (checked_)
        painter.fill({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3},
                     look == ControlLook::Disabled ? palette::kOutlineDisabled : palette::kMark);
}

// The label gets the area from 6 pixels right of the box to the control's edge, while the mouse
// can hit the whole control.
void CDXUTCheckBox::drawText(ControlPainter& painter, ControlLook look) const {
    const RECT box = boxArea();
    painter.text(text_.c_str(), {box.right + 6, y_, x_ + width_, y_ + height_}, format_,
                 palette::textOf(look));
}

// ---- slider

CDXUTSlider::CDXUTSlider(CDXUTDialog* dialog, int id, int x, int y, int width, int height,
                         int min, int max, int value, bool isDefault)
    : CDXUTControl(dialog, DXUT_CONTROL_SLIDER, id, x, y, width, height, kCentred, isDefault),
      min_(min), max_(max), value_(std::clamp(value, min, max)) {}

HRESULT CDXUTSlider::SetRange(int min, int max) {
    // A refused range leaves the old one in place. The check also protects std::clamp, which
    // requires min <= max.
    if (min > max) return E_INVALIDARG;
    min_ = min;
    max_ = max;
    value_ = std::clamp(value_, min_, max_);
    return S_OK;
}

void CDXUTSlider::setValue(int value, bool fromUser) {
    // Clamping before the comparison means that dragging on past an end of the track raises no
    // further events.
    value = std::clamp(value, min_, max_);
    if (value == value_) return;
    value_ = value;
    raise(EVENT_SLIDER_VALUE_CHANGED, fromUser);
}

int CDXUTSlider::thumbWidth() const { return std::max(8, height_ / 2); }

// For a slider at x_ = 0 with width 200, height 20 and range 0 to 100, the thumb is 10 wide and
// its centre runs from 5 to 195. A mouse at x = 24 gives (24 - 5) / 190 = 0.1, so the value is 10.
int CDXUTSlider::valueAt(int x) const {
    const double left = x_ + thumbWidth() / 2.0, right = x_ + width_ - thumbWidth() / 2.0;
    // With no track length or only one possible value there is nothing to divide by or choose.
    if (right <= left || max_ == min_) return min_;
    const double fraction = std::clamp((x - left) / (right - left), 0.0, 1.0);
    return min_ + (int)std::lround(fraction * (max_ - min_));
}

// The inverse of valueAt, rounded to a pixel: in the same slider, value 50 puts the centre at 5 +
// 190 * 0.5 = 100.
int CDXUTSlider::thumbCentre() const {
    const double left = x_ + thumbWidth() / 2.0, right = x_ + width_ - thumbWidth() / 2.0;
    if (max_ == min_ || right <= left) return (int)std::lround(left);
    return (int)std::lround(left + (right - left) * (value_ - min_) / (double)(max_ - min_));
}

void CDXUTSlider::press(int x, int) {
    // A press on the thumb remembers its offset from the centre, so the thumb does not jump under
    // the mouse. With the centre at 100, a press at 103 gives grab_ = 3 and value 50 stays. A
    // press at 150 is off the thumb, so grab_ is 0 and the value becomes 76.
    const int centre = thumbCentre();
    grab_ = std::abs(x - centre) <= thumbWidth() / 2 ? x - centre : 0;
    setValue(valueAt(x - grab_), true);
}

// Uses the offset from the last press, so press must come first in each drag.
void CDXUTSlider::drag(int x, int) { setValue(valueAt(x - grab_), true); }

void CDXUTSlider::drawShapes(ControlPainter& painter, ControlLook look) const {
    // Painted from back to front: track, outline, the filled part up to the thumb's centre, then
    // the thumb on top.
    const int middle = y_ + height_ / 2, centre = thumbCentre(), half = thumbWidth() / 2;
    painter.fill({x_ + 2, middle - 2, x_ + width_ - 2, middle + 2}, palette::faceOf(ControlLook::Normal));
    painter.outline({x_ + 1, middle - 3, x_ + width_ - 1, middle + 3}, palette::outlineOf(look));
    if (look != ControlLook::Disabled)
        painter.fill({x_ + 2, middle - 2, centre, middle + 2}, palette::kMark);
    // The track already uses the normal face colour, so an idle thumb takes the hover look to
    // stand out from it.
    painter.box({centre - half, y_ + 2, centre + half, y_ + height_ - 2},
                look == ControlLook::Normal ? ControlLook::Hover : look);
}
