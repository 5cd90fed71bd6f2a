// Finding a font face with fontconfig and rendering its glyphs with FreeType
// into a glyph atlas.
//
// The family name is matched as fontconfig matches it, so a family that is not
// installed resolves to a metric-compatible face where one exists ("Arial" to
// Liberation Sans). The glyph set is fixed: printable ASCII, Latin-1 and a few
// punctuation marks; other characters draw as '?'.
#pragma once

#include <string>

#include "framework/d3dx9/glyph_atlas.h"

struct FontRequest {
    std::string family;   // UTF-8
    int height = 0;       // > 0: cell height (ascent + descent) in pixels; < 0: -em size; 0: default
    int width = 0;        // average character width in pixels; 0 keeps the face's proportions
    int weight = 400;     // 100 to 900; 0 means 400
    bool italic = false;
};

// Fills *atlas; false with a sentence in *error when no face is found or
// FreeType cannot use it. *facePath receives the file used.
bool rasterizeFont(const FontRequest& request, GlyphAtlas* atlas, std::string* facePath,
                   std::string* error);
