// The water step on the processor, as plain loops: the reference for tests
// (in double precision) and the CPU side of the benchmarks (in float).
//
// The operator is I − e·L on a W x H grid, L the five-point stencil, heights
// beyond the grid zero; the step forms rhs = 2·current − A·previous − g·v +
// n·L·v with v = current − previous (g, n: friction and viscosity, zero by
// default) and runs conjugate-gradient iterations from the last solution,
// with the solver's rule that a zero divisor gives a zero quotient.
#pragma once

#include <cstddef>
#include <vector>

template <typename T>
struct CpuWater {
    int w, h;
    T e;
    T friction = 0, viscosity = 0;
    std::vector<T> previous, current, next;
    std::vector<T> rhs, r, p, q;  // work vectors, kept between steps

    CpuWater(int width, int height, T coupling)
        : w(width), h(height), e(coupling), previous((size_t)width * height),
          current(previous), next(previous) {}

    T neighbours(const std::vector<T>& v, int x, int y) const {
        size_t i = (size_t)y * w + x;
        return (x > 0 ? v[i - 1] : 0) + (x < w - 1 ? v[i + 1] : 0) + (y > 0 ? v[i - w] : 0) +
               (y < h - 1 ? v[i + w] : 0);
    }

    void apply(const std::vector<T>& v, std::vector<T>& out) const {
        out.resize(v.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = (size_t)y * w + x;
                out[i] = (1 + 4 * e) * v[i] - e * neighbours(v, x, y);
            }
    }

    std::vector<T> apply(const std::vector<T>& v) const {
        std::vector<T> out;
        apply(v, out);
        return out;
    }

    static T dot(const std::vector<T>& a, const std::vector<T>& b) {
        T s = 0;
        for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
        return s;
    }

    // x ← the iterate after `iterations` conjugate-gradient steps for A·x = b.
    void solve(const std::vector<T>& b, std::vector<T>& x, int iterations) {
        apply(x, q);
        r.resize(b.size());
        for (size_t i = 0; i < r.size(); ++i) r[i] = b[i] - q[i];
        p = r;
        T rho = dot(r, r);
        for (int k = 0; k < iterations; ++k) {
            apply(p, q);
            T sigma = dot(p, q), alpha = sigma == 0 ? 0 : rho / sigma;
            for (size_t i = 0; i < r.size(); ++i) x[i] += alpha * p[i], r[i] -= alpha * q[i];
            T rhoNew = dot(r, r), beta = rho == 0 ? 0 : rhoNew / rho;
            for (size_t i = 0; i < p.size(); ++i) p[i] = r[i] + beta * p[i];
            rho = rhoNew;
        }
    }

    void step(int iterations) {
        apply(previous, q);
        rhs.resize(q.size());
        for (size_t i = 0; i < rhs.size(); ++i) rhs[i] = 2 * current[i] - q[i];
        if (friction != 0 || viscosity != 0) {
            std::vector<T> v(current.size());
            for (size_t i = 0; i < v.size(); ++i) v[i] = current[i] - previous[i];
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    size_t i = (size_t)y * w + x;
                    T laplacian = neighbours(v, x, y) - 4 * v[i];
                    rhs[i] -= friction * v[i] - viscosity * laplacian;
                }
        }
        solve(rhs, next, iterations);
        previous = current;
        current = next;
    }
};
