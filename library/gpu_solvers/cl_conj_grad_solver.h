// A fixed number of conjugate-gradient iterations for A·x = b, A symmetric
// positive definite and stored by diagonals, entirely on the device: its
// vectors are GPU vectors and its scalars GPU scalars, and nothing is read
// back. The solver owns everything it holds, including the matrix, x and b
// it is given; deleting it deletes them.
//
// A solver whose x, b or work vectors (by `layout`) are not vectors the
// matrix multiplies, all of one size and layout, is refused at construction:
// it keeps no work vectors, and `solve` does nothing and returns 0. So is a
// solver whose vectors or scalars could not be made (an effect missing:
// clEffectError says why).
#pragma once

#include "cl_diag_matrix.h"
#include "gpu_core/cl_float.h"

class clConjGradSolver : public clObject {
public:
    // layout 0: four-component work vectors; 1: one-component.
    clConjGradSolver(clDiagMatrix* matrix, clVector* x, clVector* b, int layout);
    ~clConjGradSolver() override;

    // Forms the residual from the present x, then runs n iterations; returns
    // n when positive, else 0 (and 0 for a refused solver). x is that of n
    // calls of iterate(); r, p and the scalars are left as the last
    // iteration needed them, since the next solve forms them afresh.
    int solve(int n);
    // The same, and x also written into `copy` (a vector of x's shape that
    // is none of the solver's own) by the pass that writes it last, where
    // the device draws into two targets; else copied after it. With n <= 0
    // x is copied. A caller that moves its time levels by handle keeps the
    // solution as the next solve's start this way, without a copy pass.
    int solve(int n, clVector* copy);
    // False when the construction was refused (see above).
    bool usable() const { return p && q && r && rho; }
    // One whole iteration from r, p and rho, leaving them for the next.
    void iterate();
    void createScalars();

    clDiagMatrix* matrix;
    clVector* x;
    clVector* b;
    clVector* p = nullptr;
    clVector* q = nullptr;
    clVector* r = nullptr;
    clFloat* rho = nullptr;
    clFloat* alpha = nullptr;
    clFloat* beta = nullptr;
    clFloat* rhoNew = nullptr;
    int width;
    int height;
};
