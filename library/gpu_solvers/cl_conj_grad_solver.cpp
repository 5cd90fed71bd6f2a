#include "cl_conj_grad_solver.h"

#include <utility>

namespace ondivex {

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
    for (clFloat** scalar : {&rho, &alpha, &beta, &rhoNew}) {
        *scalar = new clFloat(*context);
        made = made && SUCCEEDED((*scalar)->setValue(0.0f));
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
    destroy(sigma);
    destroy(rhoNew);
}

// The iterations as iterate() runs them, less the work whose result nothing
// reads: every solve starts from a fresh residual, so the last iteration
// updates x alone (its r, r·r, beta and p would go unread), and each next
// direction is formed in the pass that forms its product. The quotients
// alpha and beta come out of the final passes of their dot products. The
// first failing pass ends it.
int clConjGradSolver::solve(int n) { return solve(n, nullptr); }

int clConjGradSolver::solve(int n, clVector* copy) {
    continuing_ = false;
    iterations_ = 0;
    error_ = std::numeric_limits<float>::quiet_NaN();
    bool refused = !usable();
    for (const clVector* own : {b, p, q, r}) refused = refused || (copy && copy == own);
    result_ = refused ? D3DERR_INVALIDCALL : S_OK;
    info_ = refused ? clSolveStatus::deviceFailure : clSolveStatus::capReached;
    if (refused) return 0;
    auto run = [this](HRESULT hr) {
        if (FAILED(hr)) failed(hr);
        return SUCCEEDED(hr);
    };
    if (!run(matrix->residualAndCopy(x, b, r, p)) || !run(r->dot(r, rho)))  // r = b − A·x, p = r, rho = r·r
        return 0;
    if (n <= 0) {
        if (copy && copy != x) run(copy->assign(x));
        return 0;
    }
    if (!run(matrix->multiply(0, p, nullptr, q))) return 0;  // q = A·p
    for (int k = 0;; ++k) {
        if (!run(p->dotDividing(q, rho, alpha))) return k;  // alpha = rho / p·q
        if (k == n - 1) break;
        if (!run(x->addAndSubtractMultiplied(p, r, q, 1.0f, alpha)) ||  // x += alpha·p, r −= alpha·q
            !run(r->dotAndQuotient(r, rhoNew, rho, beta)) ||             // rhoNew = r·r, beta = rhoNew / rho
            !run(matrix->directionAndProduct(r, p, beta, q)))            // p = r + beta·p, q = A·p
            return k;
        std::swap(rho, rhoNew);
        iterations_ = k + 1;
    }
    if (!run(x->addMultiplied(p, x, 1.0f, alpha))) return n - 1;  // x = x + alpha·p
    // The copy reads x's texture until one of them is written: no second
    // output to write, which costs more than the pass's reads once the
    // rasteriser has worker threads.
    if (copy && copy != x && !run(copy->share(x))) return n - 1;
    iterations_ = n;
    return n;
}

HRESULT clConjGradSolver::iterate() {
    continuing_ = false;
    if (!usable()) return D3DERR_INVALIDCALL;
    HRESULT hr;
    if (FAILED(hr = matrix->multiply(0, p, nullptr, q)) ||               // q = A·p
        FAILED(hr = p->dotDividing(q, rho, alpha)) ||                    // alpha = rho / p·q
        FAILED(hr = x->addAndSubtractMultiplied(p, r, q, 1.0f, alpha)) ||  // x += alpha·p, r −= alpha·q
        FAILED(hr = r->dotAndQuotient(r, rhoNew, rho, beta)) ||          // rhoNew = r·r, beta = rhoNew / rho
        FAILED(hr = r->addMultiplied(p, p, 1.0f, beta)))                 // p = r + beta·p
        return hr;
    std::swap(rho, rhoNew);
    return S_OK;
}

}  // namespace ondivex
