// The specialised rows whose colour is blended by the source alpha.
#include "sdk/gx/gx_raster_fast.h"

namespace gxi::raster {
template Spans fastSpanFor<kBlendAlpha>(FastKind kind, bool flat, SampleKind sk, bool affine);
}  // namespace gxi::raster
