// Short rows side by side in lanes: the texture alone, added to the pixel.
#include "sdk/gx/gx_span_vector_across.h"

namespace gxi {

#if defined(__x86_64__)
LaneRowsFn acrossReplaceAdd(RowSample s, bool affine) { return across::pick<true, RowBlend::kAdd, false>(s, affine); }
#endif

}  // namespace gxi
