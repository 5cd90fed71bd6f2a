// Conjugate-gradient iterations for A·x = b, A symmetric positive definite
// and stored by diagonals, entirely on the device: its vectors are GPU
// vectors and its scalars GPU scalars. The solver owns everything it holds,
// including the matrix, x and b it is given; deleting it deletes them. All
// of them must be of one context (cl_context.h).
//
// Two ways to solve:
//   - solve(n): exactly n iterations from the present x, reading nothing
//     back (the water's two a frame);
//   - solveToTolerance(): iterations until the relative residual
//     |b − A·x| / |b| reaches the tolerance or the call has run its cap,
//     reading the residual back at most every k iterations, continuing
//     across calls where the last one stopped; like Eigen's
//     ConjugateGradient, info(), iterations() and error() say how it went.
// Every failing pass ends the solve and is reported: solve(n) returns the
// iterations that ran, info() is deviceFailure and result() the failure.
//
// A solver whose x, b or work vectors (by `layout`) are not vectors the
// matrix multiplies, all of one size, layout and context, is refused at
// construction: it keeps no work vectors, `solve` does nothing and returns
// 0, and solveToTolerance reports deviceFailure with D3DERR_INVALIDCALL. So
// is a solver whose vectors or scalars could not be made (an effect
// missing: the context's firstError says why).
#pragma once

#include <limits>

#include "cl_diag_matrix.h"
#include "gpu_core/cl_float.h"

namespace ondivex {

// How the last solve ended.
enum class clSolveStatus {
    converged,      // the relative residual reached the tolerance
    capReached,     // the call ran its iterations without reaching it (solve(n): all n ran)
    breakdown,      // r·r or p·A·p not finite, or p·A·p ≤ 0: A is not positive definite
    deviceFailure,  // a pass failed (result() says how); x is as the last pass left it
};
const char* clSolveStatusName(clSolveStatus status);

class clConjGradSolver : public clObject {
public:
    // layout 0: four-component work vectors; 1: one-component.
    clConjGradSolver(clDiagMatrix* matrix, clVector* x, clVector* b, int layout);
    ~clConjGradSolver() override;

    // Forms the residual from the present x, then runs n iterations; returns
    // n when positive and every pass ran, else the iterations that ran (0 for
    // a refused solver or n <= 0). x is that of n calls of iterate(); r, p
    // and the scalars are left as the last iteration needed them, since the
    // next solve forms them afresh. info() is capReached, or deviceFailure.
    [[nodiscard]] int solve(int n);
    // The same, and `copy` (a vector of x's shape that is none of the
    // solver's own) given x's values: it shares x's texture until one of the
    // two is written (clVector::share). With n <= 0 x is copied. A caller
    // that moves its time levels by handle keeps the solution as the next
    // solve's start this way, without a copy pass or a second output.
    [[nodiscard]] int solve(int n, clVector* copy);
    // False when the construction was refused (see above).
    bool usable() const { return p && q && r && rho; }
    // One whole iteration from r, p and rho, leaving them for the next;
    // the first failing pass, after which the rest are not drawn.
    [[nodiscard]] HRESULT iterate();
    void createScalars();

    // ---- solving to a tolerance
    // The relative residual to reach (1e-5 unless set; Eigen's
    // ConjugateGradient means the same by its tolerance).
    void setTolerance(float tolerance) { tolerance_ = tolerance; }
    float tolerance() const { return tolerance_; }
    // Iterations one call may run (twice the unknowns unless set, as Eigen's).
    void setMaxIterations(int cap) { maxIterations_ = cap; }
    int maxIterations() const;
    // The residual is read back every `k` iterations at most; 0 (the
    // default) lets the solver choose: every iteration at first, then about
    // a sixteenth of those run so far, at most 32, so that it stops at most
    // a sixteenth past convergence and waits for the device rarely.
    void setCheckInterval(int k) { checkInterval_ = k; }
    // Runs until converged, the cap of this call, a breakdown or a failing
    // pass. The first call (and the first after restart, solve or iterate)
    // forms the residual from the present x; later calls continue with the
    // iteration where the last one stopped. With b = 0 it sets x = 0 and
    // converges at once. Reads back b·b once a solve and r·r and p·A·p at
    // each check.
    [[nodiscard]] clSolveStatus solveToTolerance();
    // The next solveToTolerance starts afresh from x (after x, b or the
    // matrix changed).
    void restart() { continuing_ = false; }
    clSolveStatus info() const { return info_; }
    // Iterations of the present solve to a tolerance, across its calls; of
    // the last call for solve(n).
    int iterations() const { return iterations_; }
    // The relative residual |r| / |b| read back last (NaN before a check).
    float error() const { return error_; }
    // S_OK, or the failure that ended the last solve.
    HRESULT result() const { return result_; }

    clDiagMatrix* matrix;
    clVector* x;
    clVector* b;
    clVector* p = nullptr;
    clVector* q = nullptr;
    clVector* r = nullptr;
    clFloat* rho = nullptr;
    clFloat* alpha = nullptr;
    clFloat* beta = nullptr;
    clFloat* sigma = nullptr;  // p·A·p for the checks of a solve to a tolerance, made by its first
    clFloat* rhoNew = nullptr;
    int width;
    int height;

private:
    // Forms r = b − A·x, p = r, rho = r·r and q = A·p, and reads b·b back.
    HRESULT startToTolerance();
    // One iteration from r, p, q = A·p and rho, leaving them so for the next.
    HRESULT iterateWithProduct();
    // Reads rho and sigma back: converged, breakdown, or (going on) capReached.
    HRESULT checkResidual(bool* stop);
    // Ends a call with a failing pass.
    clSolveStatus failed(HRESULT hr);

    float tolerance_ = 1e-5f;
    int maxIterations_ = 0;
    int checkInterval_ = 0;
    bool continuing_ = false;
    double rhsNorm2_ = 0;  // b·b of the present solve
    clSolveStatus info_ = clSolveStatus::capReached;
    int iterations_ = 0;
    float error_ = std::numeric_limits<float>::quiet_NaN();
    HRESULT result_ = S_OK;
};

}  // namespace ondivex

// The names the library has always had in the global namespace.
using ondivex::clConjGradSolver;
