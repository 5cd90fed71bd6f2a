// The water scene: drops added to the height field, and the surface shaded
// over the tiled pool.
//
// Coordinates: a texel's texture coordinate (u, v) has u to the right and v
// down the picture. Heights are in units of one grid cell; zero is rest.
//
// The heights come one cell a texel (tInsertDrop, tMainPass) or four
// (tInsertDrop4, tMainPass4): the 2 x 2 cells (2X, 2Y), (2X+1, 2Y),
// (2X, 2Y+1), (2X+1, 2Y+1) in the red, green, blue and alpha channels of
// texel (X, Y), the cells past an odd side of the grid kept at 0.

uniform vec4 f4Position;   // drop centre in the unit square, (0, 0) at the picture's bottom-left
uniform vec4 f4StepSize;   // (1/W, 1/H, 0, 0): one grid cell in texture coordinates
uniform vec4 f4GridSize;   // (W, H, 0, 0): the grid in cells
uniform sampler2D tHeightMap;
uniform samplerCube tRefractMap;

sampler_state tHeightMap { Filter = Point; Address = Clamp; }
sampler_state tRefractMap { Filter = Linear; Address = Clamp; }

// A drop: a round dent with a raised rim, the profile (1 - r²/2)·exp(-r²/2)
// with r in units of its width. Its volume is zero, so drops start rings
// without lowering the pool, and its spectrum falls off like exp(-(k·width)²/2),
// so a drop puts almost nothing at grid scale. The width is a share of the
// grid's longer side, but never below a few cells. Added to the current level
// only, the dent is an impulse: the water keeps sinking for a few steps, to a
// depth of about width / velocity times kDropDepth, so the splash's slopes are
// alike on every grid.
const float kDropWidthShare = 0.014;
const float kDropWidthMin = 2.5;
const float kDropDepth = 0.5;
const float kDropReach = 4.5;       // beyond this many widths the profile is below 1e-3

// The pool: its floor lies this deep below the surface (in pool widths, the
// grid's longer side); the water refracts like water, tints the floor a
// little and reflects a pale sky.
const float kFloorDepth = 0.2;
const float kRefractionRatio = 1.0 / 1.33;
const float kNormalReflectance = 0.02;   // Fresnel reflectance looking straight down
const vec3 kWaterTint = vec3(0.90, 0.97, 1.0);
const vec3 kSkyHorizon = vec3(0.80, 0.88, 0.95);
const vec3 kSkyZenith = vec3(0.45, 0.62, 0.85);
const vec3 kLight = vec3(-0.45, -0.55, 0.70);   // towards the sun: up and to the top-left
const float kShininess = 180.0;
const float kSpecular = 0.75;
// The floor's light: a share that comes from all around (unchanged by the
// waves) and the sunlight the surface focuses or spreads (the caustics),
// which at rest adds up to the floor's own colour.
const float kSkyLight = 0.55;
const float kSunLight = 0.45;
const float kCausticMax = 2.6;          // focus brighter than this is cut
const float kCausticMinSpread = 0.2;    // a fold's spread, so its light stays finite
// Slopes that face the sun are a little brighter, those facing away darker.
const float kSlopeShading = 0.35;
const float kPi = 3.14159265;
const float kDisplaceScale = 0.02;              // height to depth, for the displaced mesh

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }

float heightAt(vec2 uv) { return texture(tHeightMap, uv).r; }

// ---- tInsertDrop: the old height plus the drop, written for every texel

// The drop's depth at a cell, given by its column and row from the top-left.
float dropAt(vec2 cell) {
    vec2 cells = f4GridSize.xy;
    float width = max(kDropWidthShare * max(cells.x, cells.y), kDropWidthMin);
    // Distance from the drop's centre in grid cells; f4Position counts up from the bottom.
    vec2 offset = vec2(cell.x + 0.5, cells.y - cell.y - 0.5) - f4Position.xy * cells;
    float r2 = dot(offset, offset) / (width * width);
    return r2 < kDropReach * kDropReach ? kDropDepth * (1.0 - 0.5 * r2) * exp(-0.5 * r2) : 0.0;
}

#ifdef FRAGMENT_SHADER
vec4 psInsertDrop(vec2 uv) { return vec4(heightAt(uv) - dropAt(floor(gl_FragCoord.xy))); }

// The four cells of the texel; those past the grid stay 0.
vec4 psInsertDrop4(vec2 uv) {
    vec2 first = 2.0 * floor(gl_FragCoord.xy);
    vec4 drop = vec4(dropAt(first), dropAt(first + vec2(1.0, 0.0)), dropAt(first + vec2(0.0, 1.0)),
                     dropAt(first + vec2(1.0, 1.0)));
    vec2 inside = step(first + 1.5, f4GridSize.xy);
    return vec4(1.0, inside.x, inside.y, inside.x * inside.y) * (texture(tHeightMap, uv) - drop);
}
#endif

// ---- tMainPass: refraction into the pool lit by caustics, a little
// reflection and a highlight

// The heights of the 3 x 3 cells around uv, row by row from the top-left.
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
    ivec2 base = (cell - 1) >> 1;
    vec4 t00 = texelFetch(tHeightMap, clamp(base, ivec2(0), lastTexel), 0);
    vec4 t10 = texelFetch(tHeightMap, clamp(base + ivec2(1, 0), ivec2(0), lastTexel), 0);
    vec4 t01 = texelFetch(tHeightMap, clamp(base + ivec2(0, 1), ivec2(0), lastTexel), 0);
    vec4 t11 = texelFetch(tHeightMap, clamp(base + ivec2(1, 1), ivec2(0), lastTexel), 0);
    // Four rows of four cells; the neighbourhood starts at cell - 1, one
    // cell into them where that is odd.
    vec4 rows[4] = vec4[4](vec4(t00.rg, t10.rg), vec4(t00.ba, t10.ba), vec4(t01.rg, t11.rg),
                           vec4(t01.ba, t11.ba));
    bvec2 odd = equal((cell - 1) & 1, ivec2(1));
    vec3 top = odd.x ? rows[odd.y ? 1 : 0].yzw : rows[odd.y ? 1 : 0].xyz;
    vec3 middle = odd.x ? rows[odd.y ? 2 : 1].yzw : rows[odd.y ? 2 : 1].xyz;
    vec3 bottom = odd.x ? rows[odd.y ? 3 : 2].yzw : rows[odd.y ? 3 : 2].xyz;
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

// The surface normal from the smoothed (Sobel) slopes of the 3 x 3 cells, so
// that single-cell noise does not tilt it; x to the right, y down the
// picture, z up out of the water.
vec3 surfaceNormal(Neighbourhood h) {
    float slopeX = ((h.ne + 2.0 * h.e + h.se) - (h.nw + 2.0 * h.w + h.sw)) / 8.0;
    float slopeY = ((h.sw + 2.0 * h.s + h.se) - (h.nw + 2.0 * h.n + h.ne)) / 8.0;
    return normalize(vec3(-slopeX, -slopeY, 1.0));
}

// The sunlight reaching the floor under this cell, relative to still water.
// A ray refracted at the cell lands `depth` cells below, shifted by about
// (1 - 1/n)·depth times the slope; neighbouring rays spread or converge as the
// slope changes, so the cell's light lands on an area of det(I + k·Hessian)
// times its own. Looking straight down, the floor seen through the cell is
// the one its light reaches.
float causticLight(Neighbourhood h, float depth) {
    float k = (1.0 - kRefractionRatio) * depth;
    float hxx = h.e - 2.0 * h.c + h.w;
    float hyy = h.s - 2.0 * h.c + h.n;
    float hxy = 0.25 * ((h.se - h.ne) - (h.sw - h.nw));
    float spread = (1.0 + k * hxx) * (1.0 + k * hyy) - k * k * hxy * hxy;
    return min(1.0 / max(abs(spread), kCausticMinSpread), kCausticMax);
}

// The pool as the cube map shows it: a point of the floor (0 to 1 across the
// picture) seen along +z picks the same point of "pool.png"; points beyond
// the floor's edges fall on the other faces, the pool's walls.
vec3 poolAt(vec2 floorPoint) {
    return texture(tRefractMap, vec3(2.0 * floorPoint.x - 1.0, 1.0 - 2.0 * floorPoint.y, 1.0)).rgb;
}

// The floor averaged over the cell's footprint (four bilinear taps a quarter
// cell from its centre), so thin grout lines do not flicker as they move.
vec3 poolOverCell(vec2 floorPoint) {
    vec2 q = 0.25 * f4StepSize.xy;
    return 0.25 * (poolAt(floorPoint + vec2(-q.x, -q.y)) + poolAt(floorPoint + vec2(q.x, -q.y)) +
                   poolAt(floorPoint + vec2(-q.x, q.y)) + poolAt(floorPoint + vec2(q.x, q.y)));
}

vec3 skyAlong(vec3 direction) { return mix(kSkyHorizon, kSkyZenith, clamp(direction.z, 0.0, 1.0)); }

#ifdef FRAGMENT_SHADER
vec4 shade(Neighbourhood h, vec2 uv) {
    vec3 normal = surfaceNormal(h);
    vec3 view = vec3(0.0, 0.0, -1.0);   // looking straight down
    vec3 refracted = refract(view, normal, kRefractionRatio);
    // The floor's depth in cells, along the grid's longer side, so cells stay square.
    float depth = kFloorDepth / min(f4StepSize.x, f4StepSize.y);
    vec2 floorPoint = uv + refracted.xy * (depth / -refracted.z) * f4StepSize.xy;

    vec3 sun = normalize(kLight);
    float facing = dot(normal, sun) / sun.z;   // 1 for still water
    float light = kSkyLight + kSunLight * causticLight(h, depth);
    light *= 1.0 + kSlopeShading * (facing - 1.0);
    vec3 seen = poolOverCell(floorPoint) * kWaterTint * light;

    float fresnel = kNormalReflectance + (1.0 - kNormalReflectance) * pow(1.0 - clamp(normal.z, 0.0, 1.0), 5.0);
    vec3 colour = mix(seen, skyAlong(reflect(view, normal)), fresnel);

    vec3 halfway = normalize(sun - view);
    colour += kSpecular * pow(max(dot(normal, halfway), 0.0), kShininess);
    return vec4(colour, 1.0);
}

vec4 psMainPass(vec2 uv) { return shade(neighbourhoodAt(uv), uv); }
vec4 psMainPass4(vec2 uv) { return shade(packedNeighbourhoodAt(ivec2(gl_FragCoord.xy)), uv); }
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

technique tDisplacePass {
    pass P0 {
        VertexShader = compile vs_3_0 vsDisplace();
        PixelShader = compile PS_PROFILE psMainPass();
        CullMode = None;
    }
}
