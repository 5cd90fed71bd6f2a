#include "water_figures.h"

#include <algorithm>
#include <cstddef>

namespace {

// uᵀK u of one level: the squared differences across the grid's neighbours
// and, at the walls, to the zero heights beyond.
double stencilEnergy(int width, int height, const float* u) {
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = (size_t)y * width + x;
            const double here = u[i];
            int neighbours = 0;
            if (x + 1 < width) {
                const double d = here - u[i + 1];
                sum += d * d;
                ++neighbours;
            }
            if (y + 1 < height) {
                const double d = here - u[i + width];
                sum += d * d;
                ++neighbours;
            }
            // The links to the left and above were counted by those cells.
            neighbours += (x > 0) + (y > 0);
            sum += (4 - neighbours) * here * here;
        }
    return sum;
}

}  // namespace

WaterFigures waterFigures(int width, int height, double coupling, const float* current,
                          const float* previous) {
    WaterFigures f;
    const size_t cells = (size_t)width * height;
    if (cells == 0) return f;
    f.lowest = f.highest = current[0];
    double kinetic = 0;
    for (size_t i = 0; i < cells; ++i) {
        const double u = current[i], v = u - previous[i];
        f.lowest = std::min(f.lowest, u);
        f.highest = std::max(f.highest, u);
        f.volume += u;
        kinetic += v * v;
    }
    f.mean = f.volume / (double)cells;
    f.energy = 0.5 * kinetic + 0.5 * coupling *
                                   (stencilEnergy(width, height, current) +
                                    stencilEnergy(width, height, previous));
    return f;
}
