// The specialised rows whose colour is the colour scaled by the inverse of the pixel.
#include "sdk/gx/gx_raster_fast.h"

namespace gxi::raster {
template Spans fastSpanFor<kBlendInvDst>(FastKind kind, bool flat, SampleKind sk, bool affine);
}  // namespace gxi::raster
