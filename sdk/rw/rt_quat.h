#pragma once
// Quaternion toolkit: the cache that makes repeated spherical interpolation
// between the same two rotations cheap.
#include "sdk/rw/rw_types.h"

// Vector part, then the scalar.
struct RtQuat {
    RwV3d imag;
    RwReal real;
};

struct RtQuatSlerpCache {
    // Both ends divided by sin(omega) (unchanged when nearlyZeroOm is set);
    // raTo is negated when that gives the shorter arc.
    RtQuat raFrom;
    RtQuat raTo;
    RwReal omega;         // angle between the two ends (after the flip)
    RwBool nearlyZeroOm;  // ends so close that plain linear weights are used
};

// Sets the cache up for interpolating from `from` to `to`.
void RtQuatSetupSlerpCache(const RtQuat* from, const RtQuat* to, RtQuatSlerpCache* cache);
// The rotation a fraction t of the way, from a cache set up for the two ends:
// weights (1 - t, t) when nearlyZeroOm, else sin((1 - t) omega), sin(t omega)
// on the pre-divided ends.
RtQuat* RtQuatSlerp(RtQuat* out, const RtQuatSlerpCache* cache, RwReal t);
