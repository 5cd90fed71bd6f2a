/*
 * Turns a font request into a filled glyph atlas. The steps build on each other: fontconfig picks
 * a face file, FreeType opens it, setSize scales the face and writes the vertical metrics,
 * renderGlyphs renders the fixed set at that scale, and pack places the bitmaps in one coverage
 * image. The FT_Face carries the chosen size from setSize to renderGlyphs, so these two cannot be
 * swapped. The first step that fails ends the work with a sentence in the error string.
 */
#include "framework/d3dx9/font_rasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAtlasWidth = 512;
// One empty pixel around each glyph, so sampling just past a glyph's edge reads zero coverage and
// not its neighbour.
constexpr int kPadding = 1;
constexpr int kDefaultCellHeight = 16;

// The control ranges 0x00 to 0x1F and 0x7F to 0x9F are left out. '?' (0x3F) must stay in the set,
// because renderGlyphs fails without it.
std::vector<uint32_t> glyphSet() {
    std::vector<uint32_t> set;
    for (uint32_t c = 0x20; c < 0x7F; ++c) set.push_back(c);
    for (uint32_t c = 0xA0; c < 0x100; ++c) set.push_back(c);
    for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u,
                       0x20ACu, 0x2212u})
        set.push_back(c);
    return set;
}

// The face file fontconfig chooses for the request.
bool findFace(const FontRequest& request, std::string* path, int* index, std::string* error) {
    if (!FcInit()) {
        *error = "fontconfig cannot be initialised";
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)request.family.c_str());
    // fontconfig has its own weight scale, so the request's 100 to 900 is converted first; 400
    // becomes 80, its regular weight.
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        FcWeightFromOpenType(request.weight > 0 ? request.weight : 400));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch: the first applies the configured aliases
    // for the family, the second fills in properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    bool found = match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    // The file string belongs to the match pattern, so it is copied before that pattern is
    // destroyed below.
    if (found) {
        *path = (const char*)file;
        // The index selects one face in a collection file that holds several.
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    } else {
        *error = "fontconfig finds no face for the family '" + request.family + "'";
    }
    if (match) FcPatternDestroy(match);
    return found;
}

// Sets the pixel size and fills the atlas's vertical metrics.
bool setSize(FT_Face face, const FontRequest& request, GlyphAtlas* atlas, std::string* error) {
    const double unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
    // FreeType gives the descender as a negative number for depths below the baseline; here it is
    // turned into a positive distance.
    double ascender = face->ascender, descender = -face->descender;
    // The Windows ascent and descent replace FreeType's values when the face has an OS/2 table and
    // they are not both zero. Their sum is the cell that a positive request height stands for.
    if (auto* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascender = os2->usWinAscent;
            descender = os2->usWinDescent;
        }
    }
    const double cellUnits = ascender + descender > 0 ? ascender + descender : unitsPerEm;
    double em;
    // A negative height is the em size itself; a positive one is scaled down from cell to em. With
    // 2048 units per em, ascent 1854 and descent 434, the cell is 2288 units: height 16 gives em
    // 16 * 2048 / 2288 = 14.32, while height -16 gives em 16.
    if (request.height < 0) {
        em = -request.height;
    } else {
        const int cell = request.height > 0 ? request.height : kDefaultCellHeight;
        em = cell * unitsPerEm / cellUnits;
    }
    double emX = em;
    // A requested width changes only the horizontal scale. Width 8 with an average of 1024 units
    // in a 2048-unit em gives emX = 16, whatever the height is.
    if (request.width > 0) {
        auto* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
        double averageUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : unitsPerEm / 2;
        emX = request.width * unitsPerEm / averageUnits;
    }
    // Sizes are 26.6 fixed point, hence the 64. At 72 dpi one point is one pixel, so em can be
    // passed as pixels.
    if (FT_Set_Char_Size(face, (FT_F26Dot6)std::lround(emX * 64), (FT_F26Dot6)std::lround(em * 64),
                         72, 72) != 0) {
        *error = "FreeType cannot scale the face to " + std::to_string(request.height) + " pixels";
        return false;
    }
    // In the example above, height 16 gives ascent 13 and a line height of exactly 16; height -16
    // gives a line height of 17.875 rounded to 18.
    atlas->ascent = (int)std::lround(ascender * em / unitsPerEm);
    atlas->lineHeight = request.height > 0 ? request.height
                                           : (int)std::lround(cellUnits * em / unitsPerEm);
    return true;
}

// A glyph between rendering and packing. The pixels are width * height bytes without row padding,
// and the atlas position stays 0 until pack sets it.
struct RenderedGlyph {
    uint32_t codePoint;
    GlyphPlacement placement;
    std::vector<uint8_t> pixels;
};

// Glyphs that are absent or fail to load are skipped, since the atlas answers for them with '?'.
// That is why the result is true only when '?' itself was rendered.
bool renderGlyphs(FT_Face face, std::vector<RenderedGlyph>* glyphs) {
    for (uint32_t codePoint : glyphSet()) {
        FT_UInt index = FT_Get_Char_Index(face, codePoint);
        if (index == 0) continue;  // drawn with the replacement glyph
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        RenderedGlyph g{codePoint, {}, {}};
        g.placement.width = (int)bitmap.width;
        g.placement.height = (int)bitmap.rows;
        g.placement.bearingX = slot->bitmap_left;
        g.placement.bearingY = slot->bitmap_top;
        // The advance is 26.6 fixed point, rounded to the nearest pixel: 620 (9.69 pixels) becomes
        // 652 >> 6 = 10.
        g.placement.advance = (int)((slot->advance.x + 32) >> 6);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            g.pixels.resize((size_t)bitmap.width * bitmap.rows);
            // Copied row by row because the bitmap's pitch can be larger than its width.
            for (unsigned row = 0; row < bitmap.rows; ++row)
                std::copy_n(bitmap.buffer + (ptrdiff_t)row * bitmap.pitch, bitmap.width,
                            g.pixels.begin() + (ptrdiff_t)row * bitmap.width);
        } else {
            // Without grey pixels the size must be zero, or pack would read from the empty pixel
            // vector. The glyph still moves the pen.
            g.placement.width = g.placement.height = 0;
        }
        glyphs->push_back(std::move(g));
    }
    for (const RenderedGlyph& g : *glyphs)
        if (g.codePoint == '?') return true;
    return false;
}

// Shelf packing: glyphs in rows of the atlas width, each row as high as its
// tallest glyph.
void pack(std::vector<RenderedGlyph>& glyphs, GlyphAtlas* atlas) {
    // The first pass only assigns positions, because the image height is known once the last row
    // is closed; the second copies pixels. A glyph of width 12 at x = 500 needs 500 + 12 + 1 = 513
    // columns, so it starts a new row at x = 1.
    int x = kPadding, y = kPadding, rowHeight = 0;
    for (RenderedGlyph& g : glyphs) {
        if (x + g.placement.width + kPadding > kAtlasWidth) {
            x = kPadding;
            y += rowHeight + kPadding;
            rowHeight = 0;
        }
        g.placement.atlasX = x;
        g.placement.atlasY = y;
        x += g.placement.width + kPadding;
        rowHeight = std::max(rowHeight, g.placement.height);
    }
    atlas->imageWidth = kAtlasWidth;
    atlas->imageHeight = y + rowHeight + kPadding;
    // Zero fill keeps the padding and the unused ends of rows transparent.
    atlas->coverage.assign((size_t)atlas->imageWidth * atlas->imageHeight, 0);
    for (const RenderedGlyph& g : glyphs) {
        for (int row = 0; row < g.placement.height; ++row)
            std::copy_n(g.pixels.begin() + (ptrdiff_t)row * g.placement.width, g.placement.width,
                        atlas->coverage.begin() +
                            (ptrdiff_t)(g.placement.atlasY + row) * atlas->imageWidth +
                            g.placement.atlasX);
        // Added only now because the atlas stores a copy of the placement, which must already hold
        // the final position.
        atlas->addGlyph(g.codePoint, g.placement);
    }
}

}  // namespace

// On failure *atlas can already hold the metrics from setSize, and *facePath the file that was
// found, so callers must go by the return value.
bool rasterizeFont(const FontRequest& request, GlyphAtlas* atlas, std::string* facePath,
                   std::string* error) {
    int index = 0;
    if (!findFace(request, facePath, &index, error)) return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *error = "FreeType cannot be initialised";
        return false;
    }
    FT_Face face = nullptr;
    bool ok = false;
    if (FT_New_Face(library, facePath->c_str(), index, &face) != 0) {
        *error = "FreeType cannot read the face '" + *facePath + "'";
    } else if (setSize(face, request, atlas, error)) {
        std::vector<RenderedGlyph> glyphs;
        ok = renderGlyphs(face, &glyphs);
        if (ok) pack(glyphs, atlas);
        else *error = "the face '" + *facePath + "' has no glyph for '?'";
    }
    // The face is null when FT_New_Face failed. It is released before the library that owns it.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}
