// Short rows side by side in lanes: the texture alone, blended by the source alpha.
#include "sdk/gx/gx_span_vector_across.h"

namespace gxi {

#if defined(__x86_64__)
LaneRowsFn acrossReplaceAlpha(RowSample s, bool affine) { return across::pick<true, RowBlend::kAlpha, false>(s, affine); }
#endif

}  // namespace gxi
