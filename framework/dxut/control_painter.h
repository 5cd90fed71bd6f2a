// Drawing of panel controls: filled and outlined rectangles and labels, in
// pixels relative to a panel's origin, queued in the sprite of the dialog
// resource manager. The palette keeps controls legible over any picture:
// translucent dark faces, light outlines, white text with a dark shadow.
#pragma once

#include "framework/d3dx9/d3dx9font.h"
#include "framework/d3dx9/d3dx9sprite.h"

// How a control looks this frame.
enum class ControlLook { Normal, Hover, Pressed, Disabled };

namespace palette {
constexpr D3DCOLOR kFace = D3DCOLOR_ARGB(160, 18, 30, 50);
constexpr D3DCOLOR kFaceHover = D3DCOLOR_ARGB(200, 40, 72, 118);
constexpr D3DCOLOR kFacePressed = D3DCOLOR_ARGB(230, 24, 110, 182);
constexpr D3DCOLOR kFaceDisabled = D3DCOLOR_ARGB(100, 40, 40, 40);
constexpr D3DCOLOR kOutline = D3DCOLOR_ARGB(220, 176, 200, 230);
constexpr D3DCOLOR kOutlineDisabled = D3DCOLOR_ARGB(130, 110, 110, 110);
constexpr D3DCOLOR kMark = D3DCOLOR_ARGB(255, 120, 200, 255);  // check mark, slider thumb
constexpr D3DCOLOR kText = D3DCOLOR_ARGB(255, 255, 255, 255);
constexpr D3DCOLOR kTextDisabled = D3DCOLOR_ARGB(220, 150, 150, 150);
constexpr D3DCOLOR kTextShadow = D3DCOLOR_ARGB(170, 0, 0, 0);

D3DCOLOR faceOf(ControlLook look);
D3DCOLOR outlineOf(ControlLook look);
D3DCOLOR textOf(ControlLook look);
}  // namespace palette

class ControlPainter {
public:
    ControlPainter(ID3DXSprite* sprite, ID3DXFont* font, int originX, int originY)
        : sprite_(sprite), font_(font), originX_(originX), originY_(originY) {}

    void fill(const RECT& area, D3DCOLOR colour);
    // A one-pixel outline with its corner pixels left out, which reads as a
    // slightly rounded box.
    void outline(const RECT& area, D3DCOLOR colour);
    // A face with its outline, in the colours of `look`.
    void box(const RECT& area, ControlLook look);
    void text(const wchar_t* text, const RECT& area, DWORD format, D3DCOLOR colour);

private:
    RECT onScreen(const RECT& area) const;

    ID3DXSprite* sprite_;
    ID3DXFont* font_;
    int originX_, originY_;
};
