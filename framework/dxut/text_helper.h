// Lines of text drawn one below the other, as an overlay.
//
// Begin opens the sprite's batch, each DrawTextLine draws its text unclipped
// at the insertion point in the foreground colour and moves the point down
// by the line height, End draws the batch. A text with line feeds is drawn
// on several lines but moves the point by one line height only.
#pragma once

#include "framework/d3dx9/d3dx9color.h"
#include "framework/d3dx9/d3dx9font.h"

class CDXUTTextHelper {
public:
    // The sprite may be null: each line is then drawn at once.
    CDXUTTextHelper(ID3DXFont* font, ID3DXSprite* sprite, int lineHeight);

    void Begin();
    void SetInsertionPos(int x, int y);
    void SetForegroundColor(D3DXCOLOR colour) { colour_ = colour; }
    HRESULT DrawTextLine(const wchar_t* text);
    // printf-style; the text is cut at 511 characters.
    HRESULT DrawFormattedTextLine(const wchar_t* format, ...);
    void End();

private:
    ID3DXFont* font_;
    ID3DXSprite* sprite_;
    int lineHeight_;
    int x_ = 0, y_ = 0;
    D3DCOLOR colour_ = D3DCOLOR_ARGB(255, 255, 255, 255);
    bool begun_ = false;
};
