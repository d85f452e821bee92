#pragma once
// Where a copy or fill of a rectangle of the frame buffer runs.
#include <cstddef>

#include "sdk/gx/gx_state.h"

namespace gxi {

// A rectangle this large is copied or filled by the workers, each over the
// rows of its own bands, even with nothing queued: those rows were last drawn
// (or copied) by that worker and their lines are still in its cache, where
// the caller would fetch each one from another core. A smaller one costs less
// on the caller than the hand-off.
constexpr size_t kEfbRowsHandOffPixels = 64 * 64;

inline bool efbRowsOnWorkers(int columns, int rows) {
    if (columns <= 0 || rows <= 0) return rasterQueued();
    return rasterQueued() || size_t(columns) * size_t(rows) >= kEfbRowsHandOffPixels;
}

}  // namespace gxi
