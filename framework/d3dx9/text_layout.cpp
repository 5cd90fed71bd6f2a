/*
 * Splits a text into lines and places them in a rectangle. layoutText cuts at line feeds and
 * passes each paragraph to breakParagraph, which wraps at blanks; both take widths from the same
 * advances as measureText. Positions are set last, because vertical alignment needs the number of
 * lines.
 */
#include "framework/d3dx9/text_layout.h"

#include <algorithm>

namespace {

constexpr size_t kNone = (size_t)-1;

// A tab is as wide as one space; there are no tab stops.
int advanceOf(const GlyphAtlas& atlas, wchar_t c) {
    if (isInvisibleCharacter(c) || c == L'\n') return 0;
    return atlas.glyph(c == L'\t' ? (uint32_t)L' ' : (uint32_t)c).advance;
}

// Appends the lines of one paragraph (no line feeds in [begin, end)).
void breakParagraph(const GlyphAtlas& atlas, const wchar_t* text, size_t begin, size_t end,
                    bool wrap, int maxWidth, std::vector<TextLine>* lines) {
    size_t lineStart = begin;
    size_t breakEnd = kNone, breakNext = kNone;  // last blank run in the line
    int width = 0;
    for (size_t i = begin; i < end; ++i) {
        const wchar_t c = text[i];
        const bool blank = c == L' ' || c == L'\t';
        if (blank) {
            // breakEnd is the first blank of a run and breakNext the character after its last, so
            // the whole run vanishes at a break: "ab  cd" gives 2 and 4.
            if (i == lineStart || !(text[i - 1] == L' ' || text[i - 1] == L'\t')) breakEnd = i;
            breakNext = i + 1;
        }
        const int advance = advanceOf(atlas, c);
        // Blanks never cause a break themselves and may hang past the edge. With advances of 10
        // and maxWidth 50, "ab cd ef" breaks at 'e' (60 + 10 > 50) into [0, 5) and a line starting
        // at 6.
        if (wrap && !blank && width + advance > maxWidth && breakEnd != kNone &&
            breakEnd > lineStart) {
            lines->push_back({lineStart, breakEnd, measureText(atlas, text, lineStart, breakEnd)});
            lineStart = breakNext;
            // The part of the current word already passed moves to the new line; text[i] is added
            // below.
            width = measureText(atlas, text, lineStart, i);
            breakEnd = breakNext = kNone;
        }
        width += advance;
    }
    lines->push_back({lineStart, end, measureText(atlas, text, lineStart, end)});
}

}  // namespace

int measureText(const GlyphAtlas& atlas, const wchar_t* text, size_t begin, size_t end) {
    int width = 0;
    for (size_t i = begin; i < end; ++i) width += advanceOf(atlas, text[i]);
    return width;
}

int layoutText(const GlyphAtlas& atlas, const wchar_t* text, size_t length, const RECT& rect,
               DWORD format, std::vector<TextLine>* lines) {
    lines->clear();
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool wrap = (format & DT_WORDBREAK) != 0 && !single;
    const int maxWidth = std::max(0, (int)(rect.right - rect.left));
    if (single) {
        lines->push_back({0, length, measureText(atlas, text, 0, length)});
    } else {
        size_t start = 0;
        // Running to i == length emits the last paragraph too, so an empty text gives one empty
        // line and "a\n" gives two lines.
        for (size_t i = 0; i <= length; ++i) {
            if (i == length || text[i] == L'\n') {
                breakParagraph(atlas, text, start, i, wrap, maxWidth, lines);
                start = i + 1;
            }
        }
    }
    const int height = (int)lines->size() * atlas.lineHeight;
    int top = rect.top;
    // DT_BOTTOM wins over DT_VCENTER, as DT_RIGHT does over DT_CENTER below. Text taller than the
    // rectangle then starts above its top.
    if (format & DT_BOTTOM) top = rect.bottom - height;
    else if (format & DT_VCENTER) top = rect.top + ((int)(rect.bottom - rect.top) - height) / 2;
    int y = top;
    for (TextLine& line : *lines) {
        line.y = y;
        y += atlas.lineHeight;
        if (format & DT_RIGHT) line.x = rect.right - line.width;
        else if (format & DT_CENTER) line.x = rect.left + (maxWidth - line.width) / 2;
        else line.x = rect.left;
    }
    return height;
}
