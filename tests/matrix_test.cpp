// Matrix helpers: the scene's transform chain, look-at and orthographic
// properties, and products, all against double-precision arithmetic done
// here. Tolerance 2e-6: the helpers store floats (relative rounding 6e-8) and
// the checked values are of order 1 to 10 after a few multiply-adds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "framework/library_names.h"
#include "platform/d3dx9/d3dx9math.h"

namespace {

// LookAtTest widens this tenfold for transformed points; the rotation entries and clip coordinates
// use it as it stands.
constexpr double tolerance = 2e-6;

using Vec4 = std::array<double, 4>;
using Vec3 = std::array<double, 3>;

// Row vector times matrix, in double.
Vec4 transform(const Vec4& v, const D3DXMATRIX& m) {
    // Zeroed because the loop below adds into it. Each result column c sums v[k] * m[k][c], so a
    // translation sits in row 3 and reaches the result through v[3].
    Vec4 out{};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) out[c] += v[k] * m.m[k][c];
    return out;
}

// With w = 1 the matrix's translation row counts in full; w = 0 would turn the point into a
// direction.
Vec4 point(const Vec3& p) { return {p[0], p[1], p[2], 1.0}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
// The coordinates passed in are whole numbers or 0.5, which a float holds exactly, so narrowing
// adds no error to the comparisons.
D3DXVECTOR3 vec3(const Vec3& v) { return D3DXVECTOR3((float)v[0], (float)v[1], (float)v[2]); }

// Builds the chain in row-vector order, world first and projection last, so the product applied to
// a corner equals the three steps in turn. Swapping the operands of either multiplication would
// change the result.
TEST(MatrixTest, SceneQuadReachesTheWholeClipSquareAtItsDepth) {
    const Vec3 eye = {0, 0, -5};
    const double viewWidth = 2, viewHeight = 2, nearPlane = 1, farPlane = 100;
    D3DXMATRIX world, view, projection, worldView, worldViewProjection;
    D3DXMatrixIdentity(&world);
    const D3DXVECTOR3 eyeVector = vec3(eye), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eyeVector, &at, &up);
    D3DXMatrixOrthoLH(&projection, (float)viewWidth, (float)viewHeight, (float)nearPlane,
                      (float)farPlane);
    D3DXMatrixMultiply(&worldView, &world, &view);
    D3DXMatrixMultiply(&worldViewProjection, &worldView, &projection);

    // The camera looks down +z from z = -5, so a point's view depth is its
    // distance in z from the eye, mapped linearly from [near, far] to [0, 1].
    for (double x : {-1.0, 1.0})
        for (double y : {-1.0, 1.0}) {
            const Vec3 corner = {x, y, 1.0};
            const Vec4 clip = transform(point(corner), worldViewProjection);
            const double depth = ((corner[2] - eye[2]) - nearPlane) / (farPlane - nearPlane);
            SCOPED_TRACE(testing::Message() << "corner (" << x << ", " << y << ")");
            EXPECT_NEAR(clip[0], x / (viewWidth / 2), tolerance);
            EXPECT_NEAR(clip[1], y / (viewHeight / 2), tolerance);
            EXPECT_NEAR(clip[2], depth, tolerance);
            EXPECT_NEAR(clip[3], 1.0, tolerance);
        }
    // The same depth written out as numbers, independent of the formula above: z = 1 is 6 from the
    // eye, and (6 - 1) / (100 - 1) = 5/99.
    EXPECT_NEAR(transform(point({1, 1, 1}), worldViewProjection)[2], 5.0 / 99.0, tolerance);
}

// The up vector may be tilted or longer than 1, but must not be parallel to at - eye, or no
// right-hand axis could be derived from it.
struct LookAtCase {
    Vec3 eye, at, up;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// LookAtCase; without it a failing case would print as raw bytes.
void PrintTo(const LookAtCase& c, std::ostream* out) {
    *out << "eye (" << c.eye[0] << ", " << c.eye[1] << ", " << c.eye[2] << ") at (" << c.at[0]
         << ", " << c.at[1] << ", " << c.at[2] << ")";
}

class LookAtTest : public testing::TestWithParam<LookAtCase> {};

// A view matrix is a rigid motion that puts the eye at the origin, the target
// on +z and the up direction in the upper half of the y-z plane, keeping
// left-handed axes (x × y = z, determinant +1).
TEST_P(LookAtTest, IsARigidMotionOntoTheViewAxes) {
    const LookAtCase& c = GetParam();
    const D3DXVECTOR3 eye = vec3(c.eye), at = vec3(c.at), up = vec3(c.up);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);

    const Vec4 eyeInView = transform(point(c.eye), view);
    EXPECT_NEAR(eyeInView[0], 0.0, tolerance * 10);
    EXPECT_NEAR(eyeInView[1], 0.0, tolerance * 10);
    EXPECT_NEAR(eyeInView[2], 0.0, tolerance * 10);

    // A rigid motion keeps distances, so the target's depth is its plain distance from the eye: 5
    // for eye (0, 0, -5) and target (0, 0, 0).
    const Vec4 atInView = transform(point(c.at), view);
    EXPECT_NEAR(atInView[0], 0.0, tolerance * 10);
    EXPECT_NEAR(atInView[1], 0.0, tolerance * 10);
    EXPECT_NEAR(atInView[2], length(sub(c.at, c.eye)), tolerance * 10);

    // Only the sign of y is fixed, and z is left unchecked, because up need be neither of unit
    // length nor perpendicular to the view: (1, 1, 0) along +z gives y of about 1.41.
    const Vec3 above = {c.eye[0] + c.up[0], c.eye[1] + c.up[1], c.eye[2] + c.up[2]};
    const Vec4 aboveInView = transform(point(above), view);
    EXPECT_NEAR(aboveInView[0], 0.0, tolerance * 10);
    EXPECT_GT(aboveInView[1], 0.0);

    // Rotation part: orthonormal rows, determinant +1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += (double)view.m[i][k] * view.m[j][k];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, tolerance) << "rows " << i << ", " << j;
        }
    const auto& m = view.m;
    // Expansion along row 0. Orthonormal rows alone would also admit a mirrored matrix, whose
    // determinant is -1.
    const double determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    EXPECT_NEAR(determinant, 1.0, tolerance);
    // Compared exactly, since this column is constant rather than computed: 0, 0, 0, 1 keeps w at
    // 1 for a transformed point.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(m[r][3], r == 3 ? 1.0f : 0.0f) << "column 3, row " << r;
}

// Views along +z, along -x, at a slant, straight down and with a rolled camera. The downward view
// takes z as up, because y would be parallel to its direction.
INSTANTIATE_TEST_SUITE_P(Cameras, LookAtTest,
                         testing::Values(LookAtCase{{0, 0, -5}, {0, 0, 0}, {0, 1, 0}},
                                         LookAtCase{{5, 0, 0}, {0, 0, 0}, {0, 1, 0}},
                                         LookAtCase{{1, 2, 3}, {-2, 0.5, 7}, {0, 1, 0}},
                                         LookAtCase{{0, 10, 0}, {0, 0, 0}, {0, 0, 1}},
                                         LookAtCase{{3, -1, 2}, {3, -1, 9}, {1, 1, 0}}));

// The right-hand axis is up × forward: (0, 1, 0) × (0, 0, 1) = (1, 0, 0), and for the side view
// (0, 1, 0) × (-1, 0, 0) = (0, 0, 1). Neither eye is displaced along its own right axis, so the
// expected x is exactly 1.
TEST(MatrixTest, LookAtKeepsLeftHandedAxes) {
    // Looking along +z with y up, world +x is to the right; looking along -x
    // from x = 5, world +z is to the right.
    const D3DXVECTOR3 up(0, 1, 0), origin(0, 0, 0);
    D3DXMATRIX view;
    const D3DXVECTOR3 behind(0, 0, -5);
    D3DXMatrixLookAtLH(&view, &behind, &origin, &up);
    EXPECT_NEAR(transform({1, 0, 0, 1}, view)[0], 1.0, tolerance);
    const D3DXVECTOR3 side(5, 0, 0);
    D3DXMatrixLookAtLH(&view, &side, &origin, &up);
    EXPECT_NEAR(transform({0, 0, 1, 1}, view)[0], 1.0, tolerance);
}

// With eye and target equal the direction has length zero, and normalising it plainly would divide
// 0 by 0. The test asks only that no entry is NaN and leaves the values open.
TEST(MatrixTest, LookAtWithoutADirectionGivesNoNaN) {
    const D3DXVECTOR3 eye(1, 1, 1), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &eye, &up);
    for (auto& row : view.m)
        for (float v : row) EXPECT_FALSE(std::isnan(v));
}

// zn may be zero or negative, as an orthographic projection does not divide by depth, but it must
// differ from zf.
struct OrthoCase {
    double width, height, zn, zf;
};

void PrintTo(const OrthoCase& c, std::ostream* out) {
    *out << c.width << " x " << c.height << ", z " << c.zn << " to " << c.zf;
}

class OrthoTest : public testing::TestWithParam<OrthoCase> {};

// Checks the eight corners of the box and the points halfway between its near and far faces. For
// the volume from z = -2 to 8 the middle is z = 3, and (3 + 2) / 10 = 0.5.
TEST_P(OrthoTest, MapsTheViewBoxOntoTheClipBox) {
    const OrthoCase& c = GetParam();
    D3DXMATRIX projection;
    D3DXMatrixOrthoLH(&projection, (float)c.width, (float)c.height, (float)c.zn, (float)c.zf);
    for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0})
            for (double z : {c.zn, 0.5 * (c.zn + c.zf), c.zf}) {
                const Vec4 clip =
                    transform({sx * c.width / 2, sy * c.height / 2, z, 1}, projection);
                EXPECT_NEAR(clip[0], sx, tolerance);
                EXPECT_NEAR(clip[1], sy, tolerance);
                EXPECT_NEAR(clip[2], (z - c.zn) / (c.zf - c.zn), tolerance);
                EXPECT_NEAR(clip[3], 1.0, tolerance);
            }
}

INSTANTIATE_TEST_SUITE_P(Volumes, OrthoTest,
                         testing::Values(OrthoCase{2, 2, 1, 100}, OrthoCase{640, 480, 0, 1},
                                         OrthoCase{3, 0.5, -2, 8}));

D3DXMATRIX sampleMatrix(double seed) {
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = (float)std::sin(seed + 1.7 * r + 0.9 * c) * 3.0f;
    return m;
}

// The output may be the same object as either operand. A multiplication that wrote entries
// straight into it would read back values it had already replaced.
TEST(MatrixTest, MultiplyIsTheRowByColumnProductEvenInPlace) {
    const D3DXMATRIX a = sampleMatrix(0.3), b = sampleMatrix(2.1);
    double expected[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            expected[r][c] = 0;
            // Multiplies the stored float entries in double, so the rounding left to tolerate is
            // that of the helper.
            for (int k = 0; k < 4; ++k) expected[r][c] += (double)a.m[r][k] * b.m[k][c];
        }
    D3DXMATRIX product, intoFirst = a, intoSecond = b;
    D3DXMatrixMultiply(&product, &a, &b);
    D3DXMatrixMultiply(&intoFirst, &intoFirst, &b);
    D3DXMatrixMultiply(&intoSecond, &a, &intoSecond);
    // Entries reach about 36; float storage rounds them to about 4e-6.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(product.m[r][c], expected[r][c], 1e-5) << r << ", " << c;
            EXPECT_NEAR(intoFirst.m[r][c], expected[r][c], 1e-5) << r << ", " << c;
            EXPECT_NEAR(intoSecond.m[r][c], expected[r][c], 1e-5) << r << ", " << c;
        }

    D3DXMATRIX identity, same;
    D3DXMatrixIdentity(&identity);
    // Exact equality holds here: each entry is itself times 1 plus three zero products, which
    // float arithmetic does without rounding.
    D3DXMatrixMultiply(&same, &a, &identity);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(same.m[r][c], a.m[r][c]);
}

}  // namespace
