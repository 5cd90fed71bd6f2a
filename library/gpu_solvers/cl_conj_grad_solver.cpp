#include "cl_conj_grad_solver.h"

#include <utility>

namespace {

clVector* workVector(clContext* context, int layout, int width, int height) {
    if (!context) return nullptr;
    if (layout == 0) return new clVector4(*context, width, height, false);
    if (layout == 1) return new clVector1(*context, width, height, false);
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
    // Everything on the context of b, which the matrix must share.
    clContext* context = bVector && matrix && matrix->context() == bVector->context()
                             ? bVector->context()
                             : nullptr;
    p = workVector(context, layout, width, height);
    q = workVector(context, layout, width, height);
    r = workVector(context, layout, width, height);
    for (const clVector* v : {x, b, p, q, r})
        if (!multipliable(matrix, v, b)) {
            destroy(p);
            destroy(q);
            destroy(r);
            break;
        }
    if (context) createScalars();
}

void clConjGradSolver::createScalars() {
    clContext* context = b ? b->context() : nullptr;
    if (!context) return;
    bool made = true;
    for (clFloat** scalar : {&rho, &alpha, &beta, &sigma, &rhoNew}) {
        *scalar = new clFloat(*context);
        made = made && SUCCEEDED((*scalar)->setValue(0.0f));
    }
    if (!made)  // without its scalars (their effect missing) the solver is refused
        for (clFloat** scalar : {&rho, &alpha, &beta, &sigma, &rhoNew}) destroy(*scalar);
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

// The iterations as iterate() runs them, less the work whose result nothing
// reads: every solve starts from a fresh residual, so the last iteration
// updates x alone (its r, r·r, beta and p would go unread), and each next
// direction is formed in the pass that forms its product.
int clConjGradSolver::solve(int n) {
    if (!usable()) return 0;
    matrix->residualAndCopy(x, b, r, p);  // r = b − A·x, p = r
    r->dot(r, rho);                       // rho = r·r
    if (n <= 0) return 0;
    matrix->multiply(0, p, nullptr, q);  // q = A·p
    for (int k = 0;; ++k) {
        p->dot(q, sigma);                         // sigma = p·q
        rho->divideSafe(sigma, alpha, 1.0f, 1.0f);  // alpha = rho / sigma
        if (k == n - 1) break;
        x->addAndSubtractMultiplied(p, r, q, 1.0f, alpha);  // x = x + alpha·p, r = r − alpha·q
        r->dot(r, rhoNew);                                  // rhoNew = r·r
        rhoNew->divideSafe(rho, beta, 1.0f, 1.0f);          // beta = rhoNew / rho
        matrix->directionAndProduct(r, p, beta, q);         // p = r + beta·p, q = A·p
        std::swap(rho, rhoNew);
    }
    x->addMultiplied(p, x, 1.0f, alpha);  // x = x + alpha·p
    return n;
}

void clConjGradSolver::iterate() {
    matrix->multiply(0, p, nullptr, q);                 // q = A·p
    p->dot(q, sigma);                                   // sigma = p·q
    rho->divideSafe(sigma, alpha, 1.0f, 1.0f);          // alpha = rho / sigma
    x->addAndSubtractMultiplied(p, r, q, 1.0f, alpha);  // x = x + alpha·p, r = r − alpha·q
    r->dot(r, rhoNew);                                  // rhoNew = r·r
    rhoNew->divideSafe(rho, beta, 1.0f, 1.0f);          // beta = rhoNew / rho
    r->addMultiplied(p, p, 1.0f, beta);                 // p = r + beta·p
    std::swap(rho, rhoNew);
}
