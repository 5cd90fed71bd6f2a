#include "cl_conj_grad_solver.h"

#include <utility>

namespace {

clVector* workVector(int layout, int width, int height) {
    if (layout == 0) return new clVector4(clDevice, width, height, false);
    if (layout == 1) return new clVector1(clDevice, width, height, false);
    return nullptr;
}

template <typename T>
void destroy(T*& object) {
    delete object;
    object = nullptr;
}

// Every vector of the solver must be one the matrix multiplies, all of one
// size and layout.
bool multipliable(clDiagMatrix* matrix, const clVector* v, const clVector* b) {
    return matrix && v && matrix->multiplies(v) && v->width == b->width &&
           v->height == b->height && v->format == b->format;
}

}  // namespace

clConjGradSolver::clConjGradSolver(clDiagMatrix* m, clVector* xVector, clVector* bVector,
                                   int layout)
    : matrix(m), x(xVector), b(bVector), width(bVector->getWidth()), height(bVector->getHeight()) {
    p = workVector(layout, width, height);
    q = workVector(layout, width, height);
    r = workVector(layout, width, height);
    for (const clVector* v : {x, b, p, q, r})
        if (!multipliable(matrix, v, b)) {
            destroy(p);
            destroy(q);
            destroy(r);
            break;
        }
    createScalars();
}

void clConjGradSolver::createScalars() {
    bool made = true;
    for (clFloat** scalar : {&rho, &alpha, &beta, &rhoNew}) {
        *scalar = new clFloat(clDevice);
        made = made && (*scalar)->texture;
        (*scalar)->setValue(0.0f);
    }
    if (!made)  // without its scalars (their effect missing) the solver is refused
        for (clFloat** scalar : {&rho, &alpha, &beta, &rhoNew}) destroy(*scalar);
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
    destroy(rhoNew);
}

// The iterations as iterate() runs them, less the work whose result nothing
// reads: every solve starts from a fresh residual, so the last iteration
// updates x alone (its r, r·r, beta and p would go unread), and each next
// direction is formed in the pass that forms its product. The quotients
// alpha and beta come out of the final passes of their dot products.
int clConjGradSolver::solve(int n) { return solve(n, nullptr); }

int clConjGradSolver::solve(int n, clVector* copy) {
    if (!usable()) return 0;
    for (const clVector* own : {b, p, q, r})
        if (copy == own) return 0;
    matrix->residualAndCopy(x, b, r, p);  // r = b − A·x, p = r
    r->dot(r, rho);                       // rho = r·r
    if (n <= 0) {
        if (copy && copy != x) copy->assign(x);
        return 0;
    }
    matrix->multiply(0, p, nullptr, q);  // q = A·p
    for (int k = 0;; ++k) {
        p->dotDividing(q, rho, alpha);  // alpha = rho / p·q
        if (k == n - 1) break;
        x->addAndSubtractMultiplied(p, r, q, 1.0f, alpha);  // x = x + alpha·p, r = r − alpha·q
        r->dotAndQuotient(r, rhoNew, rho, beta);            // rhoNew = r·r, beta = rhoNew / rho
        matrix->directionAndProduct(r, p, beta, q);         // p = r + beta·p, q = A·p
        std::swap(rho, rhoNew);
    }
    if (copy && copy != x)
        x->addMultipliedAndCopy(p, 1.0f, alpha, copy);  // x = copy = x + alpha·p
    else
        x->addMultiplied(p, x, 1.0f, alpha);  // x = x + alpha·p
    return n;
}

void clConjGradSolver::iterate() {
    matrix->multiply(0, p, nullptr, q);                 // q = A·p
    p->dotDividing(q, rho, alpha);                      // alpha = rho / p·q
    x->addAndSubtractMultiplied(p, r, q, 1.0f, alpha);  // x = x + alpha·p, r = r − alpha·q
    r->dotAndQuotient(r, rhoNew, rho, beta);            // rhoNew = r·r, beta = rhoNew / rho
    r->addMultiplied(p, p, 1.0f, beta);                 // p = r + beta·p
    std::swap(rho, rhoNew);
}
