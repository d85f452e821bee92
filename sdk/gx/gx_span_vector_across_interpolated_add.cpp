// Short rows side by side in lanes: the texture modulated by the interpolated colour, added to the pixel.
#include "sdk/gx/gx_span_vector_across.h"

namespace gxi {

#if defined(__x86_64__)
LaneRowsFn acrossInterpolatedAdd(RowSample s, bool affine) { return across::pick<false, RowBlend::kAdd, true>(s, affine); }
#endif

}  // namespace gxi
