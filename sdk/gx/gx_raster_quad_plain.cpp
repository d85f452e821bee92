// Quads set up in the plain instructions every machine has.
#include "sdk/gx/gx_raster_quad.h"

namespace gxi::raster {

template <class Corner>
void rasterizeQuadPlain(const Corner* v, const RasterParams& P, int worker, int workers) {
    F64x2 p[4];
    snapCorners(v, p);
    quadRows<Corner, false>(v, p, P, worker, workers);
}

// With the wide walks where rasterize takes them (so the tests compare both).
template <class Corner>
void rasterizeQuad(const Corner* v, const RasterParams& P, int worker, int workers) {
#if defined(__x86_64__)
    if (gWideWalk && vectorRows()) return rasterizeQuadWide(v, P, worker, workers);
#endif
    rasterizeQuadPlain(v, P, worker, workers);
}

template void rasterizeQuadPlain(const ByteCorner* v, const RasterParams& P, int worker, int workers);
template void rasterizeQuadPlain(const FloatCorner* v, const RasterParams& P, int worker, int workers);
template void rasterizeQuad(const ByteCorner* v, const RasterParams& P, int worker, int workers);
template void rasterizeQuad(const FloatCorner* v, const RasterParams& P, int worker, int workers);

}  // namespace gxi::raster
