// The right-hand side of one implicit Crank-Nicolson step of the wave
// equation: rhs = 2 * current - (I - e * L) * last, where L is the five-point
// stencil (the four neighbours minus four times the cell) and heights outside
// the grid count as zero, as in the matrix I - e * L.

uniform vec4 f4Shift;     // (W, H, 1/W, 1/H) of the grid
uniform float fPreFac;    // the coupling e
uniform sampler2D tLast;
uniform sampler2D tCurrent;

// Reads stay inside the grid (neighbours beyond it are zero by the code), so
// repeat addressing is the same as clamping, and cheaper.
sampler_state tLast { Filter = Point; Address = Wrap; }
sampler_state tCurrent { Filter = Point; Address = Wrap; }

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }

// A height of the previous level, zero beyond the grid's edges.
float lastHeight(ivec2 p) {
    ivec2 size = ivec2(f4Shift.xy);
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return 0.0;
    return texture(tLast, (vec2(p) + 0.5) * f4Shift.zw).r;  // the texel's centre
}

#ifdef FRAGMENT_SHADER
vec4 psCompRHS(vec2 uv) {
    ivec2 p = ivec2(gl_FragCoord.xy);
    float neighbours = lastHeight(p + ivec2(1, 0)) + lastHeight(p - ivec2(1, 0)) +
                       lastHeight(p + ivec2(0, 1)) + lastHeight(p - ivec2(0, 1));
    float last = lastHeight(p);
    float operatorOnLast = (1.0 + 4.0 * fPreFac) * last - fPreFac * neighbours;
    return vec4(2.0 * texture(tCurrent, uv).r - operatorOnLast);
}
#endif

technique tCompRHS {
    pass P0 {
        VertexShader = compile vs_2_0 vsQuad();
        PixelShader = compile PS_PROFILE psCompRHS();
        ZEnable = false;
        CullMode = None;
    }
}
