// The conjugate-gradient solve to a tolerance: the iteration of solve(n),
// with the state it leaves (x, r, p, q = A·p, rho) kept between calls, and
// r·r read back every few iterations to decide when to stop.
#include <algorithm>
#include <cmath>
#include <utility>

#include "cl_conj_grad_solver.h"

namespace ondivex {

const char* clSolveStatusName(clSolveStatus status) {
    switch (status) {
        case clSolveStatus::converged: return "converged";
        case clSolveStatus::capReached: return "cap reached";
        case clSolveStatus::breakdown: return "breakdown";
        case clSolveStatus::deviceFailure: return "device failure";
    }
    return "unknown";
}

int clConjGradSolver::maxIterations() const {
    return maxIterations_ > 0 ? maxIterations_ : 2 * b->getSize();
}

clSolveStatus clConjGradSolver::failed(HRESULT hr) {
    continuing_ = false;
    result_ = hr;
    info_ = clSolveStatus::deviceFailure;
    return info_;
}

HRESULT clConjGradSolver::startToTolerance() {
    iterations_ = 0;
    error_ = std::numeric_limits<float>::quiet_NaN();
    // p·A·p is kept for the checks; solve(n) has no use for it.
    if (!sigma) {
        sigma = new clFloat(*b->context());
        if (const HRESULT hr = sigma->setValue(0.0f); FAILED(hr)) {
            delete sigma;
            sigma = nullptr;
            return hr;
        }
    }
    const float rhsNorm2 = b->dotValue(b);
    if (std::isnan(rhsNorm2)) return E_FAIL;
    rhsNorm2_ = rhsNorm2;
    if (rhsNorm2_ == 0) return x->clear();  // x = 0 solves it
    HRESULT hr;
    if (FAILED(hr = matrix->residualAndCopy(x, b, r, p)) ||  // r = b − A·x, p = r
        FAILED(hr = r->dot(r, rho)) ||                       // rho = r·r
        FAILED(hr = matrix->multiply(0, p, nullptr, q)))     // q = A·p
        return hr;
    return S_OK;
}

HRESULT clConjGradSolver::iterateWithProduct() {
    HRESULT hr;
    if (FAILED(hr = p->dot(q, sigma)) ||                                 // sigma = p·q
        FAILED(hr = rho->divideSafe(sigma, alpha, 1.0f, 1.0f)) ||        // alpha = rho / sigma
        FAILED(hr = x->addAndSubtractMultiplied(p, r, q, 1.0f, alpha)) ||  // x += alpha·p, r −= alpha·q
        FAILED(hr = r->dotAndQuotient(r, rhoNew, rho, beta)) ||          // rhoNew = r·r, beta = rhoNew / rho
        FAILED(hr = matrix->directionAndProduct(r, p, beta, q)))         // p = r + beta·p, q = A·p
        return hr;
    std::swap(rho, rhoNew);
    return S_OK;
}

// rho is r·r of the present iterate; sigma is p·A·p of the direction that
// led to it (not yet formed before the first iteration).
HRESULT clConjGradSolver::checkResidual(bool* stop) {
    float rr = 0, pAp = 1;
    HRESULT hr = rho->readValue(&rr);
    if (SUCCEEDED(hr) && iterations_ > 0) hr = sigma->readValue(&pAp);
    if (FAILED(hr)) return hr;
    error_ = (float)std::sqrt(std::max(0.0, (double)rr) / rhsNorm2_);
    *stop = true;
    if (std::isfinite(rr) && error_ <= tolerance_)
        info_ = clSolveStatus::converged;
    else if (!std::isfinite(rr) || rr < 0 || !std::isfinite(pAp) || pAp <= 0)
        info_ = clSolveStatus::breakdown;
    else
        *stop = false;
    return S_OK;
}

clSolveStatus clConjGradSolver::solveToTolerance() {
    result_ = S_OK;
    if (!usable()) return failed(D3DERR_INVALIDCALL);
    if (!continuing_) {
        const HRESULT hr = startToTolerance();
        if (FAILED(hr)) return failed(hr);
        continuing_ = true;
    }
    if (rhsNorm2_ == 0) {
        error_ = 0;
        return info_ = clSolveStatus::converged;
    }
    info_ = clSolveStatus::capReached;
    const int cap = maxIterations();
    bool stop = false;
    HRESULT hr = checkResidual(&stop);
    for (int done = 0; SUCCEEDED(hr) && !stop && done < cap;) {
        // Between checks: the given interval, or about a sixteenth of the
        // iterations so far, so that stopping late costs little.
        const int interval =
            checkInterval_ > 0 ? checkInterval_ : std::clamp(iterations_ / 16, 1, 32);
        for (int k = 0; k < interval && done < cap && SUCCEEDED(hr); ++k, ++done) {
            hr = iterateWithProduct();
            if (SUCCEEDED(hr)) ++iterations_;
        }
        if (SUCCEEDED(hr)) hr = checkResidual(&stop);
    }
    if (FAILED(hr)) return failed(hr);
    // A breakdown leaves nothing worth continuing from.
    if (info_ == clSolveStatus::breakdown) continuing_ = false;
    return info_;
}

}  // namespace ondivex
