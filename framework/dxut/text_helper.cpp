/*
 * Draws text lines through the font, batched in the sprite between a successful Begin and End.
 * begun_ records that success: with no sprite, or after a failed Begin, lines are drawn directly
 * and End leaves the sprite alone.
 */
#include "framework/dxut/text_helper.h"

#include <cstdarg>
#include <cwchar>

CDXUTTextHelper::CDXUTTextHelper(ID3DXFont* font, ID3DXSprite* sprite, int lineHeight)
    : font_(font), sprite_(sprite), lineHeight_(lineHeight) {}

void CDXUTTextHelper::Begin() {
    begun_ = sprite_ && SUCCEEDED(sprite_->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE));
}

void CDXUTTextHelper::SetInsertionPos(int x, int y) {
    x_ = x;
    y_ = y;
}

HRESULT CDXUTTextHelper::DrawTextLine(const wchar_t* text) {
    if (!font_ || !text) return D3DERR_INVALIDCALL;
    // An empty rectangle is enough, since DT_NOCLIP lets the text run past it from the top left
    // corner.
    RECT area{x_, y_, x_, y_};
    const INT drawn = font_->DrawTextW(begun_ ? sprite_ : nullptr, text, -1, &area, DT_NOCLIP, colour_);
    y_ += lineHeight_;
    // An empty string may draw nothing and still counts as success.
    return drawn > 0 || !*text ? S_OK : E_FAIL;
}

HRESULT CDXUTTextHelper::DrawFormattedTextLine(const wchar_t* format, ...) {
    if (!format) return D3DERR_INVALIDCALL;
    wchar_t text[512];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vswprintf(text, sizeof text / sizeof text[0], format, arguments);
    va_end(arguments);
    // A negative result covers text that did not fit, so the end is terminated by hand.
    if (written < 0) text[sizeof text / sizeof text[0] - 1] = L'\0';
    return DrawTextLine(text);
}

void CDXUTTextHelper::End() {
    if (begun_) sprite_->End();
    begun_ = false;
}
