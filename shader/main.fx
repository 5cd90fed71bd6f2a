// The water scene: drops added to the height field, the surface's slopes and
// curvature per grid cell, the light and the refraction of the surface at
// the screen's scale, and the pool drawn from them per pixel of the screen.
//
// Coordinates: a texel's texture coordinate (u, v) has u to the right and v
// down the picture. Heights are in units of one grid cell; zero is rest.
//
// The heights come one cell a texel (tInsertDrop, tMainPass) or four
// (tInsertDrop4, tMainPass4): the 2 x 2 cells (2X, 2Y), (2X+1, 2Y),
// (2X, 2Y+1), (2X+1, 2Y+1) in the red, green, blue and alpha channels of
// texel (X, Y), the cells past an odd side of the grid kept at 0.
//
// The picture, in three images and two draws:
//   tFloorPass    once per reset: the floor as seen straight down through
//                 still water, one texel a pixel, with the walls around it;
//   tMainPass     per cell (at most one per texel of the surface image): the
//                 water's slopes and curvature, into two images;
//   tSurfacePass  per texel of the surface image (a block of the water's
//                 pixels): the wind's ripples added, how the surface spreads
//                 the sunlight over the floor, and how far it shifts the
//                 floor seen through it;
//   tScreenPass   per pixel of the water: the floor, shifted and lit, its
//                 lines of light drawn at the pixel's own scale;
//   tCopingPass   once per reset: the stone coping around the water, into
//                 an image of the screen's size that every frame copies.

uniform vec4 f4Position;   // drop centre in the water's unit square, (0, 0) at its bottom-left
uniform vec4 f4DropShape;  // drop: its width in cells, its strength
uniform vec4 f4StepSize;   // (1/W, 1/H, 0, 0): one grid cell in texture coordinates
uniform vec4 f4GridSize;   // (W, H, 0, 0): the grid in cells
uniform vec4 f4CellImage;  // the per-cell image's width and height, the surface image's, in texels
uniform vec4 f4Screen;     // (width, height) in pixels, the water's longer side in pixels
uniform vec4 f4Water;      // the water's rectangle in pixels: left, top, right, bottom
uniform vec4 f4Floor;      // the floor image: its margin beyond the water, width, height;
                           // pixels a repeat of the tiles
uniform vec4 f4Wind;       // the wind: its time in seconds (periodic), its strength
uniform sampler2D tHeightMap;
uniform sampler2D tSlopes;     // per cell: the slopes and two curvatures (encodeSlopes)
uniform sampler2D tTwist;      // per cell: the mixed curvature (encodeSlopes)
uniform sampler2D tSurface;    // the surface image: shift, spread and blur (encodeSurface)
uniform sampler2D tFloor;      // the floor image and its sunlight (tFloorPass)
uniform sampler2D tTiles;      // the floor's tiles, repeating

sampler_state tHeightMap { Filter = Point; Address = Clamp; }
sampler_state tSlopes { Filter = Linear; Address = Clamp; }
sampler_state tTwist { Filter = Linear; Address = Clamp; }
sampler_state tSurface { Filter = Linear; Address = Clamp; }
sampler_state tFloor { Filter = Linear; Address = Clamp; }
sampler_state tTiles { Filter = Linear; Address = Wrap; }

// A drop: the ring profile L3(x) exp(-x), x = (r / width)² / 2, with L3 the
// third Laguerre polynomial: a raised middle and, around it, a trough, a
// crest and a trough, so a splash leaves a short train of rings. Its volume
// is zero (the waves neither raise nor lower the pool), and its rings are
// some 2.6 widths apart, long enough for the implicit step to carry them.
// Added to the current level only, it is an impulse.
const float kDropHeight = 0.45;     // the middle's rise, in drop widths
const float kDropReach = 5.0;       // beyond this many widths the profile is below 1e-3

// The pool: its floor lies this deep below the surface (in pool widths, the
// grid's longer side); water bends a ray by (1 - 1/n) of the surface's tilt.
const float kFloorDepth = 0.3;
const float kBendShare = 1.0 - 1.0 / 1.33;
// The water takes up red most on the way down and up: a pool depth's worth.
const vec3 kStillWater = vec3(0.40, 0.62, 0.68);
// The floor's light: a share from the sky all around, unchanged by the
// waves, and the sun's, which the surface focuses or spreads; on still open
// water they add up to 1.
// The sun stands nearly overhead, so the light a wave focuses lands on the
// floor right below it: a drop's light lies on its own rings.
const float kSkyLight = 0.38;
const float kSunLight = 0.62;

// ---- shared helpers

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }

float heightAt(vec2 uv) { return texture(tHeightMap, uv).r; }

// The lens of the surface: a ray through a surface of curvature H lands on
// the floor kLens·H farther per unit of distance, so the light of a patch
// covers det(I + kLens·H) of its area. In pool widths.
const float kLens = kBendShare * kFloorDepth;

// ---- tInsertDrop: the old height plus the drop, written for every texel

// The drop at a cell, given by its column and row from the top-left.
float dropAt(vec2 cell) {
    vec2 cells = f4GridSize.xy;
    float width = f4DropShape.x;
    // Distance from the drop's centre in grid cells; f4Position counts up from the bottom.
    vec2 offset = vec2(cell.x + 0.5, cells.y - cell.y - 0.5) - f4Position.xy * cells;
    float r = length(offset) / width, x = 0.5 * r * r;
    float profile = (1.0 - x * (3.0 - x * (1.5 - x / 6.0))) * exp(-x);
    return r < kDropReach ? f4DropShape.y * kDropHeight * width * profile : 0.0;
}

#ifdef FRAGMENT_SHADER
vec4 psInsertDrop(vec2 uv) { return vec4(heightAt(uv) + dropAt(floor(gl_FragCoord.xy))); }

// The four cells of the texel; those past the grid stay 0.
vec4 psInsertDrop4(vec2 uv) {
    vec2 first = 2.0 * floor(gl_FragCoord.xy);
    vec4 drop = vec4(dropAt(first), dropAt(first + vec2(1.0, 0.0)), dropAt(first + vec2(0.0, 1.0)),
                     dropAt(first + vec2(1.0, 1.0)));
    vec2 inside = step(first + 1.5, f4GridSize.xy);
    return vec4(1.0, inside.x, inside.y, inside.x * inside.y) * (texture(tHeightMap, uv) + drop);
}
#endif

// ---- tMainPass: per cell, the surface's slopes and curvature

// The heights of the 3 x 3 cells around a cell, row by row from the top-left.
struct Neighbourhood {
    float nw, n, ne, w, c, e, sw, s, se;
};

// Cells beyond the grid take the height of the nearest cell on it.
Neighbourhood neighbourhoodAt(ivec2 cell) {
    vec2 uv = (vec2(cell) + 0.5) * f4StepSize.xy;
    vec2 dx = vec2(f4StepSize.x, 0.0), dy = vec2(0.0, f4StepSize.y);
    Neighbourhood h;
    h.nw = heightAt(uv - dx - dy); h.n = heightAt(uv - dy); h.ne = heightAt(uv + dx - dy);
    h.w = heightAt(uv - dx);       h.c = heightAt(uv);      h.e = heightAt(uv + dx);
    h.sw = heightAt(uv - dx + dy); h.s = heightAt(uv + dy); h.se = heightAt(uv + dx + dy);
    return h;
}

// The same from four cells a texel: the 3 x 3 cells around `cell` lie in the
// 2 x 2 texels from the one holding cell - 1, read once each.
Neighbourhood packedNeighbourhoodAt(ivec2 cell) {
    ivec2 grid = ivec2(f4GridSize.xy), lastTexel = (grid - 1) / 2;
    cell = clamp(cell, ivec2(0), grid - 1);
    ivec2 base = (cell - 1) >> 1;
    vec4 t00 = texelFetch(tHeightMap, clamp(base, ivec2(0), lastTexel), 0);
    vec4 t10 = texelFetch(tHeightMap, clamp(base + ivec2(1, 0), ivec2(0), lastTexel), 0);
    vec4 t01 = texelFetch(tHeightMap, clamp(base + ivec2(0, 1), ivec2(0), lastTexel), 0);
    vec4 t11 = texelFetch(tHeightMap, clamp(base + ivec2(1, 1), ivec2(0), lastTexel), 0);
    // Four rows of four cells; the neighbourhood starts at cell - 1, one
    // cell into them where that is odd. (Selections, not an indexed array,
    // which the software rasteriser would read per pixel from memory.)
    vec4 row0 = vec4(t00.rg, t10.rg), row1 = vec4(t00.ba, t10.ba);
    vec4 row2 = vec4(t01.rg, t11.rg), row3 = vec4(t01.ba, t11.ba);
    bvec2 odd = equal((cell - 1) & 1, ivec2(1));
    vec4 topRow = odd.y ? row1 : row0, middleRow = odd.y ? row2 : row1, bottomRow = odd.y ? row3 : row2;
    vec3 top = odd.x ? topRow.yzw : topRow.xyz;
    vec3 middle = odd.x ? middleRow.yzw : middleRow.xyz;
    vec3 bottom = odd.x ? bottomRow.yzw : bottomRow.xyz;
    // At the grid's edges the cells beyond take the edge's heights.
    if (cell.y == 0) top = middle;
    if (cell.y == grid.y - 1) bottom = middle;
    Neighbourhood h;
    h.nw = top.x;    h.n = top.y;    h.ne = top.z;
    h.w = middle.x;  h.c = middle.y; h.e = middle.z;
    h.sw = bottom.x; h.s = bottom.y; h.se = bottom.z;
    if (cell.x == 0) { h.nw = h.n; h.w = h.c; h.sw = h.s; }
    if (cell.x == grid.x - 1) { h.ne = h.n; h.e = h.c; h.se = h.s; }
    return h;
}

// The smoothed (Sobel) slopes of the 3 x 3 cells, so that single-cell noise
// does not tilt the surface: x to the right, y down the picture.
vec2 slopesOf(Neighbourhood h) {
    return vec2((h.ne + 2.0 * h.e + h.se) - (h.nw + 2.0 * h.w + h.sw),
                (h.sw + 2.0 * h.s + h.se) - (h.nw + 2.0 * h.n + h.ne)) / 8.0;
}

// a - 2b + c: the second difference of three cells in a row.
float secondDifference(float a, float b, float c) { return a - 2.0 * b + c; }
// (a + 2b + c) / 4: three rows' values weighted 1 2 1.
float smoothedAcross(float a, float b, float c) { return 0.25 * (a + 2.0 * b + c); }

// The curvature (hxx, hyy, hxy) per cell, its second differences smoothed
// across, so that ripples of a cell, which the sun cannot focus on a floor
// this deep, do not speckle it.
vec3 curvatureOf(Neighbourhood h) {
    return vec3(smoothedAcross(secondDifference(h.nw, h.n, h.ne), secondDifference(h.w, h.c, h.e),
                               secondDifference(h.sw, h.s, h.se)),
                smoothedAcross(secondDifference(h.nw, h.w, h.sw), secondDifference(h.n, h.c, h.s),
                               secondDifference(h.ne, h.e, h.se)),
                0.25 * ((h.se - h.ne) - (h.sw - h.nw)));
}

// The per-cell images hold bytes, which the surface pass filters several
// times more cheaply than floats: the slopes within ±kSlopeRange and the
// lens's curvature (kLens·H, in pool widths) within ±kCurvatureRange, around
// a half.
const float kSlopeRange = 0.6;
const float kCurvatureRange = 4.0;

vec4 encodeSlopes(vec2 slopes, vec3 lens, out vec4 twist) {
    twist = vec4(0.5 + 0.5 * lens.z / kCurvatureRange, 0.0, 0.0, 1.0);
    return vec4(0.5 + 0.5 * slopes / kSlopeRange, 0.5 + 0.5 * lens.xy / kCurvatureRange);
}

#ifdef FRAGMENT_SHADER
// The cell this texel of the per-cell image stands for: itself when the
// image has the grid's size, else the one under its centre.
ivec2 cellOfTexel() {
    return ivec2(floor(gl_FragCoord.xy * f4GridSize.xy / f4CellImage.xy));
}

vec4 slopesAndCurvature(Neighbourhood h, out vec4 twist) {
    // Curvature per cell, as the lens's, in pool widths.
    float cellsAcross = max(f4GridSize.x, f4GridSize.y);
    return encodeSlopes(slopesOf(h), kLens * cellsAcross * curvatureOf(h), twist);
}

vec4 psMainPass(vec2 uv, out vec4 twist) {
    return slopesAndCurvature(neighbourhoodAt(cellOfTexel()), twist);
}

vec4 psMainPass4(vec2 uv, out vec4 twist) {
    return slopesAndCurvature(packedNeighbourhoodAt(cellOfTexel()), twist);
}
#endif

// ---- tSurfacePass: the wind's ripples, and how the surface spreads the
// sunlight and shifts the floor seen through it, per texel of the surface
// image

// The wind: ripples too small for the grid, each a travelling sine wave
// across the pool (their sum the height). Per wave: its direction (x, y),
// its wavelength in pool widths, and its cycles in kWindPeriod seconds, a
// whole number, so that the wind's time can run modulo that period without
// a jump. Each focuses the sun as a lens of kWindFocus at strength 1 (the
// sum crosses into folds here and there, where the floor shows thin bright
// lines), while the floor seen through them moves by kWindTilt of what
// ripples that strong would shift it: the light follows the ripples, and
// the tiles stay readable under them.
const int kWindWaves = 6;
const float kWindPeriod = 600.0;
const vec4 kWindWave[kWindWaves] = vec4[kWindWaves](
    vec4(0.985, 0.174, 0.0750, 520.0), vec4(0.545, 0.839, 0.0878, 481.0),
    vec4(-0.259, 0.966, 0.0683, 545.0), vec4(-0.829, 0.559, 0.0810, 500.0),
    vec4(0.891, -0.454, 0.0622, 571.0), vec4(-0.978, -0.208, 0.0953, 461.0));
const float kWindFocus = 0.5;
const float kWindTilt = 0.15;
const float kTurn = 6.2831853;

// sin and cos of 2π·t, within about 1e-3: a parabola per half turn, once
// refined; a fraction of the cost of the built-in ones on the software
// rasteriser, for every wave of every texel.
vec2 sinCosOfTurns(float t) {
    vec2 u = fract(vec2(t + 0.5, t + 0.75)) - 0.5;
    vec2 y = 8.0 * u * (1.0 - 2.0 * abs(u));
    return y + 0.225 * (y * abs(y) - y);
}

// The wind's slopes and lens curvature at a point of the pool (in pool
// widths from its top-left).
void windAt(vec2 at, out vec2 slopes, out vec3 lens) {
    slopes = vec2(0.0);
    lens = vec3(0.0);
    float time = f4Wind.x, strength = f4Wind.y;
    for (int i = 0; i < kWindWaves; ++i) {
        vec4 wave = kWindWave[i];
        vec2 sc = sinCosOfTurns(dot(wave.xy, at) / wave.z - wave.w * time / kWindPeriod);
        // Height a·sin(θ), θ = 2π(d·x / λ - ...): slope a·(2π/λ)·cos θ·d,
        // curvature -a·(2π/λ)²·sin θ·d dᵀ, the lens's kLens times that.
        float wavenumber = kTurn / wave.z;
        float focus = strength * kWindFocus;
        slopes += (kWindTilt * focus / (kLens * wavenumber) * sc.y) * wave.xy;
        lens -= (focus * sc.x) * vec3(wave.x * wave.x, wave.y * wave.y, wave.x * wave.y);
    }
}

// How the surface spreads the sunlight that enters it over the floor:
// det(I + kLens·H), 1 under still water, 0 where rays cross (a fold, where
// the light gathers into a line), negative beyond.
float spreadOf(vec3 lens) { return (1.0 + lens.x) * (1.0 + lens.y) - lens.z * lens.z; }

// The sunlight on the floor relative to still water is 1 / |spread|, which
// the sun's disc keeps below 1 / kCausticMinSpread. Each pixel shows it as
// 1 / sqrt(spread² + blur²), the blur chosen so that across a line of light
// (where rays cross) the brightest pixel has the line's mean over
// kSunBlur pixels: a line stays about that thin and unbroken at any
// resolution, brightest where the fold is gentle, and a steep fold, whose
// light is finer than a pixel, still shows as a bright thin line.
const float kSunBlur = 1.2;
const float kCausticMinSpread = 0.03;
float blurOf(float spreadPerPixel) {
    float change = max(kSunBlur * spreadPerPixel, 1e-4);
    float x = 0.5 * change / kCausticMinSpread;
    return 0.5 * change / log(x + sqrt(x * x + 1.0));
}

// The surface image holds bytes, which the screen filters cheaply: the
// floor's shift seen through the water within ±kBendRange pixels; the
// spread as the signed square root of its share of ±kSpreadRange, so that
// its steps are finest where the light is brightest; the blur up to
// kBlurRange. Both vary smoothly, unlike the light they make, so that each
// pixel, turning them into light, draws thin lines smoothly however coarse
// the image.
const float kBendRange = 48.0;
const float kSpreadRange = 4.0;
const float kBlurRange = 1.0;

vec4 encodeSurface(vec2 bend, float spread, float blur) {
    float root = sign(spread) * sqrt(min(abs(spread) / kSpreadRange, 1.0));
    return vec4(0.5 + 0.5 * bend / kBendRange, 0.5 + 0.5 * root, blur / kBlurRange);
}

#ifdef FRAGMENT_SHADER
vec4 psSurfacePass(vec2 uv) {
    vec4 s = texture(tSlopes, uv);
    float twist = texture(tTwist, uv).r;
    vec2 slopes = (2.0 * s.xy - 1.0) * kSlopeRange;
    vec3 lens = vec3(2.0 * s.zw - 1.0, 2.0 * twist - 1.0) * kCurvatureRange;
    // The point in pool widths from the water's top-left.
    vec2 pool = (f4Water.zw - f4Water.xy) / f4Screen.z;
    vec2 windSlopes;
    vec3 windLens;
    windAt(uv * pool, windSlopes, windLens);
    slopes += windSlopes;
    lens += windLens;
    // Looking straight down through the tilted surface the ray bends by
    // kBendShare of the slope on its way to the floor.
    vec2 bend = -kBendShare * kFloorDepth * f4Screen.z * slopes;
    float spread = spreadOf(lens);
    // The spread's change a pixel: this image's texels are blocks of pixels.
    float perPixel = fwidth(spread) * f4CellImage.z / (f4Water.z - f4Water.x);
    return encodeSurface(bend, spread, blurOf(perPixel));
}
#endif

// ---- tScreenPass: the pool on the screen, per pixel of the water

// A point of the screen, in pixels from its top-left, as a vertex position.
vec4 screenVertex(vec2 pixel) {
    return vec4(2.0 * pixel.x / f4Screen.x - 1.0, 1.0 - 2.0 * pixel.y / f4Screen.y, 1.0, 1.0);
}

// The colour that light too strong for the floor's colour washes it out to.
const vec3 kSkyColour = vec3(0.92, 0.97, 1.0);

// The quad laid over the water's rectangle (texCoord its corner, from the
// top-left), with what is linear on it interpolated per pixel: its place on
// the water (0 to 1) and in the floor image, there less the largest shift
// (so that the pixel adds the surface's encoded shift times a constant).
// Only the water's pixels pay for its shading; the quad is flat on the
// screen, where interpolating without perspective gives the same values
// for less work a pixel.
vec4 vsScreen(vec3 position, vec2 texCoord, noperspective out vec2 water,
              noperspective out vec2 floorImage) {
    vec2 pixel = mix(f4Water.xy, f4Water.zw, texCoord);
    water = texCoord;
    floorImage = (pixel - f4Water.xy + f4Floor.x - kBendRange) / f4Floor.yz;
    return screenVertex(pixel);
}

// The sunlight as the eye takes it: below still water's the floor darkens
// in proportion, down to kShadowFill (the sun's disc and the water's
// scattering fill in behind a lens that spreads the light); above it the
// floor brightens by kToneGain for each step of the light's square root, so
// that a line of light stands out without the floor burning out around it.
// From kWhiteKnee times still water's sunlight on, the floor's colour washes
// out toward white.
const float kShadowFill = 0.3;
const float kToneGain = 0.23;
const float kWhiteKnee = 28.0;
const float kWhiteOut = 0.05;
float toned(float sunlight) {
    return min(kShadowFill + (1.0 - kShadowFill) * sunlight,
               1.0 + kToneGain * (sqrt(sunlight) - 1.0));
}

#ifdef FRAGMENT_SHADER
// Two reads and a handful of products a pixel: the software rasteriser pays
// for each a million times a frame.
vec4 psScreenPass(noperspective vec2 water, noperspective vec2 floorImage) {
    vec4 s = texture(tSurface, water);
    // The floor's colour, and in alpha how much of the sun reaches it, where
    // the surface shifts it (encodeSurface).
    vec4 seen = texture(tFloor, floorImage + s.xy * (2.0 * kBendRange / f4Floor.yz));
    float root = 2.0 * s.z - 1.0, spread = kSpreadRange * root * abs(root), blur = kBlurRange * s.w;
    float sunlight = inversesqrt(spread * spread + blur * blur);
    float light = kSkyLight + kSunLight * seen.a * toned(sunlight);
    float white = seen.a * kWhiteOut * max(sunlight - kWhiteKnee, 0.0);
    return vec4(seen.rgb * light + white * kSkyColour, 1.0);
}
#endif

// ---- tFloorPass: the floor under still water, with the walls around it

// The walls seen through the water, darker and bluer than the floor, and
// the coping's shadow on the floor along the top and left walls: its width
// and its soft edge, in pool widths.
const vec3 kWallShade = vec3(0.46, 0.58, 0.70);
const float kShadowWidth = 0.018;
const float kShadowSoftness = 0.03;

vec4 vsFloor(vec3 position, vec2 texCoord, out vec2 pixel) {
    // texCoord over the floor image: its pixels from the water's top-left.
    pixel = texCoord * f4Floor.yz - f4Floor.x;
    return vec4(position, 1.0);
}

#ifdef FRAGMENT_SHADER
// A point `pixel` from the water's top-left corner: the floor's tiles, less
// of the sky next to the walls (over a third of the pool's depth), and
// beyond the water's edges the walls, darker and bluer; all through a pool
// depth of water.
vec4 psFloorPass(vec2 pixel) {
    vec2 waterPixels = f4Water.zw - f4Water.xy;
    vec3 tile = texture(tTiles, (pixel - 0.5 * waterPixels) / f4Floor.w + 0.5).rgb;
    vec2 inside2 = min(pixel, waterPixels - pixel);
    float inside = min(inside2.x, inside2.y);
    float depthPixels = kFloorDepth * f4Screen.z;
    float near = max(1.0 - inside / (0.35 * depthPixels), 0.0);
    float open = 1.0 - 0.35 * near * near;
    // The coping keeps the sun off the floor next to the sunward walls (top
    // and left), with a soft edge: the sun's disc and the water's scattering.
    float sunward = min(pixel.x, pixel.y) / f4Screen.z;
    float sunlit =
        smoothstep(kShadowWidth - kShadowSoftness, kShadowWidth + kShadowSoftness, sunward);
    return vec4(kStillWater * (inside >= 0.0 ? tile * open : tile * kWallShade), sunlit);
}
#endif

// ---- tCopingPass: the stone around the water

// The coping's frame: each vertex a corner (texCoord) of the screen, or of
// the water where position.x is 1.
vec4 vsCoping(vec3 position, vec2 texCoord, out vec2 pixel) {
    pixel = mix(texCoord * f4Screen.xy, mix(f4Water.xy, f4Water.zw, texCoord), position.x);
    return screenVertex(pixel);
}

const vec3 kCoping = vec3(0.80, 0.77, 0.71);

// A repeatable pseudo-random value in [0, 1) for a point of whole numbers.
float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

// Smooth value noise: the hashes of the four corners around p, blended.
float valueNoise(vec2 p) {
    vec2 i = floor(p), f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

#ifdef FRAGMENT_SHADER
// Light stone in slabs, mottled and grained, its inner edge lit where it
// faces the sun (right and bottom) and shaded where it faces away, and a
// dark wet line at the water.
vec4 psCoping(vec2 p) {
    vec2 inside2 = min(p - f4Water.xy, f4Water.zw - p);
    float toWater = -min(inside2.x, inside2.y);
    float scale = f4Screen.z / 1000.0;  // the stone's grain follows the pool's size
    float mottle = valueNoise(p / (14.0 * scale)) * 0.6 + valueNoise(p / (5.0 * scale)) * 0.4;
    float grain = hash(floor(p));
    float stone = 0.90 + 0.12 * mottle + 0.05 * grain;
    bool facesSun = p.x > f4Water.z || p.y > f4Water.w;
    float bevel = clamp(1.0 - 0.25 * toWater, 0.0, 1.0);
    float edge = facesSun ? 1.0 + 0.12 * bevel : 1.0 - 0.25 * bevel;
    float wet = toWater < 1.5 ? 0.55 + 0.3 * toWater : 1.0;
    return vec4(kCoping * stone * edge * wet, 1.0);
}
#endif

// ---- tDisplacePass: the surface as a mesh displaced by the heights

const float kDisplaceScale = 0.02;              // height to depth, for the displaced mesh

vec4 vsDisplace(vec3 position, vec2 texCoord, out vec2 uv) {
    uv = texCoord;
    return vec4(position.xy, position.z - kDisplaceScale * textureLod(tHeightMap, texCoord, 0.0).r, 1.0);
}

#ifdef FRAGMENT_SHADER
vec4 psDisplace(vec2 uv) { return vec4(vec3(0.5 + heightAt(uv)), 1.0); }
#endif

technique tInsertDrop {
    pass P0 {
        VertexShader = compile vs_2_0 vsQuad();
        PixelShader = compile PS_PROFILE psInsertDrop();
        ZEnable = false;
        CullMode = None;
    }
}

technique tInsertDrop4 {
    pass P0 {
        VertexShader = compile vs_2_0 vsQuad();
        PixelShader = compile PS_PROFILE psInsertDrop4();
        ZEnable = false;
        CullMode = None;
    }
}

technique tMainPass4 {
    pass P0 {
        VertexShader = compile vs_2_0 vsQuad();
        PixelShader = compile PS_PROFILE psMainPass4();
        ZEnable = false;
        CullMode = None;
    }
}

technique tMainPass {
    pass P0 {
        VertexShader = compile vs_2_0 vsQuad();
        PixelShader = compile PS_PROFILE psMainPass();
        ZEnable = false;
        CullMode = None;
    }
}

technique tSurfacePass {
    pass P0 {
        VertexShader = compile vs_2_0 vsQuad();
        PixelShader = compile PS_PROFILE psSurfacePass();
        ZEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}

technique tScreenPass {
    pass P0 {
        VertexShader = compile vs_2_0 vsScreen();
        PixelShader = compile PS_PROFILE psScreenPass();
        ZEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}

technique tFloorPass {
    pass P0 {
        VertexShader = compile vs_2_0 vsFloor();
        PixelShader = compile PS_PROFILE psFloorPass();
        ZEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}

technique tCopingPass {
    pass P0 {
        VertexShader = compile vs_2_0 vsCoping();
        PixelShader = compile PS_PROFILE psCoping();
        ZEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
}

technique tDisplacePass {
    pass P0 {
        VertexShader = compile vs_3_0 vsDisplace();
        PixelShader = compile PS_PROFILE psDisplace();
        CullMode = None;
    }
}
