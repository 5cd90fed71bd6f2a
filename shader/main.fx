// The water scene: drops added to the height field, the surface's slopes and
// the sunlight on the floor below it, one value per grid cell, and the pool
// drawn from them per pixel of the screen.
//
// Coordinates: a texel's texture coordinate (u, v) has u to the right and v
// down the picture. Heights are in units of one grid cell; zero is rest.
//
// The heights come one cell a texel (tInsertDrop, tMainPass) or four
// (tInsertDrop4, tMainPass4): the 2 x 2 cells (2X, 2Y), (2X+1, 2Y),
// (2X, 2Y+1), (2X+1, 2Y+1) in the red, green, blue and alpha channels of
// texel (X, Y), the cells past an odd side of the grid kept at 0.
//
// The screen: the water fills a rectangle (tScreenPass) framed by the pool's
// coping (tCopingPass). Through the water the floor's square tiles are seen,
// refracted by the surface, per pixel; beyond the floor's edges, the walls.
// The floor is lit by the sky and by the sun, whose rays the surface focuses
// into a net of light beside the waves; the water takes a little of each
// colour on the way.

uniform vec4 f4Position;   // drop centre in the water's unit square, (0, 0) at its bottom-left
uniform vec4 f4DropShape;  // drop: its width in cells, its strength
uniform vec4 f4StepSize;   // (1/W, 1/H, 0, 0): one grid cell in texture coordinates
uniform vec4 f4GridSize;   // (W, H, 0, 0): the grid in cells
uniform vec4 f4Screen;     // screen: (width, height) in pixels, pixels a grid cell, pixels a floor repeat
uniform vec4 f4Water;      // screen: the water's rectangle in pixels, left, top, right, bottom
uniform sampler2D tHeightMap;
uniform sampler2D tSurface;   // per cell: the slopes and the floor's sunlight, encoded (surfaceOf)
uniform sampler2D tFloor;     // the floor's tiles, repeating

sampler_state tHeightMap { Filter = Point; Address = Clamp; }
sampler_state tSurface { Filter = Linear; Address = Clamp; }
sampler_state tFloor { Filter = Linear; Address = Wrap; }

// A drop: the ring profile L3(x) exp(-x), x = (r / width)² / 2, with L3 the
// third Laguerre polynomial: a raised middle and, around it, a trough, a
// crest and a trough, so a splash leaves a short train of rings. Its volume
// is zero (the waves neither raise nor lower the pool), and its rings are
// some 2.6 widths apart, long enough for the implicit step to carry them.
// Added to the current level only, it is an impulse.
const float kDropHeight = 0.45;     // the middle's rise, in drop widths
const float kDropReach = 5.0;       // beyond this many widths the profile is below 1e-3

// The pool: its floor lies this deep below the surface (in pool widths, the
// grid's longer side); the water refracts like water and takes up a little of
// each colour on the way down and up; the sky and a high sun from the
// top-left light it.
const float kFloorDepth = 0.25;
const float kRefractionRatio = 1.0 / 1.33;
const vec3 kAbsorption = vec3(0.30, 0.09, 0.05);  // a pool depth's worth, red first
const vec3 kStillWater = exp(-2.0 * kAbsorption);   // straight down and up again
const float kNormalReflectance = 0.02;   // Fresnel reflectance looking straight down
const vec3 kSkyHorizon = vec3(0.80, 0.88, 0.95);
const vec3 kSkyZenith = vec3(0.45, 0.62, 0.85);
const vec3 kLight = vec3(-0.13, -0.16, 0.98);   // towards the sun: high, to the top-left
const float kShininess = 180.0;
const vec3 kHalfway = normalize(normalize(kLight) + vec3(0.0, 0.0, 1.0));
const float kSpecular = 0.75;
// The floor's light: a share from all around (the sky, unchanged by the
// waves) and the sunlight the surface focuses or spreads, which on still
// water adds up to the floor's own colour.
const float kSkyLight = 0.45;
const float kSunLight = 0.55;
// Where rays cross (a fold, the spread 0) the light stays finite and its
// line smooth: 1 / sqrt(spread² + kCausticMinSpread²), at most 3.3.
const float kCausticMinSpread = 0.3;
// The least sunlight behind a lens that spreads it, as a share of still water.
const float kShadowFill = 0.5;
// Bright light rolls off toward white instead of burning out: above the
// knee, colour approaches kWhite smoothly.
const float kKnee = 0.72;
const float kWhite = 0.965;
// The walls seen through the water, the floor darkened next to them, and the
// coping around the water.
const vec3 kWallShade = vec3(0.50, 0.62, 0.72);
const vec3 kCoping = vec3(0.80, 0.77, 0.71);
const float kDisplaceScale = 0.02;              // height to depth, for the displaced mesh

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }

float heightAt(vec2 uv) { return texture(tHeightMap, uv).r; }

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

// ---- tMainPass: per cell, the surface's slopes and the sunlight that reaches
// the floor below it

// The heights of the 3 x 3 cells around a cell, row by row from the top-left.
struct Neighbourhood {
    float nw, n, ne, w, c, e, sw, s, se;
};

// Cells beyond the grid take the height of the nearest cell on it.
Neighbourhood neighbourhoodAt(vec2 uv) {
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

// The floor's depth in cells, along the grid's longer side, so cells stay square.
float depthInCells() { return kFloorDepth * max(f4GridSize.x, f4GridSize.y); }

// Where a sun ray that enters still water lands on the floor, in cells from
// the point it entered: down and away from the sun.
vec2 sunRayShift() {
    vec3 ray = refract(-normalize(kLight), vec3(0.0, 0.0, 1.0), kRefractionRatio);
    return ray.xy / -ray.z * depthInCells();
}

// a - 2b + c: the second difference of three cells in a row.
float secondDifference(float a, float b, float c) { return a - 2.0 * b + c; }
// (a + 2b + c) / 4: three rows' values weighted 1 2 1.
float smoothedAcross(float a, float b, float c) { return 0.25 * (a + 2.0 * b + c); }

// The sunlight on the floor relative to still water, from the surface cells
// around the point where the rays that reach it entered (h): a ray there
// bends by (1 - 1/n) times the slope and lands depth cells below, so
// neighbouring rays spread or converge by the change of the slope, and the
// light of a cell's area lands on det(I + k·Hessian) times that area.
float sunlightFrom(Neighbourhood h) {
    float k = (1.0 - kRefractionRatio) * depthInCells();
    // Second differences smoothed across, so that ripples of a cell, which
    // the sun cannot focus on a floor this deep, do not speckle it.
    float hxx = smoothedAcross(secondDifference(h.nw, h.n, h.ne), secondDifference(h.w, h.c, h.e),
                               secondDifference(h.sw, h.s, h.se));
    float hyy = smoothedAcross(secondDifference(h.nw, h.w, h.sw), secondDifference(h.n, h.c, h.s),
                               secondDifference(h.ne, h.e, h.se));
    float hxy = 0.25 * ((h.se - h.ne) - (h.sw - h.nw));
    float spread = (1.0 + k * hxx) * (1.0 + k * hyy) - k * k * hxy * hxy;
    float focused = inversesqrt(spread * spread + kCausticMinSpread * kCausticMinSpread);
    // Behind a small steep lens, such as a fresh drop, the rays spread far
    // past their crossing; the sun's disc and the light scattered in the
    // water fill that shadow in, so it never turns into a dark hole.
    float fill = kShadowFill * kShadowFill;
    return sqrt((focused * focused + fill) / (1.0 + fill));
}

// The per-cell image holds bytes, which the screen filters several times
// more cheaply than floats: the slopes within ±kSlopeRange around a half,
// the sunlight up to kLightRange. A slope step of 1/255 moves the floor seen
// through the water by a few hundredths of a cell.
const float kSlopeRange = 0.6;
const float kLightRange = 4.0;

vec4 encodeSurface(vec2 slopes, float light) {
    return vec4(0.5 + 0.5 * slopes / kSlopeRange, light / kLightRange, 1.0);
}

#ifdef FRAGMENT_SHADER
// The rays that reach the floor below this cell entered sunRayShift cells up
// toward the sun; where that lies beyond the water the coping and the wall
// keep the sun off, with a soft edge of a cell or so.
vec4 surface(Neighbourhood here, Neighbourhood entry, vec2 entryCell) {
    vec2 inside = min(entryCell + 0.5, f4GridSize.xy - 0.5 - entryCell);
    float sunlit = smoothstep(-1.0, 1.0, min(inside.x, inside.y));
    return encodeSurface(slopesOf(here), sunlit * sunlightFrom(entry));
}

vec4 psMainPass(vec2 uv) {
    vec2 shift = sunRayShift();
    vec2 cell = floor(gl_FragCoord.xy);
    return surface(neighbourhoodAt(uv), neighbourhoodAt(uv - shift * f4StepSize.xy), cell - shift);
}

vec4 psMainPass4(vec2 uv) {
    vec2 shift = sunRayShift();
    ivec2 cell = ivec2(gl_FragCoord.xy);
    ivec2 entry = cell - ivec2(floor(shift + 0.5));
    return surface(packedNeighbourhoodAt(cell), packedNeighbourhoodAt(entry), vec2(entry));
}
#endif

// ---- tScreenPass: the pool on the screen, per pixel
//
// Every term here runs for each pixel of the screen: the software rasteriser
// pays for each instruction a million times a frame, so the curves are
// cheap ones (rational roll-offs and powers by multiplication, no exp or pow
// where a product will do).

vec3 skyAlong(float upward) { return mix(kSkyHorizon, kSkyZenith, clamp(upward, 0.0, 1.0)); }

// Each channel rolled off above the knee toward kWhite, never reaching it:
// bright light turns paler, as on film, instead of burning out to a flat
// colour.
vec3 shoulder(vec3 c) {
    vec3 over = max(c - kKnee, 0.0);
    return min(c, kKnee) + over / (1.0 + over / (kWhite - kKnee));
}

// How far inside the water a point of the screen lies, in pixels (negative
// beyond its edges).
float insideWater(vec2 p) {
    vec2 inside = min(p - f4Water.xy, f4Water.zw - p);
    return min(inside.x, inside.y);
}

// The floor at a point of the screen whose place in the floor's image is
// floorImage, `inside` pixels within the water's edges; beyond them, the
// wall below the coping: its tiles, darker and bluer. Next to the walls
// less of the sky reaches the floor, over a third of the pool's depth.
vec3 floorAt(vec2 floorImage, float inside, float depthPixels) {
    vec3 tile = texture(tFloor, floorImage).rgb;
    float near = max(1.0 - inside / (0.35 * depthPixels), 0.0);
    float open = 1.0 - 0.28 * near * near;
    return inside >= 0.0 ? tile * open : tile * kWallShade;
}

// The coping around the water: light stone, its inner edge lit where it
// faces the sun (right and bottom) and shaded where it faces away, and a
// dark wet line at the water.
vec3 copingAt(vec2 p, float toWater) {
    bool facesSun = p.x > f4Water.z || p.y > f4Water.w;
    float bevel = clamp(1.0 - 0.25 * toWater, 0.0, 1.0);
    float edge = facesSun ? 1.0 + 0.12 * bevel : 1.0 - 0.25 * bevel;
    float wet = toWater < 1.5 ? 0.55 + 0.3 * toWater : 1.0;
    return kCoping * edge * wet;
}

// A point of the screen, in pixels from its top-left, as a vertex position.
vec4 screenVertex(vec2 pixel) {
    return vec4(2.0 * pixel.x / f4Screen.x - 1.0, 1.0 - 2.0 * pixel.y / f4Screen.y, 1.0, 1.0);
}

// The quad laid over the water's rectangle (texCoord its corner, from the
// top-left), with what is linear on it interpolated per pixel: the pixel's
// position, its place on the water (0 to 1) and on the floor's image. Only
// the water's pixels pay for its shading.
vec4 vsScreen(vec3 position, vec2 texCoord, out vec2 pixel, out vec2 water, out vec2 floorImage) {
    pixel = mix(f4Water.xy, f4Water.zw, texCoord);
    water = texCoord;
    floorImage = (pixel - 0.5 * (f4Water.xy + f4Water.zw)) / f4Screen.w + 0.5;
    return screenVertex(pixel);
}

// The coping's frame: each vertex a corner (texCoord) of the screen, or of
// the water where position.x is 1.
vec4 vsCoping(vec3 position, vec2 texCoord, out vec2 pixel) {
    pixel = mix(texCoord * f4Screen.xy, mix(f4Water.xy, f4Water.zw, texCoord), position.x);
    return screenVertex(pixel);
}

#ifdef FRAGMENT_SHADER
vec4 psScreenPass(vec2 p, vec2 water, vec2 floorImage) {
    vec4 s = texture(tSurface, water);
    vec2 slopes = (2.0 * s.xy - 1.0) * kSlopeRange;
    // Looking straight down through a surface tilted by the slopes, the ray
    // bends by about (1 - 1/n) times them on its way to the floor.
    float depthPixels = depthInCells() * f4Screen.z;
    vec2 bend = -(1.0 - kRefractionRatio) * depthPixels * slopes;
    float light = kSkyLight + kSunLight * kLightRange * s.z;
    vec3 seen = floorAt(floorImage + bend / f4Screen.w, insideWater(p + bend), depthPixels) *
                light * kStillWater;

    // The sky mirrored by the Fresnel reflectance (1 - nz)^5, where the
    // normal's height nz = 1/sqrt(1 + t), t = |slopes|², and 1 - nz is about
    // t/2 nz² for these slopes; the mirrored ray rises by 2 nz² - 1.
    float t = dot(slopes, slopes), nz2 = 1.0 / (1.0 + t);
    float m = 0.5 * t * nz2, m2 = m * m;
    float fresnel = kNormalReflectance + (1.0 - kNormalReflectance) * m2 * m2 * m;
    vec3 colour = mix(seen, skyAlong(2.0 * nz2 - 1.0), fresnel);
    // The sun's highlight where the normal leans toward the halfway vector.
    vec2 off = slopes + kHalfway.xy;
    float lobe = max(1.0 - kShininess * 0.25 * dot(off, off), 0.0);
    lobe *= lobe;
    colour += kSpecular * lobe * lobe;

    return vec4(shoulder(colour), 1.0);
}

vec4 psCoping(vec2 p) { return vec4(shoulder(copingAt(p, -insideWater(p))), 1.0); }
#endif

// ---- tDisplacePass: the surface as a mesh displaced by the heights

vec4 vsDisplace(vec3 position, vec2 texCoord, out vec2 uv) {
    uv = texCoord;
    return vec4(position.xy, position.z - kDisplaceScale * textureLod(tHeightMap, texCoord, 0.0).r, 1.0);
}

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

technique tScreenPass {
    pass P0 {
        VertexShader = compile vs_2_0 vsScreen();
        PixelShader = compile PS_PROFILE psScreenPass();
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
        PixelShader = compile PS_PROFILE psMainPass();
        CullMode = None;
    }
}
