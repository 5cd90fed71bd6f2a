/*
 * Stores and finds glyph placements by code point: a flat array serves the first 256, so Latin
 * text needs no hashing, and a map serves the rest.
 */
#include "framework/d3dx9/glyph_atlas.h"

const GlyphPlacement& GlyphAtlas::glyph(uint32_t codePoint) const {
    if (codePoint < 256) return hasLatin_[codePoint] ? latin_[codePoint] : replacement_;
    auto found = others_.find(codePoint);
    return found != others_.end() ? found->second : replacement_;
}

void GlyphAtlas::addGlyph(uint32_t codePoint, const GlyphPlacement& placement) {
    if (codePoint < 256) {
        latin_[codePoint] = placement;
        hasLatin_[codePoint] = true;
    } else {
        others_[codePoint] = placement;
    }
    // Until '?' is added, the replacement is an all-zero placement with no advance.
    if (codePoint == '?') replacement_ = placement;
}

bool GlyphAtlas::hasGlyph(uint32_t codePoint) const {
    return codePoint < 256 ? hasLatin_[codePoint] : others_.count(codePoint) != 0;
}
