// The implicit wave-equation matrix I − e·L on a W x H grid, L the five-point
// stencil without coupling across the grid's edges: the coefficients 1 + 4e
// and −e, e = timeStep²·velocity²/(2·spacingX·spacingY).
//
// Its products are one five-point stencil pass each (shader/clCrNiVector.fx,
// technique tStencilProduct): the cell and its four neighbours, heights
// outside the grid zero, with the coefficients of fillCoefficients and the
// addend step in the same pass. An addend that is out itself counts with its
// values from before the product. The passes read no diagonal, so the matrix
// stores none unless storeDiagonals is called: then it keeps the five filled
// for the product by diagonals of clDiagMatrix, which the stencil products
// equal to float rounding.
//
// The stencil products also take four-component vectors of the grid
// (technique tStencilProduct4): a texture of (W + 1)/2 x (H + 1)/2 texels,
// each holding a 2 x 2 block of cells in the packing of tPackVector, made as
// clVector4(device, W + W % 2, H + H % 2, ...). A grid of odd side pads its
// last texel column or row with cells beyond the grid, which the products
// read as 0 and write as 0. The product by diagonals takes one-component
// vectors only.
#pragma once

#include "cl_diag_matrix.h"

namespace ondivex {

// The coupling e, evaluated in double precision and rounded once to float.
float crankNicolsonCoupling(float timeStep, float velocity, float spacingX, float spacingY);

class clStencilMatrix : public clDiagMatrix {
public:
    // On the default context, which must have been made for `device`.
    clStencilMatrix(IDirect3DDevice9* device, int width, int height, float timeStep,
                    float velocity, float spacingX, float spacingY);
    clStencilMatrix(clContext& context, int width, int height, float timeStep, float velocity,
                    float spacingX, float spacingY);

    [[nodiscard]] HRESULT multiplyAdd(int mode, clVector* x, clVector* addend, clVector* out) override;
    [[nodiscard]] HRESULT multiply(int mode, clVector* x, clVector* addend, clVector* out) override;
    // One pass with two outputs where the device draws into two targets.
    [[nodiscard]] HRESULT residualAndCopy(clVector* x, clVector* addend, clVector* r, clVector* copy) override;
    // One pass with two outputs where the device draws into two targets.
    [[nodiscard]] HRESULT directionAndProduct(clVector* r, clVector* p, const clFloat* beta,
                                clVector* q) override;
    // One-component vectors of the grid, or four-component ones (above);
    // none without its effect.
    bool multiplies(const clVector* v) const override;

    // Computes e and the coefficients, and uploads the five diagonals where
    // they are stored. Parameters that give no finite coefficients (a
    // spacing of 0, say) are refused with D3DERR_INVALIDCALL and the
    // coefficients stay as they were (setVelocity keeps the velocity before,
    // too); the constructor then leaves a matrix that multiplies nothing.
    [[nodiscard]] HRESULT fillCoefficients();
    // Creates the five diagonals (shifts −W, −1, 0, +1, +W) and fills them.
    [[nodiscard]] HRESULT storeDiagonals();
    [[nodiscard]] HRESULT setVelocity(float velocity);

    float timeStep;
    float velocity;
    float spacingX;
    float spacingY;
    // The values fillCoefficients stored: the main diagonal 1 + 4e and the
    // couplings −e.
    float mainCoefficient = 1.0f;
    float offCoefficient = 0.0f;

    struct Effect : clEffectHandles {
        const wchar_t* fileName() const override { return L"clCrNiVector.fx"; }
        void names(std::vector<EffectName>* techniques,
                   std::vector<EffectName>* parameters) override;
        D3DXHANDLE f4Shift, f4Grid, f4Coefficients, tOperand, tAddend, tAccumulated, tDirection,
            tScalar, tStencilProduct, tStencilProduct4;
    };

private:
    // Binds the inputs and coefficients of out = s·([out +] A·x) + t·addend,
    // with (s, t) from the mode, and gives the technique of out's layout and
    // the pass.
    [[nodiscard]] HRESULT bindProduct(int mode, clVector* x, clVector* addend, clVector* out, bool accumulate,
                        D3DXHANDLE* technique, UINT* pass);
    // That pass into out.
    [[nodiscard]] HRESULT stencilProduct(int mode, clVector* x, clVector* addend, clVector* out, bool accumulate);
    // The grid's size and the coefficients (main, off, s, t) for a product
    // whose vectors are like v; returns its technique.
    D3DXHANDLE bindGrid(const clVector* v, float s, float t);
    // A one-component vector of this grid.
    bool onGrid(const clVector* v) const;
    // A four-component vector of this grid.
    bool onPackedGrid(const clVector* v) const;

    // Takes the context's product effect and computes the coefficients.
    void build();

    Effect* effect_ = nullptr;  // the context's; null without it
};

}  // namespace ondivex

// The names the library has always had in the global namespace.
using ondivex::clStencilMatrix;
