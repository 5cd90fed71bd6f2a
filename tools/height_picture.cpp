/*
 * Turns a grid of heights into an RGB PNG by way of a colour map computed in CIELAB.
 * writeHeightPicture divides each height by the scale and looks the result up in a table that
 * heightColour fills, and heightColour in turn blends two Lab colours and has srgbOf convert the
 * blend. heightScaleOf touches none of this; its result is meant to be passed in as the scale.
 */
#include "height_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "png_file.h"

namespace {

struct Lab {
    double lightness, a, b;
};

// The ends of the map and its middle, equal in lightness at the ends.
constexpr Lab kBelow = {40.0, 20.0, -60.0};
constexpr Lab kRest = {97.0, 0.0, 0.0};
constexpr Lab kAbove = {40.0, 55.0, 40.0};

// CIELAB (D65 white) to 8-bit sRGB, clamped to the gamut.
void srgbOf(const Lab& lab, std::uint8_t rgb[3]) {
    const double fy = (lab.lightness + 16.0) / 116.0, fx = fy + lab.a / 500.0, fz = fy - lab.b / 200.0;
    auto inverse = [](double t) { return t * t * t > 0.008856 ? t * t * t : (t - 16.0 / 116.0) / 7.787; };
    const double x = 0.95047 * inverse(fx), y = inverse(fy), z = 1.08883 * inverse(fz);
    const double linear[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z,
                              -0.9689 * x + 1.8758 * y + 0.0415 * z,
                              0.0557 * x - 0.2040 * y + 1.0570 * z};
    for (int i = 0; i < 3; ++i) {
        // Clamp before encoding: pow of a negative base gives NaN, and a value above 1 would not
        // fit the byte.
        const double c = std::clamp(linear[i], 0.0, 1.0);
        const double encoded = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
        rgb[i] = (std::uint8_t)std::lround(255.0 * encoded);
    }
}

}  // namespace

void heightColour(double height, double scale, std::uint8_t rgb[3]) {
    const double t = std::clamp(height / scale, -1.0, 1.0);
    const Lab& end = t < 0 ? kBelow : kAbove;
    const double s = std::fabs(t);
    // At height = -scale / 2, s is 0.5 and the blend is lightness 68.5, a 10, b -30.
    srgbOf({kRest.lightness + s * (end.lightness - kRest.lightness), kRest.a + s * (end.a - kRest.a),
            kRest.b + s * (end.b - kRest.b)},
           rgb);
}

double heightScaleOf(const std::vector<float>& heights) {
    double largest = 0;
    for (float h : heights) largest = std::max(largest, std::fabs((double)h));
    // The fallback of 1 keeps callers from dividing by zero.
    return largest > 0 ? largest : 1.0;
}

bool writeHeightPicture(const std::string& path, int width, int height,
                        const std::vector<float>& heights, double scale, long step,
                        std::string* error) {
    // A table of the map's colours: 1024 levels across ±scale are finer than
    // the 8-bit colours can show.
    constexpr int kLevels = 1024;
    static std::vector<std::uint8_t> table;
    // Filled once at scale 1 and kept for later calls; it suits any scale because heights are
    // normalised before the lookup.
    if (table.empty()) {
        table.resize(3 * (kLevels + 1));
        for (int i = 0; i <= kLevels; ++i) heightColour(2.0 * i / kLevels - 1.0, 1.0, &table[3 * i]);
    }
    // Starts all zero, so cells without a height stay black; surplus heights are ignored.
    std::vector<std::uint8_t> rgb((size_t)width * height * 3);
    for (size_t i = 0; i < heights.size() && i < (size_t)width * height; ++i) {
        const double t = std::clamp((double)heights[i] / scale, -1.0, 1.0);
        // Maps -1 to level 0, 0 to 512 (exactly the rest colour) and 1 to 1024, hence the table's
        // extra entry.
        const int level = (int)std::lround((t + 1.0) * 0.5 * kLevels);
        std::copy_n(&table[3 * level], 3, &rgb[3 * i]);
    }
    char scaleText[32];
    // Nine significant digits are enough to recover a float exactly.
    std::snprintf(scaleText, sizeof scaleText, "%.9g", scale);
    const std::string description =
        "Heights after step " + std::to_string(step) + " of a " + std::to_string(width) + " x " +
        std::to_string(height) + " grid, in cells: blue at -" + scaleText + " and below, white at 0, red at +" +
        scaleText + " and above.";
    return writePng(path, width, height, 3, rgb, error,
                    {{"Height scale", scaleText}, {"Description", description},
                     {"Software", std::string("ondivex-sim ") + ONDIVEX_VERSION}});
}
