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
//                    pass 1 into two targets; pass 4 the next search
//                    direction p' = r + beta * p into target 0 and A * p'
//                    into target 1.
// tCompRHS4 and tStencilProduct4 are the same for four-component vectors,
// which hold the 2 x 2 cells (2X, 2Y), (2X+1, 2Y), (2X, 2Y+1), (2X+1, 2Y+1)
// of the grid in the red, green, blue and alpha channels of texel (X, Y).
// A grid of odd width or height pads its last column or row of texels with
// cells beyond the grid: those read as 0 and are written as 0, so the
// equations are those of the grid alone.

uniform vec4 f4Shift;        // (W, H, 1/W, 1/H) of the vectors' textures
uniform vec4 f4Grid;         // four components: (W, H) of the grid in cells
uniform float fPreFac;       // the coupling e
uniform vec4 f4Damping;      // right-hand side: friction g, viscosity n
uniform vec4 f4Coefficients; // product: main diagonal, off-diagonal, s, t
uniform sampler2D tLast;
uniform sampler2D tCurrent;
uniform sampler2D tOperand;
uniform sampler2D tAddend;
uniform sampler2D tAccumulated;
uniform sampler2D tDirection;
uniform sampler2D tScalar;

// The neighbours beyond the grid read 0.
sampler_state tLast { Filter = Point; Address = Border; }
sampler_state tOperand { Filter = Point; Address = Border; }
sampler_state tCurrent { Filter = Point; Address = Border; }
sampler_state tDirection { Filter = Point; Address = Border; }
sampler_state tAddend { Filter = Point; Address = Wrap; }
sampler_state tAccumulated { Filter = Point; Address = Wrap; }
sampler_state tScalar { Filter = Point; Address = Wrap; }

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }

// The quad with the device-resident scalar (a clFloat) read once per vertex
// and passed on flat as its bits, so every pixel gets the stored value exactly.
vec4 vsQuadScalar(vec3 position, vec2 texCoord, out vec2 uv, out int scalarBits) {
    uv = texCoord;
    scalarBits = floatBitsToInt(textureLod(tScalar, vec2(0.5), 0.0).r);
    return vec4(position, 1.0);
}

// A texel and its four neighbours, each read once. The neighbours are read at
// constant texel offsets, which the software rasteriser resolves more cheaply
// than shifted coordinates; the texels are the same.
struct Cross { float below, left, here, right, above; };

Cross crossAt(sampler2D x, vec2 uv) {
    return Cross(textureOffset(x, uv, ivec2(0, -1)).r, textureOffset(x, uv, ivec2(-1, 0)).r,
                 texture(x, uv).r, textureOffset(x, uv, ivec2(1, 0)).r,
                 textureOffset(x, uv, ivec2(0, 1)).r);
}

// r + beta * p at the cross's five cells.
Cross sumAt(Cross r, float beta, Cross p) {
    return Cross(r.below + beta * p.below, r.left + beta * p.left, r.here + beta * p.here,
                 r.right + beta * p.right, r.above + beta * p.above);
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

// ---- four cells a texel
//
// The cross of the four cells of a texel, from the texel and its four
// neighbour texels: the neighbour of a cell is in its own texel or in the
// next one in that direction. Of the texel's own cells only those on the
// grid count (`cells`); the cells of the neighbour texels that a cell of the
// grid reads are on the grid or beyond the texture, where they read 0.
struct Cross4 { vec4 below, left, here, right, above; };

Cross4 crossAt(sampler2D x, vec2 uv, vec4 cells) {
    vec4 c = cells * texture(x, uv);
    vec4 l = textureOffset(x, uv, ivec2(-1, 0)), r = textureOffset(x, uv, ivec2(1, 0));
    vec4 d = textureOffset(x, uv, ivec2(0, -1)), u = textureOffset(x, uv, ivec2(0, 1));
    return Cross4(vec4(d.b, d.a, c.r, c.g), vec4(l.g, c.r, l.a, c.b), c,
                  vec4(c.g, r.r, c.a, r.b), vec4(c.b, c.a, u.r, u.g));
}

Cross4 sumAt(Cross4 r, float beta, Cross4 p) {
    return Cross4(r.below + beta * p.below, r.left + beta * p.left, r.here + beta * p.here,
                  r.right + beta * p.right, r.above + beta * p.above);
}

vec4 stencil(Cross4 x, float main, float off) {
    vec4 sum = off * x.below;
    sum += off * x.left;
    sum += main * x.here;
    sum += off * x.right;
    return sum + off * x.above;
}

#ifdef FRAGMENT_SHADER
// 1 for each cell of this texel that lies on the grid, 0 for the padding.
vec4 cellsOnGrid() {
    vec2 second = 2.0 * floor(gl_FragCoord.xy) + 1.0;  // the texel's second column and row of cells
    vec2 inside = step(second + 0.5, f4Grid.xy);
    return vec4(1.0, inside.x, inside.y, inside.x * inside.y);
}

// ---- the right-hand side

// g * v - n * L * v at one texel, v = current - last.
float velocityDamping(Cross current, Cross last) {
    float cell = current.here - last.here;
    float neighbours = stencil(current, 0.0, 1.0) - stencil(last, 0.0, 1.0);
    return f4Damping.x * cell - f4Damping.y * (neighbours - 4.0 * cell);
}

vec4 velocityDamping(Cross4 current, Cross4 last) {
    vec4 cell = current.here - last.here;
    vec4 neighbours = stencil(current, 0.0, 1.0) - stencil(last, 0.0, 1.0);
    return f4Damping.x * cell - f4Damping.y * (neighbours - 4.0 * cell);
}

vec4 psCompRHS(vec2 uv) {
    Cross current = crossAt(tCurrent, uv), last = crossAt(tLast, uv);
    float rhs = 2.0 * current.here - stencil(last, 1.0 + 4.0 * fPreFac, -fPreFac);
    return vec4(rhs - velocityDamping(current, last));
}

vec4 psCompRHS4(vec2 uv) {
    vec4 cells = cellsOnGrid();
    Cross4 current = crossAt(tCurrent, uv, cells), last = crossAt(tLast, uv, cells);
    vec4 rhs = 2.0 * current.here - stencil(last, 1.0 + 4.0 * fPreFac, -fPreFac);
    return cells * (rhs - velocityDamping(current, last));
}

// ---- the matrix's products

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
// The new direction at the cell and its four neighbours, from r (tOperand)
// and p (tDirection), so the product reads nothing this pass writes.
vec4 psDirectionAndProduct(vec2 uv, int betaBits, out vec4 product) {
    Cross next = sumAt(crossAt(tOperand, uv), intBitsToFloat(betaBits), crossAt(tDirection, uv));
    product = vec4(stencil(next, f4Coefficients.x, f4Coefficients.y));
    return vec4(next.here);
}

vec4 product4(vec2 uv, vec4 cells) {
    return stencil(crossAt(tOperand, uv, cells), f4Coefficients.x, f4Coefficients.y);
}
vec4 psStencilProduct4(vec2 uv) {
    vec4 cells = cellsOnGrid();
    return cells * product4(uv, cells);
}
vec4 psStencilProductAddend4(vec2 uv) {
    vec4 cells = cellsOnGrid();
    return cells * (f4Coefficients.z * product4(uv, cells) + f4Coefficients.w * texture(tAddend, uv));
}
vec4 psStencilProductAddendTwice4(vec2 uv, out vec4 copy) {
    copy = psStencilProductAddend4(uv);
    return copy;
}
vec4 psStencilProductAccumulated4(vec2 uv) {
    vec4 cells = cellsOnGrid();
    vec4 accumulated = texture(tAccumulated, uv) + product4(uv, cells);
    return cells * (f4Coefficients.z * accumulated + f4Coefficients.w * texture(tAddend, uv));
}
vec4 psDirectionAndProduct4(vec2 uv, int betaBits, out vec4 product) {
    vec4 cells = cellsOnGrid();
    Cross4 next = sumAt(crossAt(tOperand, uv, cells), intBitsToFloat(betaBits), crossAt(tDirection, uv, cells));
    product = cells * stencil(next, f4Coefficients.x, f4Coefficients.y);
    return next.here;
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

technique tCompRHS4 {
    pass P0 {
        VertexShader = compile vs_2_0 vsQuad();
        PixelShader = compile PS_PROFILE psCompRHS4();
        ZEnable = false;
        CullMode = None;
    }
}

technique tStencilProduct {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProduct(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProductAddend(); ZEnable = false; CullMode = None; }
    pass P2 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProductAccumulated(); ZEnable = false; CullMode = None; }
    pass P3 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProductAddendTwice(); ZEnable = false; CullMode = None; }
    pass P4 { VertexShader = compile vs_2_0 vsQuadScalar(); PixelShader = compile PS_PROFILE psDirectionAndProduct(); ZEnable = false; CullMode = None; }
}

technique tStencilProduct4 {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProduct4(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProductAddend4(); ZEnable = false; CullMode = None; }
    pass P2 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProductAccumulated4(); ZEnable = false; CullMode = None; }
    pass P3 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psStencilProductAddendTwice4(); ZEnable = false; CullMode = None; }
    pass P4 { VertexShader = compile vs_2_0 vsQuadScalar(); PixelShader = compile PS_PROFILE psDirectionAndProduct4(); ZEnable = false; CullMode = None; }
}
