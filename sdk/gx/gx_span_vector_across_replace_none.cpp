// Short rows side by side in lanes: the texture alone, written over the pixel.
#include "sdk/gx/gx_span_vector_across.h"

namespace gxi {

#if defined(__x86_64__)
LaneRowsFn acrossReplaceNone(RowSample s, bool affine) { return across::pick<true, RowBlend::kNone, false>(s, affine); }
#endif

}  // namespace gxi
