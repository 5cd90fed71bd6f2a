// The glyphs of one font size packed into one image: what text layout measures
// with and what the font draws from. Built on the CPU once per font.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

struct GlyphPlacement {
    int atlasX = 0, atlasY = 0;      // top-left of the glyph's pixels in the atlas
    int width = 0, height = 0;       // size of the glyph's pixels (0 for blanks)
    int bearingX = 0;                // from the pen position to the pixels' left edge
    int bearingY = 0;                // from the baseline up to the pixels' top edge
    int advance = 0;                 // pen movement in whole pixels
};

struct GlyphAtlas {
    int imageWidth = 0, imageHeight = 0;
    std::vector<uint8_t> coverage;   // imageWidth × imageHeight, row 0 at the top
    int lineHeight = 0;              // distance between baselines
    int ascent = 0;                  // from a line's top to its baseline

    // The glyph of a code point; code points without a glyph get the
    // replacement glyph ('?'), so every character has a width.
    const GlyphPlacement& glyph(uint32_t codePoint) const;
    void addGlyph(uint32_t codePoint, const GlyphPlacement& placement);
    bool hasGlyph(uint32_t codePoint) const;

private:
    GlyphPlacement latin_[256];
    bool hasLatin_[256] = {};
    std::unordered_map<uint32_t, GlyphPlacement> others_;
    GlyphPlacement replacement_;
};
