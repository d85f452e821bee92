// Short rows side by side in lanes: the texture modulated by one colour, written over the pixel.
#include "sdk/gx/gx_span_vector_across.h"

namespace gxi {

#if defined(__x86_64__)
LaneRowsFn acrossModulateNone(RowSample s, bool affine) { return across::pick<false, RowBlend::kNone, false>(s, affine); }
#endif

}  // namespace gxi
