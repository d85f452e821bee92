// Rows in plain 256-bit lanes: modulated by the interpolated colour, of the
// colour alone, and the exact rows.
#include "sdk/gx/gx_span_vector_lanes.h"

namespace gxi {

#if defined(__x86_64__)
namespace {

// Modulated by the interpolated colour: plain lanes on every machine with them.
template <RowBlend Blend, RowSample S>
TexturedRowFn plainInterpolatedFor(bool affine) {
    // Affine is a template argument of the row, so the run-time flag can only pick between two
    // ready-made instantiations; all the other arguments are the same in both.
    return affine ? plain::texturedRow<false, Blend, S, true, false, true> : plain::texturedRow<false, Blend, S, false, false, true>;
}
template <RowBlend Blend>
TexturedRowFn plainInterpolatedFor(RowSample s, bool affine) {
    // Turns the sampler into a template argument. The default stands for kLinearClamp, so a
    // sampler added to the enum needs its own case here or it gets the clamped linear row without
    // a compile error.
    switch (s) {
        case RowSample::kNearestPow2: return plainInterpolatedFor<Blend, RowSample::kNearestPow2>(affine);
        case RowSample::kNearestClamp: return plainInterpolatedFor<Blend, RowSample::kNearestClamp>(affine);
        case RowSample::kLinearPow2: return plainInterpolatedFor<Blend, RowSample::kLinearPow2>(affine);
        default: return plainInterpolatedFor<Blend, RowSample::kLinearClamp>(affine);
    }
}

}  // namespace

// The choice is made in three steps: blend here, then sampler, then affine, ending in a plain
// function pointer. Any blend other than kAlpha and kAdd gets the kNone row, kInvDst included.
TexturedRowFn plainInterpolatedRowFn(RowBlend blend, RowSample s, bool affine) {
    switch (blend) {
        case RowBlend::kAlpha: return plainInterpolatedFor<RowBlend::kAlpha>(s, affine);
        case RowBlend::kAdd: return plainInterpolatedFor<RowBlend::kAdd>(s, affine);
        default: return plainInterpolatedFor<RowBlend::kNone>(s, affine);
    }
}

// Here kInvDst has a row of its own. No sampler is passed, since these rows draw the colour alone.
TexturedRowFn plainColourRowFn(RowBlend blend, bool flat) {
    switch (blend) {
        case RowBlend::kAlpha: return flat ? plain::colourRow<RowBlend::kAlpha, true> : plain::colourRow<RowBlend::kAlpha, false>;
        case RowBlend::kAdd: return flat ? plain::colourRow<RowBlend::kAdd, true> : plain::colourRow<RowBlend::kAdd, false>;
        case RowBlend::kInvDst:
            return flat ? plain::colourRow<RowBlend::kInvDst, true> : plain::colourRow<RowBlend::kInvDst, false>;
        default: return flat ? plain::colourRow<RowBlend::kNone, true> : plain::colourRow<RowBlend::kNone, false>;
    }
}

// Only the sampler varies among the exact rows, so one switch is enough; the default again means
// kLinearClamp.
ExactRowFn plainExactRowFn(RowSample sample) {
    switch (sample) {
        case RowSample::kNearestPow2: return plain::exactRow<RowSample::kNearestPow2>;
        case RowSample::kNearestClamp: return plain::exactRow<RowSample::kNearestClamp>;
        case RowSample::kLinearPow2: return plain::exactRow<RowSample::kLinearPow2>;
        default: return plain::exactRow<RowSample::kLinearClamp>;
    }
}
#endif

}  // namespace gxi
