// A square sparse matrix of dimension W·H stored as a list of diagonals, one
// one-component vector each: texel i of diagonal k holds the entry in row i
// and column i + shift_k. A product is one pass per diagonal.
//
// Offsets are stored biased by d = W·H so they are never negative: the
// diagonal with signed shift k is stored as d + k. Entries whose column falls
// outside the matrix must be 0; the filler sees to that.
#pragma once

#include <memory>

#include "gpu_core/cl_float.h"
#include "gpu_core/cl_vector.h"

namespace ondivex {

// What a product does with its addend, by mode: 0 adds nothing, as a null
// addend does. A product refuses any other mode (D3DERR_INVALIDCALL).
constexpr int clAddAddend = 1;            // out = A·x + addend
constexpr int clSubtractAddend = 2;       // out = A·x − addend
constexpr int clAddendMinusProduct = -2;  // out = addend − A·x: mode 2's result negated

class clDiagMatrix : public clObject {
public:
    // On the default context (null while the library is down: the matrix
    // can then take no diagonals).
    clDiagMatrix(int width, int height);
    clDiagMatrix(clContext& context, int width, int height);
    ~clDiagMatrix() override = default;

    // out = [out +] sum_k diagonal_k ∘ shift(x, s_k); then the addend step of
    // the mode (above). out must not be x. Returns the first failure of its
    // passes.
    [[nodiscard]] virtual HRESULT multiplyAdd(int mode, clVector* x, clVector* addend, clVector* out);
    [[nodiscard]] virtual HRESULT multiply(int mode, clVector* x, clVector* addend, clVector* out);
    // r = addend − A·x, and the same values into copy: the residual that
    // starts a conjugate-gradient solve and its first search direction. A
    // product and a copy here; a matrix that can write both in one pass does.
    // r and copy must be distinct and neither may be x.
    [[nodiscard]] virtual HRESULT residualAndCopy(clVector* x, clVector* addend, clVector* r, clVector* copy);
    // p = r + beta·p, then q = A·p: the next search direction of a
    // conjugate-gradient iteration and its product. A weighted addition and a
    // product here; a matrix that can write both in one pass does. q must be
    // neither r nor p.
    [[nodiscard]] virtual HRESULT directionAndProduct(clVector* r, clVector* p, const clFloat* beta,
                                        clVector* q);
    // Whether the products take v as an operand or a result: here a
    // one-component vector of the diagonals' size.
    virtual bool multiplies(const clVector* v) const;
    virtual int getWidth() { return width; }
    virtual int getHeight() { return height; }
    // Index of the first diagonal with this stored offset, or -1.
    virtual int findDiagonal(int offset);
    virtual clVector1* getDiagonal(int offset);
    // Copies the offsets and creates a plain-texture vector per diagonal; on a
    // failed creation the matrix keeps no diagonals. Offsets must lie within
    // the matrix (0 to 2d: shifts of −d to d), else D3DERR_INVALIDCALL and
    // the matrix stays as it was.
    [[nodiscard]] virtual HRESULT setDiagonals(const int* offsets, int count);
    virtual void clear();

    // The signed texel shift of a stored offset.
    int shiftOf(int storedOffset) const;
    // The context the matrix's diagonals are made on.
    clContext* context() const { return context_; }

    int width;
    int height;
    int diagonalCount = 0;
    std::unique_ptr<int[]> offsets;
    std::unique_ptr<clVector1[]> diagonals;

protected:
    clContext* context_;
    // 0, clAddAddend, clSubtractAddend or clAddendMinusProduct.
    static bool isProductMode(int mode);

private:
    HRESULT product(int mode, clVector* x, clVector* addend, clVector* out, bool accumulate);
};

}  // namespace ondivex

// The names the library has always had in the global namespace.
using ondivex::clDiagMatrix;
