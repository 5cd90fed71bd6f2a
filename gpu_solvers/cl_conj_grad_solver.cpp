/*
 * Solves A·x = b by the conjugate gradient method, with a fixed number of steps and no convergence
 * test. solve sets up the residual r, the direction p and rho = r·r; iterate then refines x,
 * relying on the rho that the step before it left. The solver owns the matrix and both vectors it
 * is given and deletes them along with its work objects.
 */
#include "cl_conj_grad_solver.h"

#include <utility>

namespace {

clVector* workVector(int layout, int width, int height) {
    if (layout == 0) return new clVector4(clDevice, width, height, false);
    if (layout == 1) return new clVector1(clDevice, width, height, false);
    return nullptr;
}

// Takes the pointer by reference so that the member itself becomes null; a work vector that was
// never made is null already, and deleting it does nothing.
template <typename T>
void destroy(T*& object) {
    delete object;
    object = nullptr;
}

}  // namespace

clConjGradSolver::clConjGradSolver(clDiagMatrix* m, clVector* xVector, clVector* bVector,
                                   int layout)
    : matrix(m), x(xVector), b(bVector), width(bVector->getWidth()), height(bVector->getHeight()) {
    p = workVector(layout, width, height);
    q = workVector(layout, width, height);
    r = workVector(layout, width, height);
    createScalars();
}

void clConjGradSolver::createScalars() {
    for (clFloat** scalar : {&rho, &alpha, &beta, &sigma, &rhoNew}) {
        *scalar = new clFloat(clDevice);
        (*scalar)->setValue(0.0f);
    }
}

clConjGradSolver::~clConjGradSolver() {
    destroy(b);
    destroy(p);
    destroy(q);
    destroy(r);
    destroy(x);
    destroy(matrix);
    destroy(rho);
    destroy(alpha);
    destroy(beta);
    destroy(sigma);
    destroy(rhoNew);
}

int clConjGradSolver::solve(int n) {
    if (!p || !q || !r) return 0;  // no work vectors for this layout
    matrix->multiply(clAddendMinusProduct, x, b, r);  // r = b − A·x
    p->assign(r);
    r->dot(r, rho);
    for (int k = 0; k < n; ++k) iterate();
    return n > 0 ? n : 0;
}

void clConjGradSolver::iterate() {
    // For one cell with A = 2, b = 4 and x = 0, r and p start at 4 and rho at 16. Then q = 8,
    // sigma = 32 and alpha = 0.5, so x becomes 2 and r becomes 0.
    matrix->multiply(0, p, nullptr, q);           // q = A·p
    p->dot(q, sigma);                             // sigma = p·q
    rho->divideSafe(sigma, alpha, 1.0f, 1.0f);    // alpha = rho / sigma
    x->addMultiplied(p, x, 1.0f, alpha);          // x = x + alpha·p
    r->subtractMultiplied(q, r, 1.0f, alpha);     // r = r − alpha·q
    r->dot(r, rhoNew);                            // rhoNew = r·r
    rhoNew->divideSafe(rho, beta, 1.0f, 1.0f);    // beta = rhoNew / rho
    r->addMultiplied(p, p, 1.0f, beta);           // p = r + beta·p
    // Swapping the pointers makes r·r the next step's rho without a copy; the object with the old
    // value is overwritten as the next rhoNew.
    std::swap(rho, rhoNew);
}
