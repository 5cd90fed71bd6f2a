/*
 * Multiplies a vector by a sparse square matrix kept as separate diagonals, with an optional
 * addend folded in after the last diagonal. Both multiply and multiplyAdd run through product. The
 * two conjugate-gradient steps call the virtual multiply, so a subclass that overrides it changes
 * them too. setDiagonals has to succeed before a product can run.
 */
#include "cl_diag_matrix.h"

#include <climits>
#include <cstdint>

namespace ondivex {

clDiagMatrix::clDiagMatrix(int w, int h) : width(w), height(h), context_(clDefaultContext()) {}

clDiagMatrix::clDiagMatrix(clContext& context, int w, int h)
    : width(w), height(h), context_(&context) {}

// Undoes the bias d = W·H. On a 4 x 3 grid d is 12, so stored 8 gives -4, stored 12 gives 0 and
// stored 16 gives 4.
int clDiagMatrix::shiftOf(int storedOffset) const {
    int d = width * height;
    return storedOffset < d ? storedOffset - d : storedOffset % d;
}

bool clDiagMatrix::isProductMode(int mode) {
    return mode == 0 || mode == clAddAddend || mode == clSubtractAddend ||
           mode == clAddendMinusProduct;
}

HRESULT clDiagMatrix::product(int mode, clVector* x, clVector* addend, clVector* out,
                              bool accumulate) {
    if (!diagonals || !x || !out || out == x || !isProductMode(mode)) return D3DERR_INVALIDCALL;
    HRESULT first = S_OK;
    // Keeps the first failure while the remaining passes are still issued, so after a failure out
    // may hold a partial sum.
    auto keep = [&](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    };
    for (int k = 0; k < diagonalCount; ++k) {
        int shift = shiftOf(offsets[k]);
        keep(accumulate || k > 0 ? diagonals[k].multiplyDiagonalAdd(x, out, 1.0f, shift)
                                 : diagonals[k].multiplyDiagonal(x, out, 1.0f, shift));
    }
    // The addend is read only now, after out has been written, so it must be another vector if its
    // earlier values are to count. For clAddendMinusProduct a product of 3 and an addend of 5 give
    // -3 + 5 = 2; when accumulating, the old contents of out are negated along with the product.
    if (addend)
        keep(mode == clAddendMinusProduct ? out->addScaled(addend, out, -1.0f, 1.0f)
                                          : out->combine(mode, addend, out, 1.0f, 1.0f));
    return first;
}

HRESULT clDiagMatrix::multiply(int mode, clVector* x, clVector* addend, clVector* out) {
    return product(mode, x, addend, out, false);
}

HRESULT clDiagMatrix::multiplyAdd(int mode, clVector* x, clVector* addend, clVector* out) {
    return product(mode, x, addend, out, true);
}

HRESULT clDiagMatrix::residualAndCopy(clVector* x, clVector* addend, clVector* r, clVector* copy) {
    // r equal to x is refused inside multiply.
    if (!copy || copy == r || copy == x) return D3DERR_INVALIDCALL;
    const HRESULT hr = multiply(clAddendMinusProduct, x, addend, r);
    return FAILED(hr) ? hr : copy->assign(r);
}

HRESULT clDiagMatrix::directionAndProduct(clVector* r, clVector* p, const clFloat* beta,
                                          clVector* q) {
    if (!r || !p || q == r || q == p) return D3DERR_INVALIDCALL;
    // q needs the updated p, so this addition has to come before the product.
    const HRESULT hr = r->addMultiplied(p, p, 1.0f, beta);
    return FAILED(hr) ? hr : multiply(0, p, nullptr, q);
}

// Looking at the first diagonal is enough, since setDiagonals creates them all with one size and
// format.
bool clDiagMatrix::multiplies(const clVector* v) const {
    if (!v || !v->texture || !diagonals || diagonalCount < 1) return false;
    const clVector1& diagonal = diagonals[0];
    return v->context() == context_ && v->width == diagonal.width &&
           v->height == diagonal.height && v->format == diagonal.format;
}

int clDiagMatrix::findDiagonal(int offset) {
    for (int k = 0; k < diagonalCount && offsets; ++k)
        if (offsets[k] == offset) return k;
    return -1;
}

clVector1* clDiagMatrix::getDiagonal(int offset) {
    int k = findDiagonal(offset);
    // Points into the matrix's own array, so it is invalid once the diagonals are cleared or
    // replaced.
    return k < 0 || !diagonals ? nullptr : &diagonals[k];
}

HRESULT clDiagMatrix::setDiagonals(const int* newOffsets, int count) {
    if (!context_ || count < 0 || (count > 0 && !newOffsets)) return D3DERR_INVALIDCALL;
    if (HRESULT hr = context_->check(); FAILED(hr)) return hr;
    // Stored offsets d + s with |s| <= d; a shift of ±d (the ±W diagonals of
    // a grid of one row) has no entry in the matrix. d itself must fit an int.
    const int64_t d = (int64_t)width * height;
    if (width < 1 || height < 1 || d > INT_MAX) return D3DERR_INVALIDCALL;
    for (int k = 0; k < count; ++k)
        if (newOffsets[k] < 0 || newOffsets[k] > 2 * d) return D3DERR_INVALIDCALL;
    // The refusals all lie above, so a rejected call changes nothing. newOffsets must not point
    // into this matrix's own offsets, which are freed here.
    clear();
    diagonalCount = count;
    offsets.reset(new int[count]);
    for (int k = 0; k < count; ++k) offsets[k] = newOffsets[k];
    // Moved into place only when complete. After a failed creation offsets and diagonalCount are
    // already set while diagonals is null, so code that uses the vectors must test diagonals, not
    // the count.
    std::unique_ptr<clVector1[]> created(new clVector1[count]);
    for (int k = 0; k < count; ++k) {
        HRESULT hr = created[k].create(*context_, width, height, true, D3DFMT_R32F);
        if (FAILED(hr)) return hr;  // the partial array goes, with its pool entries
    }
    diagonals = std::move(created);
    return S_OK;
}

void clDiagMatrix::clear() {
    offsets.reset();
    diagonals.reset();
    diagonalCount = 0;
}

}  // namespace ondivex
