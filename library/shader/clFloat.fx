// Scalars on the device: each technique draws one point into a 1 x 1 R32F
// target. A is tFloatA, B is tFloatB, (x, y) the first two weights of fScalar.
//
// How the weights enter the quotients: divide (x·A)/(y·B), invert y/(x·A).
// Multiplying by a weight of 1 is exact, so with (1, 1) these are exactly
// A/B and 1/A. The safe quotient gives 0 where y·B is 0: the solver divides
// by a zero residual every frame while the water is at rest, and a step of 0
// leaves its iterate unchanged.

uniform vec4 fScalar;
uniform sampler2D tFloatA;
uniform sampler2D tFloatB;

// The value of a scalar: the red channel of its only texel.
float scalarOf(sampler2D t) { return texelFetch(t, ivec2(0, 0), 0).r; }

// The point at the origin is the centre of the 1 x 1 target; its size is set
// here so that it covers that one pixel whatever the device's point state.
vec4 vsPoint(vec3 position) {
#ifdef VERTEX_SHADER
    gl_PointSize = 1.0;
#endif
    return vec4(position, 1.0);
}

vec4 psWeightedSum() { return vec4(fScalar.x * scalarOf(tFloatA) + fScalar.y * scalarOf(tFloatB)); }
vec4 psWeightedProduct() { return vec4(fScalar.x * scalarOf(tFloatA) * scalarOf(tFloatB)); }
vec4 psWeightedQuotient() {
    return vec4((fScalar.x * scalarOf(tFloatA)) / (fScalar.y * scalarOf(tFloatB)));
}
vec4 psSafeQuotient() {
    float divisor = fScalar.y * scalarOf(tFloatB);
    return vec4(divisor == 0.0 ? 0.0 : (fScalar.x * scalarOf(tFloatA)) / divisor);
}
vec4 psWeightedReciprocal() { return vec4(fScalar.y / (fScalar.x * scalarOf(tFloatA))); }
vec4 psPlusConstant() { return vec4(scalarOf(tFloatA) + fScalar.x); }
vec4 psTimesConstant() { return vec4(fScalar.x * scalarOf(tFloatA)); }

technique tAddClFloat { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psWeightedSum(); ZEnable = false; CullMode = None; } }
technique tMulClFloat { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psWeightedProduct(); ZEnable = false; CullMode = None; } }
technique tDivClFloat { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psWeightedQuotient(); ZEnable = false; CullMode = None; } }
technique tDivZClFloat { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psSafeQuotient(); ZEnable = false; CullMode = None; } }
technique tInvert { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psWeightedReciprocal(); ZEnable = false; CullMode = None; } }
technique tAddScalar { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psPlusConstant(); ZEnable = false; CullMode = None; } }
technique tMultilyScalar { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psTimesConstant(); ZEnable = false; CullMode = None; } }
