// Laying out a text in a rectangle: line breaks, word wrap and alignment, in
// whole pixels, from the glyph advances of an atlas. Used by the font to draw
// and to measure (DT_CALCRECT).
#pragma once

#include <cstddef>
#include <vector>

#include "framework/library_names.h"
#include "platform/d3d9/d3d9types.h"
#include "framework/d3dx9/glyph_atlas.h"

// Formats of ID3DXFont::DrawTextW.
constexpr DWORD DT_TOP = 0x0;
constexpr DWORD DT_LEFT = 0x0;
constexpr DWORD DT_CENTER = 0x1;
constexpr DWORD DT_RIGHT = 0x2;
constexpr DWORD DT_VCENTER = 0x4;
constexpr DWORD DT_BOTTOM = 0x8;
constexpr DWORD DT_WORDBREAK = 0x10;
constexpr DWORD DT_SINGLELINE = 0x20;
constexpr DWORD DT_NOCLIP = 0x100;
constexpr DWORD DT_CALCRECT = 0x400;

// One line of the text: characters [begin, end), its width, and where its
// top-left corner lies.
struct TextLine {
    size_t begin = 0, end = 0;
    int width = 0;
    int x = 0, y = 0;
};

// Lays `text` (length characters) out in `rect`. Line feeds end lines (except
// with DT_SINGLELINE, where they are dropped); with DT_WORDBREAK a line also
// ends at the last blank before it would grow wider than the rectangle (a
// single word wider than the rectangle keeps its line). Lines are
// lineHeight apart, aligned by DT_CENTER/DT_RIGHT and DT_VCENTER/DT_BOTTOM.
// `lines` is reused, so repeated layouts do not allocate. Returns the height
// of the laid-out text.
int layoutText(const GlyphAtlas& atlas, const wchar_t* text, size_t length, const RECT& rect,
               DWORD format, std::vector<TextLine>* lines);

// Width of characters [begin, end) of `text`, in pixels.
int measureText(const GlyphAtlas& atlas, const wchar_t* text, size_t begin, size_t end);

// True for characters that take no room and draw nothing (carriage return).
inline bool isInvisibleCharacter(wchar_t c) { return c == L'\r'; }
