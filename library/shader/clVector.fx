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

// `precise` keeps every sum in the order written: the halving passes of any
// number of levels add in one fixed tree order, bit for bit.
#extension GL_ARB_gpu_shader5 : require

uniform float fMultiply;
uniform float fMultiply2;
uniform vec4 f4ReduceFold;     // a halving pass: fold offset u, v; region extent u, v
uniform vec4 f4FoldLevel1;     // a pass of several halvings: per level, fold offset x, y
uniform vec4 f4FoldLevel2;     // and extent x, y of the region it folds, in texels
uniform vec4 f4FoldLevel3;
uniform vec4 f4FinalLevel;     // the final pass: extent x, y of the region left, in texels; its levels
uniform vec4 f4FinalMode;      // its folds' directions x, y; products; guarded (1 or 0)
uniform vec4 f4FinalEnding;    // add the channels; the quotient tScalar / sum (1 or 0)
uniform sampler2D tScalar;     // the scalar the final pass divides by or into
uniform vec4 f4TexShift;       // (1/width, 1/height) of the vector a pass reads
uniform float fShift;
uniform vec4 fSize;
uniform sampler2D tVector;
uniform sampler2D tVector2;
uniform sampler2D tLastPass;
uniform sampler2D tMultiply;
uniform sampler2D tLastPass2;

// Reads beyond a texture give 0: a shifted element outside the vector, and
// the texels past an odd side in the first and last passes of a reduction.
sampler_state tVector { Filter = Point; Address = Border; }
sampler_state tVector2 { Filter = Point; Address = Border; }
sampler_state tLastPass { Filter = Point; Address = Border; }
sampler_state tMultiply { Filter = Point; Address = Wrap; }
sampler_state tLastPass2 { Filter = Point; Address = Wrap; }
sampler_state tScalar { Filter = Point; Address = Clamp; }

// ---- shared helpers

vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return vec4(position, 1.0); }

#ifdef FRAGMENT_SHADER
ivec2 here() { return ivec2(gl_FragCoord.xy); }
#endif

// Texel p of a texture whose texels are `texel` wide in texture coordinates.
vec4 at(sampler2D t, ivec2 p, vec2 texel) { return texture(t, (vec2(p) + 0.5) * texel); }

// The quad with the device-resident scalar factor of a weighted addition,
// read once per vertex instead of once per pixel. It travels as its bits in
// an integer, which is passed on flat: every pixel gets the stored value
// exactly, where interpolating a float could round it.
vec4 vsQuadScalar(vec3 position, vec2 texCoord, out vec2 uv, out int factorBits) {
    uv = texCoord;
    factorBits = floatBitsToInt(textureLod(tMultiply, vec2(0.5), 0.0).r);
    return vec4(position, 1.0);
}

// ---- scaling and weighted addition

#ifdef FRAGMENT_SHADER
vec4 psMultiplyScal(vec2 uv) { return fMultiply * texture(tVector, uv); }
vec4 psVectorAdd(vec2 uv) { return fMultiply * texture(tVector, uv) + fMultiply2 * texture(tLastPass, uv); }
vec4 psVectorAddMultiplied(vec2 uv, int factorBits) {
    return fMultiply * texture(tVector, uv) + intBitsToFloat(factorBits) * texture(tLastPass, uv);
}
vec4 psVectorSubtractMultiplied(vec2 uv, int factorBits) {
    return fMultiply * texture(tVector, uv) - intBitsToFloat(factorBits) * texture(tLastPass, uv);
}
// Passes 1 and 2 at once over other vectors: tVector + m * tLastPass into
// target 0 and tVector2 - m * tLastPass2 into target 1, with the same
// arithmetic, so the same bits.
vec4 psVectorAddAndSubtractMultiplied(vec2 uv, int factorBits, out vec4 second) {
    second = fMultiply * texture(tVector2, uv) - intBitsToFloat(factorBits) * texture(tLastPass2, uv);
    return psVectorAddMultiplied(uv, factorBits);
}
// Pass 1 written into two targets: the vector and a copy of it.
vec4 psVectorAddMultipliedAndCopy(vec2 uv, int factorBits, out vec4 copy) {
    copy = psVectorAddMultiplied(uv, factorBits);
    return copy;
}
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
//
// The one-component side may be one cell narrower or lower than twice the
// four-component one (a grid of odd side): the four-component texels of its
// last column or row then hold cells beyond it, which packing fills with 0.

#ifdef FRAGMENT_SHADER
// fSize.zw is (1/width, 1/height) of the four-component texture; this texel's
// cell lies in texel here() / 2 of it.
vec4 psUnpackVector(vec2 uv) {
    ivec2 p = here();
    vec4 block = at(tVector, p >> 1, fSize.zw);
    return vec4(block[(p.x & 1) + 2 * (p.y & 1)]);
}

// fSize.xy is the one-component source's size; cells beyond it read 0.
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
    precise vec4 s = product(uv, vec2(0.0)) + product(uv, foldX()) + product(uv, foldY()) + product(uv, f4ReduceFold.xy);
    return s;
}
vec4 psReduceAddRest(vec2 uv) {
    precise vec4 s = partial(uv, vec2(0.0)) + partial(uv, foldX()) + partial(uv, foldY()) + partial(uv, f4ReduceFold.xy);
    return s;
}
vec4 psReduceAddFirstX(vec2 uv) { precise vec4 s = product(uv, vec2(0.0)) + product(uv, foldX()); return s; }
vec4 psReduceAddRestX(vec2 uv) { precise vec4 s = partial(uv, vec2(0.0)) + partial(uv, foldX()); return s; }
vec4 psReduceAddFirstY(vec2 uv) { precise vec4 s = product(uv, vec2(0.0)) + product(uv, foldY()); return s; }
vec4 psReduceAddRestY(vec2 uv) { precise vec4 s = partial(uv, vec2(0.0)) + partial(uv, foldY()); return s; }
vec4 psReduceAddRestOdd(vec2 uv) {
    precise vec4 s = partial(uv, vec2(0.0)) + partialInRegion(uv, foldX()) + partialInRegion(uv, foldY()) +
                     partialInRegion(uv, f4ReduceFold.xy);
    return s;
}
vec4 psReduceAddRestXOdd(vec2 uv) { precise vec4 s = partial(uv, vec2(0.0)) + partialInRegion(uv, foldX()); return s; }
vec4 psReduceAddRestYOdd(vec2 uv) { precise vec4 s = partial(uv, vec2(0.0)) + partialInRegion(uv, foldY()); return s; }

#endif

// ---- several halvings in one pass
//
// A pass of two or three levels does at each output texel what that many
// single halving passes would, in the same order: level 1 adds the source
// texels q, q + (ox, 0), q + (0, oy), q + (ox, oy) with its own offsets, and
// each further level adds four results of the level below at its offsets, as
// if it read them from the previous pass's target. f4FoldLevelN holds level
// N's offsets and the extent of the region it folds, in texels; a direction
// that is not folded has offset 0. So the sums, and their rounding, are
// exactly those of the single passes.
//
// Where an extent is odd, a level's last row or column reaches past its
// region, and the guarded ("Odd") passes count only what lies inside it.
// Products are never guarded at level 1: their reads past the vectors give
// 0, as in the single first pass, whose arithmetic this keeps.

// Only the programs of these passes compile them (FX_ENTRY_: README.md).
#if defined(FX_ENTRY_psReduceAddFirst2) || \
    defined(FX_ENTRY_psReduceAddFirst2Odd) || \
    defined(FX_ENTRY_psReduceAddRest2) || \
    defined(FX_ENTRY_psReduceAddRest2Odd) || \
    defined(FX_ENTRY_psReduceAddFirst2X) || \
    defined(FX_ENTRY_psReduceAddFirst2XOdd) || \
    defined(FX_ENTRY_psReduceAddRest2X) || \
    defined(FX_ENTRY_psReduceAddRest2XOdd) || \
    defined(FX_ENTRY_psReduceAddFirst2Y) || \
    defined(FX_ENTRY_psReduceAddFirst2YOdd) || \
    defined(FX_ENTRY_psReduceAddRest2Y) || \
    defined(FX_ENTRY_psReduceAddRest2YOdd) || \
    defined(FX_ENTRY_psReduceAddFirst3) || \
    defined(FX_ENTRY_psReduceAddFirst3Odd) || \
    defined(FX_ENTRY_psReduceAddRest3) || \
    defined(FX_ENTRY_psReduceAddRest3Odd) || \
    defined(FX_ENTRY_psReduceAddFirst3X) || \
    defined(FX_ENTRY_psReduceAddFirst3XOdd) || \
    defined(FX_ENTRY_psReduceAddRest3X) || \
    defined(FX_ENTRY_psReduceAddRest3XOdd) || \
    defined(FX_ENTRY_psReduceAddFirst3Y) || \
    defined(FX_ENTRY_psReduceAddFirst3YOdd) || \
    defined(FX_ENTRY_psReduceAddRest3Y) || \
    defined(FX_ENTRY_psReduceAddRest3YOdd) || \
    defined(FX_ENTRY_psReduceFinal)
vec4 foldLeaf(vec2 q, bool products) {
    vec2 t = (q + 0.5) * f4TexShift.xy;
    return products ? texture(tVector, t) * texture(tVector2, t) : texture(tLastPass, t);
}

vec4 counted(vec4 v, vec2 q, vec4 level, bool guarded) {
    return guarded && !all(lessThan(q, level.zw)) ? vec4(0.0) : v;
}

vec4 fold1(vec2 q, bvec2 dirs, bool products, bool guarded) {
    vec4 level = f4FoldLevel1;
    vec2 ox = vec2(level.x, 0.0), oy = vec2(0.0, level.y);
    bool g = guarded && !products;
    precise vec4 s = foldLeaf(q, products);
    if (dirs.x) s = s + counted(foldLeaf(q + ox, products), q + ox, level, g);
    if (dirs.y) s = s + counted(foldLeaf(q + oy, products), q + oy, level, g);
    if (dirs.x && dirs.y) s = s + counted(foldLeaf(q + level.xy, products), q + level.xy, level, g);
    return s;
}

vec4 fold2(vec2 q, bvec2 dirs, bool products, bool guarded) {
    vec4 level = f4FoldLevel2;
    vec2 ox = vec2(level.x, 0.0), oy = vec2(0.0, level.y);
    precise vec4 s = fold1(q, dirs, products, guarded);
    if (dirs.x) s = s + counted(fold1(q + ox, dirs, products, guarded), q + ox, level, guarded);
    if (dirs.y) s = s + counted(fold1(q + oy, dirs, products, guarded), q + oy, level, guarded);
    if (dirs.x && dirs.y)
        s = s + counted(fold1(q + level.xy, dirs, products, guarded), q + level.xy, level, guarded);
    return s;
}

vec4 fold3(vec2 q, bvec2 dirs, bool products, bool guarded) {
    vec4 level = f4FoldLevel3;
    vec2 ox = vec2(level.x, 0.0), oy = vec2(0.0, level.y);
    precise vec4 s = fold2(q, dirs, products, guarded);
    if (dirs.x) s = s + counted(fold2(q + ox, dirs, products, guarded), q + ox, level, guarded);
    if (dirs.y) s = s + counted(fold2(q + oy, dirs, products, guarded), q + oy, level, guarded);
    if (dirs.x && dirs.y)
        s = s + counted(fold2(q + level.xy, dirs, products, guarded), q + level.xy, level, guarded);
    return s;
}

// The final pass: `below` halving levels (0 to 3, f4FinalLevel.z) and then
// the at most 2 x 2 texels they leave, added as the final pass of its own
// adds them, into the one texel of a 1 x 1 target. Its loops walk the tree
// of partners depth first, level 1 innermost, and add each partner's sum in
// the order a halving pass does (itself, x, y, both), so the sums are those
// of the passes it stands for; a level it does not carry is one partner at
// offset 0. Loops rather than unrolled folds keep its code small. Which
// folds, and whether they read products or are guarded, come from
// f4FinalMode; a texel past the region left (a side of one texel) counts 0,
// as the texture's border gives the final pass of its own. A four-component
// sum then adds its channels.

// Partner k of a level that folds `dirs`: 0 itself, 1 in x, 2 in y, 3 both.
bool folds(int k, bvec2 dirs) { return k == 0 || (k == 1 && dirs.x) || (k == 2 && dirs.y) || (k == 3 && all(dirs)); }
vec2 partnerOffset(int k, vec4 level) { return vec2((k & 1) != 0 ? level.x : 0.0, (k & 2) != 0 ? level.y : 0.0); }

vec4 finalSum() {
    bvec2 dirs = greaterThan(f4FinalMode.xy, vec2(0.5));
    bool products = f4FinalMode.z > 0.5, guarded = f4FinalMode.w > 0.5;
    int below = int(f4FinalLevel.z + 0.5);
    vec4 last = vec4(1.0, 1.0, f4FinalLevel.xy);
    int partners3 = below >= 3 ? 4 : 1, partners2 = below >= 2 ? 4 : 1, partners1 = below >= 1 ? 4 : 1;
    precise vec4 s = vec4(0.0);
    for (int k = 0; k < 4; ++k) {
        vec2 q = partnerOffset(k, last);
        precise vec4 s3 = vec4(0.0);
        for (int k3 = 0; k3 < partners3; ++k3) {
            if (!folds(k3, dirs)) continue;
            vec2 q3 = q + partnerOffset(k3, f4FoldLevel3);
            precise vec4 s2 = vec4(0.0);
            for (int k2 = 0; k2 < partners2; ++k2) {
                if (!folds(k2, dirs)) continue;
                vec2 q2 = q3 + partnerOffset(k2, f4FoldLevel2);
                precise vec4 s1 = vec4(0.0);
                for (int k1 = 0; k1 < partners1; ++k1) {
                    if (!folds(k1, dirs)) continue;
                    vec2 q1 = q2 + partnerOffset(k1, f4FoldLevel1);
                    vec4 leaf = foldLeaf(q1, products);
                    s1 = k1 == 0 ? leaf : s1 + counted(leaf, q1, f4FoldLevel1, guarded && !products);
                }
                s2 = k2 == 0 ? s1 : s2 + counted(s1, q2, f4FoldLevel2, guarded);
            }
            s3 = k3 == 0 ? s2 : s3 + counted(s2, q3, f4FoldLevel3, guarded);
        }
        s = k == 0 ? s3 : s + counted(s3, q, last, true);
    }
    if (f4FinalEnding.x > 0.5) {
        precise float c = ((s.r + s.g) + s.b) + s.a;
        return vec4(c);
    }
    return s;
}

// The safe quotient of the scalars' own division: 0 where the divisor is 0.
float safeQuotient(float numerator, float divisor) { return divisor == 0.0 ? 0.0 : numerator / divisor; }

// Target 0: the sum, or the scalar in tScalar over it (f4FinalEnding.y);
// target 1, where one is bound: the sum over that scalar.
vec4 finalPass(out vec4 ratio) {
    vec4 s = finalSum();
    float scalar = texelFetch(tScalar, ivec2(0), 0).r;
    ratio = vec4(safeQuotient(s.r, scalar));
    return f4FinalEnding.y > 0.5 ? vec4(safeQuotient(scalar, s.r)) : s;
}
#endif

#ifdef FRAGMENT_SHADER
vec2 outputTexel() { return floor(gl_FragCoord.xy); }
#ifdef FX_ENTRY_psReduceAddFirst2
vec4 psReduceAddFirst2(vec2 uv) { return fold2(outputTexel(), bvec2(true, true), true, false); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst2Odd
vec4 psReduceAddFirst2Odd(vec2 uv) { return fold2(outputTexel(), bvec2(true, true), true, true); }
#endif
#ifdef FX_ENTRY_psReduceAddRest2
vec4 psReduceAddRest2(vec2 uv) { return fold2(outputTexel(), bvec2(true, true), false, false); }
#endif
#ifdef FX_ENTRY_psReduceAddRest2Odd
vec4 psReduceAddRest2Odd(vec2 uv) { return fold2(outputTexel(), bvec2(true, true), false, true); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst2X
vec4 psReduceAddFirst2X(vec2 uv) { return fold2(outputTexel(), bvec2(true, false), true, false); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst2XOdd
vec4 psReduceAddFirst2XOdd(vec2 uv) { return fold2(outputTexel(), bvec2(true, false), true, true); }
#endif
#ifdef FX_ENTRY_psReduceAddRest2X
vec4 psReduceAddRest2X(vec2 uv) { return fold2(outputTexel(), bvec2(true, false), false, false); }
#endif
#ifdef FX_ENTRY_psReduceAddRest2XOdd
vec4 psReduceAddRest2XOdd(vec2 uv) { return fold2(outputTexel(), bvec2(true, false), false, true); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst2Y
vec4 psReduceAddFirst2Y(vec2 uv) { return fold2(outputTexel(), bvec2(false, true), true, false); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst2YOdd
vec4 psReduceAddFirst2YOdd(vec2 uv) { return fold2(outputTexel(), bvec2(false, true), true, true); }
#endif
#ifdef FX_ENTRY_psReduceAddRest2Y
vec4 psReduceAddRest2Y(vec2 uv) { return fold2(outputTexel(), bvec2(false, true), false, false); }
#endif
#ifdef FX_ENTRY_psReduceAddRest2YOdd
vec4 psReduceAddRest2YOdd(vec2 uv) { return fold2(outputTexel(), bvec2(false, true), false, true); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst3
vec4 psReduceAddFirst3(vec2 uv) { return fold3(outputTexel(), bvec2(true, true), true, false); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst3Odd
vec4 psReduceAddFirst3Odd(vec2 uv) { return fold3(outputTexel(), bvec2(true, true), true, true); }
#endif
#ifdef FX_ENTRY_psReduceAddRest3
vec4 psReduceAddRest3(vec2 uv) { return fold3(outputTexel(), bvec2(true, true), false, false); }
#endif
#ifdef FX_ENTRY_psReduceAddRest3Odd
vec4 psReduceAddRest3Odd(vec2 uv) { return fold3(outputTexel(), bvec2(true, true), false, true); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst3X
vec4 psReduceAddFirst3X(vec2 uv) { return fold3(outputTexel(), bvec2(true, false), true, false); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst3XOdd
vec4 psReduceAddFirst3XOdd(vec2 uv) { return fold3(outputTexel(), bvec2(true, false), true, true); }
#endif
#ifdef FX_ENTRY_psReduceAddRest3X
vec4 psReduceAddRest3X(vec2 uv) { return fold3(outputTexel(), bvec2(true, false), false, false); }
#endif
#ifdef FX_ENTRY_psReduceAddRest3XOdd
vec4 psReduceAddRest3XOdd(vec2 uv) { return fold3(outputTexel(), bvec2(true, false), false, true); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst3Y
vec4 psReduceAddFirst3Y(vec2 uv) { return fold3(outputTexel(), bvec2(false, true), true, false); }
#endif
#ifdef FX_ENTRY_psReduceAddFirst3YOdd
vec4 psReduceAddFirst3YOdd(vec2 uv) { return fold3(outputTexel(), bvec2(false, true), true, true); }
#endif
#ifdef FX_ENTRY_psReduceAddRest3Y
vec4 psReduceAddRest3Y(vec2 uv) { return fold3(outputTexel(), bvec2(false, true), false, false); }
#endif
#ifdef FX_ENTRY_psReduceAddRest3YOdd
vec4 psReduceAddRest3YOdd(vec2 uv) { return fold3(outputTexel(), bvec2(false, true), false, true); }
#endif
#ifdef FX_ENTRY_psReduceFinal
vec4 psReduceFinal(vec2 uv, out vec4 ratio) { return finalPass(ratio); }
#endif
#endif

// ---- techniques

technique tMultiplyScal { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psMultiplyScal(); ZEnable = false; CullMode = None; } }

technique tVectorAdd {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psVectorAdd(); ZEnable = false; CullMode = None; }
    pass P1 { VertexShader = compile vs_2_0 vsQuadScalar(); PixelShader = compile PS_PROFILE psVectorAddMultiplied(); ZEnable = false; CullMode = None; }
    pass P2 { VertexShader = compile vs_2_0 vsQuadScalar(); PixelShader = compile PS_PROFILE psVectorSubtractMultiplied(); ZEnable = false; CullMode = None; }
    pass P3 { VertexShader = compile vs_2_0 vsQuadScalar(); PixelShader = compile PS_PROFILE psVectorAddAndSubtractMultiplied(); ZEnable = false; CullMode = None; }
    pass P4 { VertexShader = compile vs_2_0 vsQuadScalar(); PixelShader = compile PS_PROFILE psVectorAddMultipliedAndCopy(); ZEnable = false; CullMode = None; }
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


// Two and three halvings per pass: First forms the products of a dot product,
// Rest adds partial sums; X and Y fold one direction; Odd guards odd extents.
technique tReduceAddFirst2 { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst2(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst2Odd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst2Odd(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest2 { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest2(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest2Odd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest2Odd(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst2X { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst2X(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst2XOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst2XOdd(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest2X { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest2X(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest2XOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest2XOdd(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst2Y { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst2Y(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst2YOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst2YOdd(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest2Y { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest2Y(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest2YOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest2YOdd(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst3 { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst3(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst3Odd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst3Odd(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest3 { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest3(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest3Odd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest3Odd(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst3X { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst3X(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst3XOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst3XOdd(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest3X { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest3X(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest3XOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest3XOdd(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst3Y { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst3Y(); ZEnable = false; CullMode = None; } }
technique tReduceAddFirst3YOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddFirst3YOdd(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest3Y { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest3Y(); ZEnable = false; CullMode = None; } }
technique tReduceAddRest3YOdd { pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceAddRest3YOdd(); ZEnable = false; CullMode = None; } }

// The final pass of a reduction, into one target or two.
technique tReduceFinal {
    pass P0 { VertexShader = compile vs_2_0 vsQuad(); PixelShader = compile PS_PROFILE psReduceFinal(); ZEnable = false; CullMode = None; }
}
