// The specialised rows whose colour is added to the frame buffer's pixel.
#include "sdk/gx/gx_raster_fast.h"

namespace gxi::raster {
template Spans fastSpanFor<kBlendAdd>(FastKind kind, bool flat, SampleKind sk, bool affine);
}  // namespace gxi::raster
