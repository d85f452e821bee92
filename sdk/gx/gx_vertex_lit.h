#pragma once
// Lit vertices four at a time, a vertex to a lane: each lane does exactly
// the one-vertex path's operations in its order, so the values are the same.
#include "sdk/gx/gx_state.h"

namespace gxi {

// Four vertices' attributes as a batch reads them, vertex k in lane k.
struct LitLanes {
    ClipLanes pos[3], nrm[3], clr[4];
    ClipLanes tex[2];  // the coordinate set the one coordinate generation reads
};

// Whether the current state is one litLanes transforms: one position matrix,
// colour 0 lit, its alpha and colour 1 not, and at most one coordinate
// generation, from a coordinate set of the vertex (given in texSet).
bool litLanesFit(int& texSet);
// The four vertices' clip positions, colours and coordinates.
void litLanes(const LitLanes& in, ClipVertex* const out[4]);
// Four vertices' clip positions, colour 0 (colour 1 zero) and first coordinates, lane k to out[k]
// (clip and colour are turned in place).
void storeLanes(ClipLanes clip[4], ClipLanes colour[4], const ClipLanes tex[3], ClipVertex* const out[4]);

}  // namespace gxi
