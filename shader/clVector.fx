// Vector arithmetic, diagonal products, packing and reductions.
//
// A one-component vector stores element i = y * width + x in texel (x, y); a
// four-component vector stores four elements per texel in getData order
// (element 4 * (y * width + x) + channel). Packing puts the 2 x 2 block of
// one-component positions (2X, 2Y), (2X+1, 2Y), (2X, 2Y+1), (2X+1, 2Y+1) into
// the red, green, blue and alpha channels of texel (X, Y).
//
// Full-target passes read their own texel at their own texture coordinate
// (the texel's centre); other texels are read at their centres too. Point
// sampling at a centre reads exactly what texelFetch would, and runs markedly
// faster on software rasterisers. Every pass writes every texel it covers.

uniform float fMultiply;
uniform float fMultiply2;
uniform float fReduceStep;
uniform vec4 f4ReduceStep;
uniform vec4 f4ReduceRegion;   // texels: region width, height, fold offset x, y
uniform vec4 f4TexShift;       // (1/width, 1/height) of the vector a reduction folds
uniform float fShift;
uniform vec4 fSize;
uniform sampler2D tVector;
uniform sampler2D tVector2;
uniform sampler2D tLastPass;
uniform sampler2D tMultiply;

// Every read is of a texel inside its texture, guarded where a shift could
// leave it; repeat addressing is then the same as clamping and cheaper for
// software rasterisers.
sampler_state tVector { Filter = Point; Address = Wrap; }
sampler_state tVector2 { Filter = Point; Address = Wrap; }
sampler_state tLastPass { Filter = Point; Address = Wrap; }
sampler_state tMultiply { Filter = Point; Address = Wrap; }

// ---- shared helpers

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }

#ifdef FRAGMENT_SHADER
ivec2 here() { return ivec2(gl_FragCoord.xy); }
#endif

// Texel p of a texture whose texels are `texel` wide in texture coordinates.
vec4 at(sampler2D t, ivec2 p, vec2 texel) { return texture(t, (vec2(p) + 0.5) * texel); }

// The device-resident scalar factor of a weighted addition.
float scalarFactor() { return texture(tMultiply, vec2(0.5)).r; }

// ---- scaling and weighted addition

#ifdef FRAGMENT_SHADER
vec4 psMultiplyScal(vec2 uv) { return fMultiply * texture(tVector, uv); }
vec4 psVectorAdd(vec2 uv) { return fMultiply * texture(tVector, uv) + fMultiply2 * texture(tLastPass, uv); }
vec4 psVectorAddMultiplied(vec2 uv) { return fMultiply * texture(tVector, uv) + scalarFactor() * texture(tLastPass, uv); }
vec4 psVectorSubtractMultiplied(vec2 uv) { return fMultiply * texture(tVector, uv) - scalarFactor() * texture(tLastPass, uv); }
#endif

// ---- diagonal times shifted vector: d_i * x_(i + s)
//
// fSize = (texture width, height, shift s, factor). Elements outside the
// vector read as 0, since the diagonal is 0 there.

// The texel that holds element (index of p) + s in row-major order, with
// whether it lies inside the vector. The shift splits into whole rows and a
// remainder; only the remainder can carry into the next or previous row, so
// no per-texel division is needed.
ivec2 shiftedTexel(ivec2 p, int s, ivec2 size, out bool inside) {
    int rows = int(floor(float(s) / float(size.x)));
    ivec2 q = ivec2(p.x + s - rows * size.x, p.y + rows);
    if (q.x >= size.x) q += ivec2(-size.x, 1);
    inside = q.y >= 0 && q.y < size.y;
    return q;
}

float elementOf1(sampler2D t, ivec2 p, int s, ivec2 size) {
    bool inside;
    ivec2 q = shiftedTexel(p, s, size, inside);
    return inside ? at(t, q, 1.0 / vec2(size)).r : 0.0;
}

// Four values per texel: element e = 4 * texel index + channel.
float elementOf4(sampler2D t, ivec2 p, int channel, int s, ivec2 size) {
    int e = channel + s;
    int texels = int(floor(float(e) / 4.0));
    bool inside;
    ivec2 q = shiftedTexel(p, texels, size, inside);
    return inside ? at(t, q, 1.0 / vec2(size))[e - 4 * texels] : 0.0;
}

#ifdef FRAGMENT_SHADER
float shiftedProduct1(vec2 uv) {
    return fSize.w * texture(tVector, uv).r * elementOf1(tVector2, here(), int(fSize.z), ivec2(fSize.xy));
}

vec4 shiftedProduct4(vec2 uv) {
    ivec2 p = here(), size = ivec2(fSize.xy);
    int s = int(fSize.z);
    vec4 shifted = vec4(elementOf4(tVector2, p, 0, s, size), elementOf4(tVector2, p, 1, s, size),
                        elementOf4(tVector2, p, 2, s, size), elementOf4(tVector2, p, 3, s, size));
    return fSize.w * texture(tVector, uv) * shifted;
}

vec4 psDiagonalShifted(vec2 uv) { return texture(tLastPass, uv) + vec4(shiftedProduct1(uv)); }
vec4 psDiagonalShifted4(vec2 uv) { return texture(tLastPass, uv) + shiftedProduct4(uv); }
vec4 psDiagonal(vec2 uv) { return texture(tLastPass, uv) + texture(tVector, uv) * texture(tVector2, uv); }
vec4 psDiagonalShiftedNoAdd(vec2 uv) { return vec4(shiftedProduct1(uv)); }
vec4 psDiagonalShifted4NoAdd(vec2 uv) { return shiftedProduct4(uv); }
vec4 psDiagonalNoAdd(vec2 uv) { return texture(tVector, uv) * texture(tVector2, uv); }
#endif

// ---- packing between layouts

#ifdef FRAGMENT_SHADER
// The four-component texture is half the size: at this texel's coordinate it
// holds the block this texel belongs to.
vec4 psUnpackVector(vec2 uv) {
    ivec2 p = here();
    vec4 block = texture(tVector, uv);
    return vec4(block[(p.x & 1) + 2 * (p.y & 1)]);
}

// fSize.xy is the one-component source's size.
vec4 psPackVector(vec2 uv) {
    ivec2 corner = 2 * here();
    vec2 texel = 1.0 / fSize.xy;
    return vec4(at(tVector, corner, texel).r, at(tVector, corner + ivec2(1, 0), texel).r,
                at(tVector, corner + ivec2(0, 1), texel).r, at(tVector, corner + ivec2(1, 1), texel).r);
}
#endif

// ---- reductions
//
// A halving pass folds the region (f4ReduceRegion.xy texels, at the top-left)
// onto its first part: output texel p adds the texels p, p + (ox, 0),
// p + (0, oy) and p + (ox, oy) that lie inside the region, where (ox, oy) is
// the fold offset (half the region, rounded up). A dot product forms the
// products tVector * tVector2 in its first pass, whichever pass that is.

vec4 term(ivec2 p, bool products) {
    vec2 texel = f4TexShift.xy;
    return products ? at(tVector, p, texel) * at(tVector2, p, texel) : at(tLastPass, p, texel);
}

vec4 fold(ivec2 p, ivec2 offset, bool products) {
    ivec2 region = ivec2(f4ReduceRegion.xy);
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            ivec2 q = p + ivec2(i, j) * offset;
            bool counted = (i == 0 || offset.x > 0) && (j == 0 || offset.y > 0);
            if (counted && q.x < region.x && q.y < region.y) sum += term(q, products);
        }
    return sum;
}

#ifdef FRAGMENT_SHADER
ivec2 offsetBoth() { return ivec2(f4ReduceRegion.zw); }
ivec2 offsetX() { return ivec2(int(f4ReduceRegion.z), 0); }
ivec2 offsetY() { return ivec2(0, int(f4ReduceRegion.w)); }

vec4 psReduceAddFirst(vec2 uv) { return fold(here(), offsetBoth(), true); }
vec4 psReduceAddRest(vec2 uv) { return fold(here(), offsetBoth(), false); }
vec4 psReduceAddFirstX(vec2 uv) { return fold(here(), offsetX(), true); }
vec4 psReduceAddRestX(vec2 uv) { return fold(here(), offsetX(), false); }
vec4 psReduceAddFirstY(vec2 uv) { return fold(here(), offsetY(), true); }
vec4 psReduceAddRestY(vec2 uv) { return fold(here(), offsetY(), false); }

// The final pass: the region is at most 2 x 2.
vec4 lastSum(bool products) { return fold(ivec2(0, 0), ivec2(1, 1), products); }
float channelSum(vec4 v) { return ((v.a + v.b) + v.g) + v.r; }
vec4 psReduceAddLast(vec2 uv) { return lastSum(false); }
vec4 psReduceAddLastChannels(vec2 uv) { return vec4(channelSum(lastSum(false))); }
vec4 psReduceAddLastProducts(vec2 uv) { return lastSum(true); }
vec4 psReduceAddLastProductsChannels(vec2 uv) { return vec4(channelSum(lastSum(true))); }
#endif

// ---- techniques

technique tMultiplyScal { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psMultiplyScal(); ZEnable = false; CullMode = None; } }

technique tVectorAdd {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psVectorAdd(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psVectorAddMultiplied(); ZEnable = false; CullMode = None; }
    pass P2 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psVectorSubtractMultiplied(); ZEnable = false; CullMode = None; }
}

technique tVectorMultiply { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalNoAdd(); ZEnable = false; CullMode = None; } }

technique tVectorMultiplyMatPosOnly {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShifted(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShifted4(); ZEnable = false; CullMode = None; }
    pass P4 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonal(); ZEnable = false; CullMode = None; }
}
technique tVectorMultiplyMatAllCases {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShifted(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShifted4(); ZEnable = false; CullMode = None; }
}
technique tVectorMultiplyMatPosOnly_noadd {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShiftedNoAdd(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShifted4NoAdd(); ZEnable = false; CullMode = None; }
    pass P4 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalNoAdd(); ZEnable = false; CullMode = None; }
}
technique tVectorMultiplyMatAllCases_noadd {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShiftedNoAdd(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShifted4NoAdd(); ZEnable = false; CullMode = None; }
}

technique tUnpackVector { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psUnpackVector(); ZEnable = false; CullMode = None; } }
technique tPackVector { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psPackVector(); ZEnable = false; CullMode = None; } }

technique tReduceAddFirst { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirstX { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirstX(); ZEnable = false; CullMode = None; } }
technique tReduceAddRestX { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRestX(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirstY { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirstY(); ZEnable = false; CullMode = None; } }
technique tReduceAddRestY { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRestY(); ZEnable = false; CullMode = None; } }

// Pass 0 keeps the four channels apart, pass 1 adds them; passes 2 and 3 do
// the same for a dot product whose halving passes all were skipped.
technique tReduceAddLast {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddLast(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddLastChannels(); ZEnable = false; CullMode = None; }
    pass P2 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddLastProducts(); ZEnable = false; CullMode = None; }
    pass P3 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddLastProductsChannels(); ZEnable = false; CullMode = None; }
}
