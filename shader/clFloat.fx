// Scalars on the device: each operation draws one point into a 1 x 1 R32F
// target. A is tFloatA, B is tFloatB, (x, y) the first two weights of fScalar.

uniform vec4 fScalar;
uniform sampler2D tFloatA;
uniform sampler2D tFloatB;

vec4 vsPoint(vec3 position) { return vec4(position, 1.0); }

float A() { return texelFetch(tFloatA, ivec2(0, 0), 0).r; }
float B() { return texelFetch(tFloatB, ivec2(0, 0), 0).r; }

vec4 psAdd() { return vec4(fScalar.x * A() + fScalar.y * B()); }
vec4 psMultiply() { return vec4(fScalar.x * A() * B()); }
// (x·A)/(y·B): with weights (1, 1) exactly A/B.
vec4 psDivide() { return vec4((fScalar.x * A()) / (fScalar.y * B())); }
// The same, and 0 where y·B is 0 (the solver's residual at rest).
vec4 psDivideSafe() {
    float divisor = fScalar.y * B();
    return vec4(divisor == 0.0 ? 0.0 : (fScalar.x * A()) / divisor);
}
// y/(x·A): with weights (1, 1) exactly 1/A.
vec4 psInvert() { return vec4(fScalar.y / (fScalar.x * A())); }
vec4 psAddScalar() { return vec4(A() + fScalar.x); }
vec4 psMultiplyScalar() { return vec4(fScalar.x * A()); }

technique tAddClFloat { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psAdd(); ZEnable = false; CullMode = None; } }
technique tMulClFloat { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psMultiply(); ZEnable = false; CullMode = None; } }
technique tDivClFloat { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psDivide(); ZEnable = false; CullMode = None; } }
technique tDivZClFloat { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psDivideSafe(); ZEnable = false; CullMode = None; } }
technique tInvert { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psInvert(); ZEnable = false; CullMode = None; } }
technique tAddScalar { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psAddScalar(); ZEnable = false; CullMode = None; } }
technique tMultilyScalar { pass P0 { VertexShader = compile vs_2_0 vsPoint(); PixelShader = compile PS_PROFILE psMultiplyScalar(); ZEnable = false; CullMode = None; } }
