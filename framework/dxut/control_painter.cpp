/*
 * Turns panel-relative rectangles and labels into sprite rectangles and font calls. Every shape
 * ends in fill, which shifts it by the panel's origin and queues it untextured, so the sprite must
 * be open while painting. Colours are translucent and queued order is drawing order, so the shapes
 * are cut to avoid blending twice.
 */
#include "framework/dxut/control_painter.h"

D3DCOLOR palette::faceOf(ControlLook look) {
    switch (look) {
        case ControlLook::Hover: return kFaceHover;
        case ControlLook::Pressed: return kFacePressed;
        case ControlLook::Disabled: return kFaceDisabled;
        default: return kFace;
    }
}

D3DCOLOR palette::outlineOf(ControlLook look) {
    return look == ControlLook::Disabled ? kOutlineDisabled : kOutline;
}

D3DCOLOR palette::textOf(ControlLook look) {
    return look == ControlLook::Disabled ? kTextDisabled : kText;
}

RECT ControlPainter::onScreen(const RECT& a) const {
    return {a.left + originX_, a.top + originY_, a.right + originX_, a.bottom + originY_};
}

void ControlPainter::fill(const RECT& area, D3DCOLOR colour) {
    const RECT r = onScreen(area);
    // Empty or inverted areas are dropped here, so callers can inset a small area without checking
    // it.
    if (r.left >= r.right || r.top >= r.bottom) return;
    sprite_->queueRectangle(nullptr, (float)r.left, (float)r.top, (float)r.right, (float)r.bottom,
                            0, 0, 0, 0, colour);
}

void ControlPainter::outline(const RECT& a, D3DCOLOR colour) {
    // Below 3 pixels there is no room for separate edges and an interior.
    if (a.right - a.left < 3 || a.bottom - a.top < 3) {
        fill(a, colour);
        return;
    }
    // The four strips do not overlap. For a 10 by 10 area at 0 the top covers x 1 to 8 and the
    // left side y 1 to 8, leaving the corners empty.
    fill({a.left + 1, a.top, a.right - 1, a.top + 1}, colour);
    fill({a.left + 1, a.bottom - 1, a.right - 1, a.bottom}, colour);
    fill({a.left, a.top + 1, a.left + 1, a.bottom - 1}, colour);
    fill({a.right - 1, a.top + 1, a.right, a.bottom - 1}, colour);
}

void ControlPainter::box(const RECT& a, ControlLook look) {
    // Inset by one pixel so the face does not show through the translucent outline.
    fill({a.left + 1, a.top + 1, a.right - 1, a.bottom - 1}, palette::faceOf(look));
    outline(a, palette::outlineOf(look));
}

void ControlPainter::text(const wchar_t* text, const RECT& area, DWORD format, D3DCOLOR colour) {
    if (!font_ || !text || !*text) return;
    // The shadow goes first, one pixel right and down, so the label is drawn over it.
    RECT shadow = onScreen(area);
    shadow.left += 1, shadow.top += 1, shadow.right += 1, shadow.bottom += 1;
    font_->DrawTextW(sprite_, text, -1, &shadow, format, palette::kTextShadow);
    RECT r = onScreen(area);
    font_->DrawTextW(sprite_, text, -1, &r, format, colour);
}
