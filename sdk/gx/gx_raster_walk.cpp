// The row walks of each shape, built once.
#include "sdk/gx/gx_raster_walk.h"

namespace gxi::raster {

// Instantiates the row walks into tables whose order must follow Walk::shape: shape 1, two left
// bounds and one right, is <2, 1>.
const WalkFn kPlainWalks[3] = {walkRowsPlain<1, 1>, walkRowsPlain<2, 1>, walkRowsPlain<1, 2>};
const LaneWalkFn kPlainLaneWalks[3] = {walkRowsPlain<1, 1>, walkRowsPlain<2, 1>, walkRowsPlain<1, 2>};
#if defined(__x86_64__)
// Set at start-up; a static initialiser that runs earlier reads false.
const bool gWideWalk = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
// Holding these addresses needs no AVX2; calling them does.
const WalkFn kWideWalks[3] = {walkRowsWide<1, 1>, walkRowsWide<2, 1>, walkRowsWide<1, 2>};
const LaneWalkFn kWideLaneWalks[3] = {walkRowsWide<1, 1>, walkRowsWide<2, 1>, walkRowsWide<1, 2>};
const FrontWalkFn kWideFrontWalks[3] = {walkRowsWide<1, 1>, walkRowsWide<2, 1>, walkRowsWide<1, 2>};
#endif

}  // namespace gxi::raster
