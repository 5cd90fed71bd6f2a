// The heights as a plain picture, one pixel a cell, row 0 at the top: a
// diverging colour map that is even in lightness, blue below rest, white at
// rest and red above, its lightness falling in proportion to |height| /
// scale on both sides (a straight line in CIELAB from white to each end), so
// equal steps of height look like equal steps of colour. Heights beyond
// ±scale take the ends' colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The colour of `height` on the map of ±scale (scale > 0), as red, green, blue.
void heightColour(double height, double scale, std::uint8_t rgb[3]);

// The scale a picture of these heights takes when none is asked for: the
// largest |height|, or 1 on flat water.
double heightScaleOf(const std::vector<float>& heights);

// Writes the picture with its scale in the file's text ("Height scale", and
// a sentence under "Description"). Returns false with the reason in *error.
bool writeHeightPicture(const std::string& path, int width, int height,
                        const std::vector<float>& heights, double scale, long step,
                        std::string* error);
