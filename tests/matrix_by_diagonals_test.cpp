// The matrix stored by diagonals, the Crank-Nicolson operator and its
// right-hand side, against CPU computations in double precision.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cpu_water.h"
#include "framework/library_names.h"
#include "gpu_solvers/cl_crni_vector.h"
#include "gpu_solvers/cl_stencil_matrix.h"
#include "library_fixture.h"

namespace {

// Each value is scale times a whole number from 1 to 11: 1, 8, 4, 11 and so on, repeating after 11
// elements. No value is zero and neighbours differ, so a dropped or shifted element shows. With
// the scales used here (1, 0.5, 0.25, -0.5) the values are exact in float, which lets tests
// compare sums with ==.
std::vector<float> ramp(size_t n, float scale = 1.0f) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = scale * (float)((i * 7) % 11 + 1);
    return out;
}

// A diagonal holds a plain texture: its values are read by copying it into a
// render-target vector.
std::vector<float> valuesOf(IDirect3DDevice9* device, clVector1* diagonal) {
    clVector1 copy(device, diagonal->width, diagonal->height, false);
    EXPECT_EQ(copy.assign(diagonal), S_OK);
    return dataOf(copy);
}

// The dense matrix a set of diagonals describes.
std::vector<std::vector<double>> dense(IDirect3DDevice9* device, clDiagMatrix& m) {
    // One row and one column for each grid cell, numbered row by row.
    int d = m.width * m.height;
    std::vector<std::vector<double>> a(d, std::vector<double>(d, 0.0));
    for (int k = 0; k < m.diagonalCount; ++k) {
        int shift = m.shiftOf(m.offsets[k]);
        std::vector<float> values = valuesOf(device, &m.diagonals[k]);
        // A diagonal is stored by matrix row: element i belongs to column i + shift. With shift 1
        // the last row's element has no column, and it has to be zero because a product would
        // otherwise pick it up.
        for (int i = 0; i < d; ++i) {
            int j = i + shift;
            // Added, not assigned, so two stored diagonals with the same shift sum up as they do
            // in a product.
            if (j >= 0 && j < d) a[i][j] += values[i];
            else EXPECT_EQ(values[i], 0.0f) << "entry outside the matrix, row " << i;
        }
    }
    return a;
}

}  // namespace

using MatrixTest = LibraryTest;

TEST_F(MatrixTest, StoredOffsetsGiveSignedShifts) {
    clDiagMatrix m(4, 3);  // d = 12
    // A stored offset is the shift plus d, so 8 means -4 and 16 means 4. The last case lies past
    // 2d = 24 and gives 27 - 24 = 3, not 15; setDiagonals refuses such an offset, but shiftOf
    // still answers for it.
    struct Case {
        int stored, shift;
    } cases[] = {{12 - 4, -4}, {11, -1}, {12, 0}, {13, 1}, {16, 4}, {0, -12}, {27, 3}};
    for (const Case& c : cases) EXPECT_EQ(m.shiftOf(c.stored), c.shift) << "stored " << c.stored;
}

TEST_F(MatrixTest, ProductsWithAndWithoutAddend) {
    const int w = 4, h = 3, d = w * h;
    clDiagMatrix identity(w, h);
    const int main[] = {d};
    // The diagonals have to exist before values can go in: getDiagonal gives null for an offset
    // that was never set. It takes the stored offset, so d is the main diagonal.
    ASSERT_EQ(identity.setDiagonals(main, 1), S_OK);
    std::vector<float> ones(d, 1.0f), xs = ramp(d), bs = ramp(d, 0.5f);
    EXPECT_EQ(identity.getDiagonal(d)->setData(ones.data()), S_OK);
    clVector1 x(device, w, h, false), b(device, w, h, false), out(device, w, h, false);
    EXPECT_EQ(x.setData(xs.data()), S_OK);
    EXPECT_EQ(b.setData(bs.data()), S_OK);

    ASSERT_EQ(identity.multiply(0, &x, nullptr, &out), S_OK);
    EXPECT_EQ(dataOf(out), xs) << "the identity copies x";
    struct Case {
        int mode;
        double sign;  // of the addend
    } modes[] = {{2, -1}, {1, 1}, {0, 0}};
    // Mode 0 gets an addend too and must ignore it. For element 1, with x = 8 and b = 4, mode 2
    // gives 4, mode 1 gives 12 and mode 0 gives 8.
    for (const Case& c : modes) {
        ASSERT_EQ(identity.multiply(c.mode, &x, &b, &out), S_OK);
        std::vector<float> got = dataOf(out);
        // Exact comparison holds because the inputs are small multiples of 0.5, whose sums float
        // represents without rounding.
        for (int i = 0; i < d; ++i) ASSERT_EQ(got[i], xs[i] + c.sign * bs[i]) << "mode " << c.mode;
    }
    ASSERT_EQ(identity.multiply(clAddendMinusProduct, &x, &b, &out), S_OK);
    std::vector<float> negated = dataOf(out);
    for (int i = 0; i < d; ++i) ASSERT_EQ(negated[i], bs[i] - xs[i]) << "the addend minus A·x";
    // multiplyAdd twice adds 2·A·x to what out held.
    EXPECT_EQ(out.setData(bs.data()), S_OK);
    EXPECT_EQ(identity.multiplyAdd(0, &x, nullptr, &out), S_OK);
    EXPECT_EQ(identity.multiplyAdd(0, &x, nullptr, &out), S_OK);
    std::vector<float> twice = dataOf(out);
    // Element 1 starts at 4 and gains 8 twice, giving 20. A multiplyAdd that overwrote its target
    // would leave 8.
    for (int i = 0; i < d; ++i) ASSERT_EQ(twice[i], bs[i] + 2.0 * xs[i]);
    // A pass can't reliably sample the texture it is rendering into, so this aliasing has to be
    // refused instead of drawn.
    EXPECT_EQ(identity.multiply(0, &x, nullptr, &x), D3DERR_INVALIDCALL) << "out must not be x";
}

// Offsets beyond the matrix, modes that do not exist and coefficients that
// are not finite are refused, and nothing changes.
TEST_F(MatrixTest, ArgumentsOutsideTheMatrixAreRefused) {
    const int w = 4, h = 3, d = w * h;
    clDiagMatrix m(w, h);
    const int main[] = {d};
    ASSERT_EQ(m.setDiagonals(main, 1), S_OK);
    // Valid offsets run from 0 to 2d, here 24, so 25 is the first one too large. The two int
    // limits catch a range check whose own arithmetic overflows.
    for (int offset : {-1, -5, 2 * d + 1, 2 * d + 3, 1000000, INT_MIN, INT_MAX}) {
        // The first offset is valid on its own, so the call must be refused as a whole: the count
        // stays at 1 from the earlier call instead of growing by the good half.
        const int offsets[] = {d - 1, offset};
        EXPECT_EQ(m.setDiagonals(offsets, 2), D3DERR_INVALIDCALL) << "offset " << offset;
        EXPECT_EQ(m.diagonalCount, 1) << "offset " << offset;
    }
    const int edges[] = {0, 2 * d};
    clDiagMatrix outermost(w, h);
    EXPECT_EQ(outermost.setDiagonals(edges, 2), S_OK) << "the shifts -d and d, a grid of one row's";
    // 46341 squared is 2147488281, just above the largest 32-bit int, so the cell count overflows
    // although each side looks harmless. The other two sizes have no cells or a negative count.
    for (auto [mw, mh] : {std::pair{0, 3}, {3, -1}, {46341, 46341}}) {
        clDiagMatrix tooLarge(mw, mh);
        EXPECT_EQ(tooLarge.setDiagonals(main, 1), D3DERR_INVALIDCALL) << mw << " x " << mh;
    }

    std::vector<float> ones(d, 1.0f), xs = ramp(d), bs = ramp(d, 0.5f);
    ASSERT_EQ(m.getDiagonal(d)->setData(ones.data()), S_OK);
    clStencilMatrix stencil(device, w, h, 1.0f, 0.3f, 1.0f, 1.0f);
    clVector1 x(device, w, h, false), b(device, w, h, false), out(device, w, h, false);
    ASSERT_EQ(x.setData(xs.data()), S_OK);
    ASSERT_EQ(b.setData(bs.data()), S_OK);
    // The cast gives both list elements one pointer type, which the loop needs to deduce its list.
    // The same calls then go to the general matrix and to the stencil.
    for (clDiagMatrix* matrix : {&m, (clDiagMatrix*)&stencil}) {
        for (int mode : {3, 99, -1, INT_MIN}) {
            // Known contents go into out before the calls, so the comparison below shows that a
            // refused mode drew nothing.
            ASSERT_EQ(out.setData(bs.data()), S_OK);
            EXPECT_EQ(matrix->multiply(mode, &x, &b, &out), D3DERR_INVALIDCALL) << "mode " << mode;
            EXPECT_EQ(matrix->multiplyAdd(mode, &x, nullptr, &out), D3DERR_INVALIDCALL) << "mode " << mode;
            EXPECT_EQ(dataOf(out), bs) << "mode " << mode;
        }
    }

    // A spacing or step that gives no finite coupling: a matrix that
    // multiplies nothing, no products, no right-hand side; a velocity that gives none is refused
    // and the one before kept.
    const float inf = INFINITY, nan = NAN;
    // In the last case both spacings are finite and not zero, but 1e-30 squared is far below the
    // smallest float. Checking the spacings for zero alone would therefore miss it.
    struct Parameters {
        float step, velocity, spacingX, spacingY;
    } bad[] = {{1, 0.3f, 0, 1}, {1, 0.3f, 1, 0}, {inf, 0.3f, 1, 1}, {1, nan, 1, 1}, {1, 0.3f, 1e-30f, 1e-30f}};
    for (const Parameters& p : bad) {
        SCOPED_TRACE(std::to_string(p.step) + ", " + std::to_string(p.velocity) + ", " +
                     std::to_string(p.spacingX) + ", " + std::to_string(p.spacingY));
        clStencilMatrix refused(device, w, h, p.step, p.velocity, p.spacingX, p.spacingY);
        // x has the grid's own size, so a size mismatch is not what makes this false.
        EXPECT_FALSE(refused.multiplies(&x));
        EXPECT_EQ(refused.multiply(0, &x, nullptr, &out), D3DERR_INVALIDCALL);
        clCrNiVector rhs(device, w, h, false);
        rhs.setParameters(p.step, p.velocity, p.spacingX, p.spacingY);
        EXPECT_EQ(rhs.computeRHS(&x, &b), D3DERR_INVALIDCALL);
    }
    // Taken from a matrix built with the same parameters as the one below, so it is also that
    // matrix's coefficient: 1 + 4 · 0.045 = 1.18.
    const float mainBefore = stencil.mainCoefficient;
    clStencilMatrix zeroSpacing(device, w, h, 1.0f, 0.3f, 1.0f, 1.0f);
    // The velocity passed next is a valid one; only the spacing, overwritten here after
    // construction, makes the coupling infinite. The old velocity and coefficient must survive
    // together, or the matrix would describe two different operators.
    zeroSpacing.spacingX = 0;
    EXPECT_EQ(zeroSpacing.setVelocity(0.5f), D3DERR_INVALIDCALL);
    EXPECT_EQ(zeroSpacing.velocity, 0.3f);
    EXPECT_EQ(zeroSpacing.mainCoefficient, mainBefore);
}

TEST_F(MatrixTest, LookUpsAndClearing) {
    clDiagMatrix m(2, 2);
    EXPECT_EQ(m.findDiagonal(4), -1);
    EXPECT_EQ(m.getDiagonal(4), nullptr);
    // With d = 4 these are the main diagonal, shift 1, and the main diagonal again. Equal offsets
    // are accepted and take separate places, and a look-up returns the lower index.
    const int offsets[] = {4, 5, 4};
    ASSERT_EQ(m.setDiagonals(offsets, 3), S_OK);
    EXPECT_EQ(m.findDiagonal(4), 0) << "the first of two equal offsets";
    EXPECT_EQ(m.getDiagonal(4), &m.diagonals[0]);
    EXPECT_EQ(m.getDiagonal(5), &m.diagonals[1]);
    EXPECT_EQ(m.getDiagonal(3), nullptr);
    m.clear();
    EXPECT_EQ(m.diagonalCount, 0);
    EXPECT_EQ(m.findDiagonal(4), -1);
    // Destroying the matrix after clear frees nothing twice (the fixture
    // checks that every pool texture and object is back).
}

TEST_F(MatrixTest, CrankNicolsonDiagonalsOnA3By2Grid) {
    // The stencil passes read no diagonal: none is stored until asked for.
    clStencilMatrix bare(device, 3, 2, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(bare.diagonals, nullptr);
    EXPECT_EQ(bare.getDiagonal(6), nullptr);
    // e = 0.5 from velocity 1 with unit step and spacing.
    clStencilMatrix m(device, 3, 2, 1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(m.storeDiagonals(), S_OK);
    const float o = -0.5f;
    // The main diagonal is 1 + 4 · 0.5 = 3 in border cells too, since heights beyond the grid
    // count as zero. In shift -1, rows 0 and 3 are zero because those cells start a grid row: cell
    // 3 follows cell 2 in memory but is not its neighbour. In shift -3, the first three cells have
    // no grid row above them.
    struct Case {
        int shift;
        std::vector<float> values;
    } cases[] = {{-3, {0, 0, 0, o, o, o}}, {-1, {0, o, o, 0, o, o}}, {0, {3, 3, 3, 3, 3, 3}},
                 {1, {o, o, 0, o, o, 0}},  {3, {o, o, o, 0, 0, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(valuesOf(device, m.getDiagonal(6 + c.shift)), c.values) << "shift " << c.shift;
}

TEST_F(MatrixTest, TheOperatorIsSymmetricAndFollowsTheVelocity) {
    // The one-cell-wide grids are the edge cases. On 1 x 4 the shift to the next grid row is 1,
    // the same as to a side neighbour, so a coupling stored for both would add up to -2e in the
    // dense matrix. On 4 x 1 the shift by a grid row equals d and falls outside the matrix.
    struct Grid {
        int w, h;
    } grids[] = {{4, 4}, {5, 3}, {3, 5}, {1, 4}, {4, 1}};
    for (const Grid& g : grids) {
        SCOPED_TRACE(std::to_string(g.w) + " x " + std::to_string(g.h));
        clStencilMatrix m(device, g.w, g.h, 1.0f, 0.3f, 1.0f, 1.0f);
        ASSERT_EQ(m.storeDiagonals(), S_OK);
        auto a = dense(device, m);
        int d = g.w * g.h;
        const double e = crankNicolsonCoupling(1, 0.3f, 1, 1);
        for (int i = 0; i < d; ++i) {
            EXPECT_EQ(a[i][i], (float)(e * 4 + 1));
            for (int j = 0; j < d; ++j) {
                // Conjugate gradients, which clConjGradSolver runs on this matrix, rely on
                // symmetry, so it is checked bit for bit.
                ASSERT_EQ(a[i][j], a[j][i]) << i << "," << j;
                // Distance on the grid, not in memory: on a grid 4 wide, cells 3 and 4 have dx = 3
                // and dy = 1, so they must not couple.
                int dx = std::abs(i % g.w - j % g.w), dy = std::abs(i / g.w - j / g.w);
                if (dx + dy == 1) {
                    ASSERT_EQ(a[i][j], -(float)e) << "neighbours " << i << "," << j;
                } else if (i != j) {
                    ASSERT_EQ(a[i][j], 0.0) << "no coupling " << i << "," << j;
                }
            }
        }
    }
    EXPECT_FLOAT_EQ(crankNicolsonCoupling(1, 0.3f, 1, 1), 0.045f);
    clStencilMatrix m(device, 3, 3, 1, 0.3f, 1, 1);
    ASSERT_EQ(m.storeDiagonals(), S_OK);
    // Diagonals already stored have to follow a new velocity; otherwise the general product would
    // go on using the old operator. Velocity 1 gives e = 0.5, hence 3 on the main diagonal and
    // -0.5 beside it.
    ASSERT_EQ(m.setVelocity(1.0f), S_OK);
    EXPECT_EQ(valuesOf(device, m.getDiagonal(9))[4], 3.0f);
    EXPECT_EQ(valuesOf(device, m.getDiagonal(10))[0], -0.5f);
    ASSERT_EQ(m.setVelocity(0.0f), S_OK);  // the identity
    EXPECT_EQ(valuesOf(device, m.getDiagonal(9))[0], 1.0f);
    EXPECT_EQ(valuesOf(device, m.getDiagonal(10))[0], 0.0f);
}

TEST_F(MatrixTest, StencilProductIsOnePassThatMatchesTheProductByDiagonals) {
    // The stencil pass against the five passes of the general product on the
    // same stored diagonals, and against double precision. Values lie in
    // [-1, 1], so A·x, the addend and the start stay below 5 in magnitude;
    // each side rounds a handful of float operations on them (2^-24 relative
    // each), so 2e-6 absolute is float rounding, while a wrong or missing
    // neighbour moves a value by about e = 0.245 times a value of order 0.5.
    struct Grid {
        int w, h;
    } grids[] = {{1, 1}, {1, 7}, {7, 1}, {3, 2}, {37, 23}, {64, 64}};
    struct Mode {
        const char* name;
        int mode;
        bool withAddend;
        double productSign, addendSign;
    } modes[] = {{"plain", 0, false, 1, 0},
                 {"add", clAddAddend, true, 1, 1},
                 {"subtract", clSubtractAddend, true, 1, -1},
                 {"negate", clAddendMinusProduct, true, -1, 1}};
    const float velocity = 0.7f;
    // Keep both effects loaded from one grid to the next.
    clStencilMatrix keepsEffects(device, 1, 1, 1.0f, velocity, 1.0f, 1.0f);
    for (const Grid& g : grids) {
        const size_t n = (size_t)g.w * g.h;
        clStencilMatrix m(device, g.w, g.h, 1.0f, velocity, 1.0f, 1.0f);
        // Needed for the general product only, which reads the stored diagonals; the stencil pass
        // works without them.
        ASSERT_EQ(m.storeDiagonals(), S_OK);
        clVector1 x(device, g.w, g.h, false), b(device, g.w, g.h, false);
        clVector1 fused(device, g.w, g.h, false), byDiagonals(device, g.w, g.h, false);
        std::vector<float> xs = randomValues(n, 1, 1.0f), bs = randomValues(n, 2, 1.0f),
                           start = randomValues(n, 3, 1.0f);
        EXPECT_EQ(x.setData(xs.data()), S_OK);
        EXPECT_EQ(b.setData(bs.data()), S_OK);
        CpuWater<double> cpu(g.w, g.h, crankNicolsonCoupling(1.0f, velocity, 1.0f, 1.0f));
        const std::vector<double> ax = cpu.apply(std::vector<double>(xs.begin(), xs.end()));
        for (bool accumulate : {false, true})
            for (const Mode& mode : modes) {
                SCOPED_TRACE(std::to_string(g.w) + " x " + std::to_string(g.h) + ", " + mode.name +
                             (accumulate ? ", accumulating" : ""));
                clVector1* addend = mode.withAddend ? &b : nullptr;
                // The start values are written even when not accumulating, so a product that
                // wrongly adds to old contents is caught.
                EXPECT_EQ(fused.setData(start.data()), S_OK);
                EXPECT_EQ(byDiagonals.setData(start.data()), S_OK);
                // Read just before the stencil product and compared before the general one runs,
                // whose own passes would spoil the count.
                uint64_t draws = device->counters().draws;
                ASSERT_EQ(accumulate ? m.multiplyAdd(mode.mode, &x, addend, &fused)
                                     : m.multiply(mode.mode, &x, addend, &fused),
                          S_OK);
                EXPECT_EQ(device->counters().draws - draws, 1u) << "one pass";
                // The qualified name calls the base class's product on the same object, going
                // round the stencil's single pass.
                ASSERT_EQ(accumulate ? m.clDiagMatrix::multiplyAdd(mode.mode, &x, addend, &byDiagonals)
                                     : m.clDiagMatrix::multiply(mode.mode, &x, addend, &byDiagonals),
                          S_OK);
                std::vector<float> got = dataOf(fused), reference = dataOf(byDiagonals);
                for (size_t i = 0; i < n; ++i) {
                    // When accumulating, the sign covers the start as well as the product: with
                    // "negate", a start of 0.25, a product of 0.5 and an addend of 1 give 1 - 0.75
                    // = 0.25.
                    double expected = mode.productSign * ((accumulate ? start[i] : 0.0) + ax[i]) +
                                      mode.addendSign * bs[i];
                    ASSERT_NEAR(got[i], reference[i], 2e-6) << "element " << i;
                    ASSERT_NEAR(got[i], expected, 2e-6) << "element " << i;
                }
            }
    }
}

// The residual that starts a solve, with its copy: one pass with two outputs
// on the stencil matrix, the bits of the product and a copy; the product
// and a copy where the device has one target.
TEST_F(MatrixTest, ResidualAndItsCopyInOnePassGiveTheBitsOfProductAndCopy) {
    const int w = 37, h = 23;
    const size_t n = (size_t)w * h;
    clStencilMatrix m(device, w, h, 1.0f, 0.7f, 1.0f, 1.0f);
    clVector1 x(device, w, h, false), b(device, w, h, false), r(device, w, h, false),
        copy(device, w, h, false), expected(device, w, h, false);
    EXPECT_EQ(x.setData(randomValues(n, 5, 1.0f).data()), S_OK);
    EXPECT_EQ(b.setData(randomValues(n, 6, 1.0f).data()), S_OK);
    ASSERT_EQ(m.multiply(clAddendMinusProduct, &x, &b, &expected), S_OK);
    const bool twoTargets = clDefaultContext()->drawsTwoTargets();
    struct Case {
        const char* what;
        bool twoTargets;
        uint64_t passes;
    } cases[] = {{"one pass", true, 1}, {"one target: product and copy", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both outputs are cleared so that the second case can't pass on results left by the
        // first.
        EXPECT_EQ(r.clear(), S_OK);
        EXPECT_EQ(copy.clear(), S_OK);
        clDefaultContext()->useTwoTargets(c.twoTargets);
        const uint64_t draws = device->counters().draws;
        const HRESULT hr = m.residualAndCopy(&x, &b, &r, &copy);
        // Put back before the assertion, which leaves the test on failure and would otherwise
        // leave the context with the changed setting.
        clDefaultContext()->useTwoTargets(twoTargets);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(device->counters().draws - draws, c.passes);
        // Compared bit for bit, without a tolerance: both routes must round exactly like the plain
        // product.
        EXPECT_EQ(dataOf(r), dataOf(expected));
        EXPECT_EQ(dataOf(copy), dataOf(r));
    }
    EXPECT_EQ(m.residualAndCopy(&x, &b, &r, &r), D3DERR_INVALIDCALL) << "copy is r";
    EXPECT_EQ(m.residualAndCopy(&x, &b, &r, &x), D3DERR_INVALIDCALL) << "copy is x";
    EXPECT_EQ(m.residualAndCopy(&x, &b, &x, &copy), D3DERR_INVALIDCALL) << "r is x";
}

TEST_F(MatrixTest, RightHandSideMatchesTheOperator) {
    // rhs = 2·current − (I − e·L)·last, heights beyond the grid zero; float
    // evaluation of five terms against double: 1e-5 relative to values ~10.
    const int w = 7, h = 5, d = w * h;
    std::vector<float> last = ramp(d, 0.25f), current = ramp(d, -0.5f);
    // Reversed and of opposite sign to last, so swapping the two inputs or reading a wrong cell
    // changes the result.
    std::reverse(current.begin(), current.end());
    clCrNiVector rhs(device, w, h, false);
    rhs.setParameters(1.0f, 0.6f, 1.0f, 1.0f);
    EXPECT_EQ(rhs.preFactor, crankNicolsonCoupling(1.0f, 0.6f, 1.0f, 1.0f));
    clVector1 lastV(device, w, h, false), currentV(device, w, h, false);
    EXPECT_EQ(lastV.setData(last.data()), S_OK);
    EXPECT_EQ(currentV.setData(current.data()), S_OK);
    ASSERT_EQ(rhs.computeRHS(&lastV, &currentV), S_OK);
    std::vector<float> got = dataOf(rhs);
    const double e = rhs.preFactor;
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0.0 : (double)last[y * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double neighbours = at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1);
            // The bracket is the operator applied to last. At cell (0, 0), with e = 0.18, current
            // is -4, last is 0.25 and its two neighbours inside the grid sum to 2 + 1.5 = 3.5, so
            // the result is -8 - (1.72 · 0.25 - 0.18 · 3.5) = -7.8.
            double expected = 2.0 * current[y * w + x] - ((1 + 4 * e) * at(x, y) - e * neighbours);
            ASSERT_NEAR(got[y * w + x], expected, 1e-5 * 10) << x << "," << y;
        }
    // Only the velocity changes; the step and spacings from setParameters stay in use, giving 0.5.
    rhs.setVelocity(1.0f);
    EXPECT_EQ(rhs.preFactor, 0.5f);
}
