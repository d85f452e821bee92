// Rows in plain 256-bit lanes, of one colour.
#include "sdk/gx/gx_span_vector_lanes.h"

namespace gxi {

#if defined(__x86_64__)
namespace {
GX_ROW_PICKER(plain)
}  // namespace

TexturedRowFn plainRowFn(bool replace, RowBlend blend, RowSample s, bool affine) {
    return plainFor(replace, blend, s, affine);
}
#endif

}  // namespace gxi
