// Quads set up in 256-bit vectors, for machines that have them.
#include "sdk/gx/gx_raster_quad.h"

namespace gxi::raster {

#if defined(__x86_64__)
// The same set-up in the machine's three-operand and 256-bit vector forms (no
// fused operations), for quads whose grid positions lie below 2^30.
template <class Corner>
[[gnu::target("avx2")]] void rasterizeQuadWide(const Corner* v, const RasterParams& P, int worker, int workers) {
    F64x2 p[4];
    if (!snapNear(v, p)) return rasterizeQuadPlain(v, P, worker, workers);  // far out: the general set-up
    quadRows<Corner, true>(v, p, P, worker, workers);
}

template void rasterizeQuadWide(const ByteCorner* v, const RasterParams& P, int worker, int workers);
template void rasterizeQuadWide(const FloatCorner* v, const RasterParams& P, int worker, int workers);
#endif

}  // namespace gxi::raster
