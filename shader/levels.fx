// The two newest height levels side by side in one texture, so that
// ondivex-sim reads both back at once: texel (X, Y) of a (W + 1)/2 x H
// target holds cells (2X, Y) and (2X + 1, Y) of the current level and of
// the previous one, as (current, previous, current, previous) in red, green,
// blue and alpha. A cell past an odd width reads 0.
//
// tLevels reads levels of one cell a texel, tLevels4 levels of 2 x 2 cells a
// texel (cells (2X, 2Y), (2X+1, 2Y), (2X, 2Y+1), (2X+1, 2Y+1) in red, green,
// blue and alpha of texel (X, Y)).

uniform vec4 f4GridSize;  // (W, H, 0, 0): the grid in cells
uniform sampler2D tCurrent;
uniform sampler2D tPrevious;

sampler_state tCurrent { Filter = Point; Address = Clamp; }
sampler_state tPrevious { Filter = Point; Address = Clamp; }

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }

#ifdef FRAGMENT_SHADER
// The first of the two cells this texel holds.
ivec2 firstCell() { return ivec2(2 * int(gl_FragCoord.x), int(gl_FragCoord.y)); }

float second() { return float(firstCell().x + 1 < int(f4GridSize.x)); }

vec4 psLevels(vec2 uv) {
    ivec2 cell = firstCell(), next = cell + ivec2(1, 0);
    return vec4(texelFetch(tCurrent, cell, 0).r, texelFetch(tPrevious, cell, 0).r,
                second() * texelFetch(tCurrent, next, 0).r, second() * texelFetch(tPrevious, next, 0).r);
}

vec4 psLevels4(vec2 uv) {
    ivec2 cell = firstCell(), texel = ivec2(cell.x / 2, cell.y / 2);
    vec4 current = texelFetch(tCurrent, texel, 0), previous = texelFetch(tPrevious, texel, 0);
    vec2 c = cell.y % 2 == 0 ? current.rg : current.ba;
    vec2 p = cell.y % 2 == 0 ? previous.rg : previous.ba;
    return vec4(c.x, p.x, c.y, p.y);
}
#endif

technique tLevels {
    pass P0 {
        VertexShader = compile vs_2_0 vsQuad();
        PixelShader = compile PS_PROFILE psLevels();
        ZEnable = false;
        CullMode = None;
    }
}

technique tLevels4 {
    pass P0 {
        VertexShader = compile vs_2_0 vsQuad();
        PixelShader = compile PS_PROFILE psLevels4();
        ZEnable = false;
        CullMode = None;
    }
}
