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
uniform vec4 f4ReduceFold;     // a halving pass: fold offset u, v; region extent u, v
uniform vec4 f4TexShift;       // (1/width, 1/height) of the vector a pass reads
uniform float fShift;
uniform vec4 fSize;
uniform sampler2D tVector;
uniform sampler2D tVector2;
uniform sampler2D tLastPass;
uniform sampler2D tMultiply;

// Reads beyond a texture give 0: a shifted element outside the vector, and
// the texels past an odd side in the first and last passes of a reduction.
sampler_state tVector { Filter = Point; Address = Border; }
sampler_state tVector2 { Filter = Point; Address = Border; }
sampler_state tLastPass { Filter = Point; Address = Border; }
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
// vector read as 0 (border addressing), and the diagonal is 0 there anyway.
//
// One component: element i + s of texel (x, y) is texel (x + r, y + q) while
// x + r < width, else (x + r - width, y + q + 1), with s = q * width + r and
// 0 <= r < width. The pass draws those two parts of the target as separate
// quads whose texture coordinates are x's at that fixed texel offset, so the
// shader reads x at uv and its own texel at its fragment's position.

#ifdef FRAGMENT_SHADER
vec2 ownTexel() { return gl_FragCoord.xy * f4TexShift.xy; }
float shiftedProduct1(vec2 uv) { return fSize.w * texture(tVector, ownTexel()).r * texture(tVector2, uv).r; }
#endif

// Four components, over the whole target: element e = 4 * texel index +
// channel. The shift splits into whole rows and a remainder; only the
// remainder can carry into the next or previous row.
ivec2 shiftedTexel(ivec2 p, int s, ivec2 size, out bool inside) {
    int rows = int(floor(float(s) / float(size.x)));
    ivec2 q = ivec2(p.x + s - rows * size.x, p.y + rows);
    if (q.x >= size.x) q += ivec2(-size.x, 1);
    inside = q.y >= 0 && q.y < size.y;
    return q;
}

float elementOf4(sampler2D t, ivec2 p, int channel, int s, ivec2 size) {
    int e = channel + s;
    int texels = int(floor(float(e) / 4.0));
    bool inside;
    ivec2 q = shiftedTexel(p, texels, size, inside);
    return inside ? at(t, q, 1.0 / vec2(size))[e - 4 * texels] : 0.0;
}

#ifdef FRAGMENT_SHADER
vec4 shiftedProduct4(vec2 uv) {
    ivec2 p = here(), size = ivec2(fSize.xy);
    int s = int(fSize.z);
    vec4 shifted = vec4(elementOf4(tVector2, p, 0, s, size), elementOf4(tVector2, p, 1, s, size),
                        elementOf4(tVector2, p, 2, s, size), elementOf4(tVector2, p, 3, s, size));
    return fSize.w * texture(tVector, uv) * shifted;
}

vec4 psDiagonalShifted(vec2 uv) { return texture(tLastPass, ownTexel()) + vec4(shiftedProduct1(uv)); }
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
// A halving pass folds the region at the top-left onto its first part:
// output texel p adds the texels p, p + (ox, 0), p + (0, oy) and p + (ox, oy),
// where (ox, oy) is the fold offset, half the region rounded up (0 in a
// direction that is not folded). f4ReduceFold holds the offset and the
// region's extent in texture coordinates of the source, whose size is the
// target's: the pass reads its own texel at uv. A dot product forms the
// products tVector * tVector2 in its first pass, whichever pass that is.
//
// The first pass reads the vectors themselves, whose region is the whole
// texture: reads beyond it give 0 (border addressing). A later pass reads a
// scratch target whose region is smaller than the texture; only when the
// folded extent is odd does its last row or column reach past the region, so
// only those passes (the "Odd" techniques) test their reads.

vec4 partial(vec2 uv, vec2 offset) { return texture(tLastPass, uv + offset); }
vec4 product(vec2 uv, vec2 offset) { return texture(tVector, uv + offset) * texture(tVector2, uv + offset); }

// A partial sum counted only inside the region.
vec4 partialInRegion(vec2 uv, vec2 offset) {
    vec2 q = uv + offset;
    return all(lessThan(q, f4ReduceFold.zw)) ? texture(tLastPass, q) : vec4(0.0);
}

#ifdef FRAGMENT_SHADER
vec2 foldX() { return vec2(f4ReduceFold.x, 0.0); }
vec2 foldY() { return vec2(0.0, f4ReduceFold.y); }

vec4 psReduceAddFirst(vec2 uv) {
    return product(uv, vec2(0.0)) + product(uv, foldX()) + product(uv, foldY()) + product(uv, f4ReduceFold.xy);
}
vec4 psReduceAddRest(vec2 uv) {
    return partial(uv, vec2(0.0)) + partial(uv, foldX()) + partial(uv, foldY()) + partial(uv, f4ReduceFold.xy);
}
vec4 psReduceAddFirstX(vec2 uv) { return product(uv, vec2(0.0)) + product(uv, foldX()); }
vec4 psReduceAddRestX(vec2 uv) { return partial(uv, vec2(0.0)) + partial(uv, foldX()); }
vec4 psReduceAddFirstY(vec2 uv) { return product(uv, vec2(0.0)) + product(uv, foldY()); }
vec4 psReduceAddRestY(vec2 uv) { return partial(uv, vec2(0.0)) + partial(uv, foldY()); }
vec4 psReduceAddRestOdd(vec2 uv) {
    return partial(uv, vec2(0.0)) + partialInRegion(uv, foldX()) + partialInRegion(uv, foldY()) +
           partialInRegion(uv, f4ReduceFold.xy);
}
vec4 psReduceAddRestXOdd(vec2 uv) { return partial(uv, vec2(0.0)) + partialInRegion(uv, foldX()); }
vec4 psReduceAddRestYOdd(vec2 uv) { return partial(uv, vec2(0.0)) + partialInRegion(uv, foldY()); }

// The final pass adds the at most 2 x 2 texels left. A side of one texel is
// the whole texture's, so the texel beyond it reads 0.
vec4 lastSum(bool products) {
    vec2 texel = f4TexShift.xy, first = 0.5 * texel;
    return products ? product(first, vec2(0.0)) + product(first, vec2(texel.x, 0.0)) +
                          product(first, vec2(0.0, texel.y)) + product(first, texel)
                    : partial(first, vec2(0.0)) + partial(first, vec2(texel.x, 0.0)) +
                          partial(first, vec2(0.0, texel.y)) + partial(first, texel);
}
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

// Every shift: pass 0 one component, pass 1 four components, pass 4 unshifted.
technique tVectorMultiplyMatAllCases {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShifted(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShifted4(); ZEnable = false; CullMode = None; }
    pass P4 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonal(); ZEnable = false; CullMode = None; }
}
technique tVectorMultiplyMatAllCases_noadd {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShiftedNoAdd(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalShifted4NoAdd(); ZEnable = false; CullMode = None; }
    pass P4 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psDiagonalNoAdd(); ZEnable = false; CullMode = None; }
}

technique tUnpackVector { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psUnpackVector(); ZEnable = false; CullMode = None; } }
technique tPackVector { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psPackVector(); ZEnable = false; CullMode = None; } }

technique tReduceAddFirst { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirstX { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirstX(); ZEnable = false; CullMode = None; } }
technique tReduceAddRestX { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRestX(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirstY { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirstY(); ZEnable = false; CullMode = None; } }
technique tReduceAddRestY { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRestY(); ZEnable = false; CullMode = None; } }
technique tReduceAddRestOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRestOdd(); ZEnable = false; CullMode = None; } }
technique tReduceAddRestXOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRestXOdd(); ZEnable = false; CullMode = None; } }
technique tReduceAddRestYOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRestYOdd(); ZEnable = false; CullMode = None; } }

// Pass 0 keeps the four channels apart, pass 1 adds them; passes 2 and 3 do
// the same for a dot product whose halving passes all were skipped.
technique tReduceAddLast {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddLast(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddLastChannels(); ZEnable = false; CullMode = None; }
    pass P2 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddLastProducts(); ZEnable = false; CullMode = None; }
    pass P3 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddLastProductsChannels(); ZEnable = false; CullMode = None; }
}
