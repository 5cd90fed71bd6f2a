// The Crank-Nicolson operator A = I - e * L on the grid, L the five-point
// stencil (the four neighbours minus four times the cell), heights outside the
// grid zero:
//   tCompRHS         the right-hand side of one implicit step,
//                    rhs = 2 * current - A * last - g * v + n * L * v, with
//                    v = current - last the vertical velocity, damped by a
//                    friction g and a viscous term n that grows with the
//                    squared wavenumber (both 0: no damping);
//   tStencilProduct  the matrix's product in one pass, with its stored
//                    coefficients: pass 0 A * x; pass 1 s * A * x + t * addend;
//                    pass 2 s * (accumulated + A * x) + t * addend; pass 3
//                    pass 1 into two targets.

uniform vec4 f4Shift;        // (W, H, 1/W, 1/H) of the grid
uniform float fPreFac;       // the coupling e
uniform vec4 f4Damping;      // right-hand side: friction g, viscosity n
uniform vec4 f4Coefficients; // product: main diagonal, off-diagonal, s, t
uniform sampler2D tLast;
uniform sampler2D tCurrent;
uniform sampler2D tOperand;
uniform sampler2D tAddend;
uniform sampler2D tAccumulated;

// The neighbours beyond the grid read 0.
sampler_state tLast { Filter = Point; Address = Border; }
sampler_state tOperand { Filter = Point; Address = Border; }
sampler_state tCurrent { Filter = Point; Address = Border; }
sampler_state tAddend { Filter = Point; Address = Wrap; }
sampler_state tAccumulated { Filter = Point; Address = Wrap; }

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }

// A texel and its four neighbours, each read once. The neighbours are read at
// constant texel offsets, which the software rasteriser resolves more cheaply
// than shifted coordinates; the texels are the same.
struct Cross { float below, left, here, right, above; };

Cross crossAt(sampler2D x, vec2 uv) {
    return Cross(textureOffset(x, uv, ivec2(0, -1)).r, textureOffset(x, uv, ivec2(-1, 0)).r,
                 texture(x, uv).r, textureOffset(x, uv, ivec2(1, 0)).r,
                 textureOffset(x, uv, ivec2(0, 1)).r);
}

// A * x at one texel: main * x + off * (its four neighbours). The terms are
// added in the order of the matrix's diagonals (-W, -1, 0, +1, +W), as the
// product by diagonals adds them.
float stencil(Cross x, float main, float off) {
    float sum = off * x.below;
    sum += off * x.left;
    sum += main * x.here;
    sum += off * x.right;
    return sum + off * x.above;
}

#ifdef FRAGMENT_SHADER
// g * v - n * L * v at one texel, v = current - last.
float velocityDamping(Cross current, Cross last) {
    float cell = current.here - last.here;
    float neighbours = stencil(current, 0.0, 1.0) - stencil(last, 0.0, 1.0);
    return f4Damping.x * cell - f4Damping.y * (neighbours - 4.0 * cell);
}

vec4 psCompRHS(vec2 uv) {
    Cross current = crossAt(tCurrent, uv), last = crossAt(tLast, uv);
    float rhs = 2.0 * current.here - stencil(last, 1.0 + 4.0 * fPreFac, -fPreFac);
    return vec4(rhs - velocityDamping(current, last));
}

float product(vec2 uv) { return stencil(crossAt(tOperand, uv), f4Coefficients.x, f4Coefficients.y); }
vec4 psStencilProduct(vec2 uv) { return vec4(product(uv)); }
vec4 psStencilProductAddend(vec2 uv) {
    return vec4(f4Coefficients.z * product(uv) + f4Coefficients.w * texture(tAddend, uv).r);
}
vec4 psStencilProductAddendTwice(vec2 uv, out vec4 copy) {
    copy = psStencilProductAddend(uv);
    return copy;
}
vec4 psStencilProductAccumulated(vec2 uv) {
    float accumulated = texture(tAccumulated, uv).r + product(uv);
    return vec4(f4Coefficients.z * accumulated + f4Coefficients.w * texture(tAddend, uv).r);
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

technique tStencilProduct {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProduct(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProductAddend(); ZEnable = false; CullMode = None; }
    pass P2 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProductAccumulated(); ZEnable = false; CullMode = None; }
    pass P3 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProductAddendTwice(); ZEnable = false; CullMode = None; }
}
