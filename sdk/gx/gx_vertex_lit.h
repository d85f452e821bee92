#pragma once
// Lit vertices four at a time, a vertex to a lane: each lane does exactly
// the one-vertex path's operations in its order, so the values are the same.
#include "sdk/gx/gx_raster_setup.h"
#include "sdk/gx/gx_state.h"

namespace gxi {

// Four vertices' attributes as a batch reads them, vertex k in lane k.
struct LitLanes {
    ClipLanes pos[3], nrm[3], clr[4];
    ClipLanes tex[2];  // the coordinate set the one coordinate generation reads
};

// Where four vertices of a batch go, lane k's to entry k of each: the clip
// vertex, its outcode and its screen form (toScreen's values, worth reading
// only where the outcode is 0).
struct LaneOut {
    ClipVertex* clip[4];
    u8* code[4];
    raster::ScreenVertex* screen[4];
};

// Whether the current state is one litLanes transforms: one position matrix,
// colour 0 lit, its alpha and colour 1 not, and at most one coordinate
// generation, from a coordinate set of the vertex (given in texSet).
bool litLanesFit(int& texSet);
// The four vertices' clip positions, colours and coordinates.
void litLanes(const LitLanes& in, const LaneOut& out);
// Four vertices' clip positions, colour 0 (colour 1 zero) and first coordinates, lane k to out's
// entries k (clip and colour are turned in place).
void storeLanes(ClipLanes clip[4], ClipLanes colour[4], const ClipLanes tex[3], const LaneOut& out);

// In gx_raster.cpp: outcode's tests and toScreen's position, depth and 1/w
// for four vertices whose clip positions (x, y, z, w) lie in lanes, the same
// operations lane by lane; vertex k's to out.code[k] and out.screen[k]. The
// 1/w returned in lanes.
ClipLanes screenLanes(const ClipLanes clip[4], const LaneOut& out);
// In gx_raster.cpp: drawIndexedTriangles with every vertex the indices use
// made beforehand with its outcode and screen form (vertex i is made[i],
// codes[i], screen[i]).
void drawIndexedTriangles(const u16* indices, u32 count, const ClipVertex* made, const u8* codes,
                          const raster::ScreenVertex* screen);

}  // namespace gxi
