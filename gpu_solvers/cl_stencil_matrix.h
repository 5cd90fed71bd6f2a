// The implicit wave-equation matrix I − e·L on a W x H grid, L the five-point
// stencil without coupling across the grid's edges, stored as the diagonals
// with shifts −W, −1, 0, +1, +W. e = timeStep²·velocity²/(2·spacingX·spacingY).
#pragma once

#include "cl_diag_matrix.h"

// The coupling e, evaluated in double precision and rounded once to float.
float crankNicolsonCoupling(float timeStep, float velocity, float spacingX, float spacingY);

class clStencilMatrix : public clDiagMatrix {
public:
    clStencilMatrix(IDirect3DDevice9* device, int width, int height, float timeStep,
                    float velocity, float spacingX, float spacingY);
    ~clStencilMatrix() override = default;

    // Computes e and uploads all five diagonals.
    HRESULT fillCoefficients();
    HRESULT setVelocity(float velocity);

    float timeStep;
    float velocity;
    float spacingX;
    float spacingY;
};
