#pragma once
// Small helpers the NPC goals share: directions from angles, aiming with a
// spread, and the smoothing points through a corner of a path.
#include <cstdint>

struct xVec3;

// out = (sin angle, 0, cos angle).
void NPCC_ang_toXZDir(float angle, xVec3* out);
// The direction from from toward to, varied across the line by up to radius
// (flags: 0x1 and 0x2 vertical spread, 0x4 return the new distance, 0x8 a
// fixed sideways miss, 0x10 ignore height); the distance.
float NPCC_aimVary(xVec3* outDir, const xVec3* from, const xVec3* to, float radius, int32_t flags, xVec3* outPoint);
// Four points of the curve through the four control points, at a quarter,
// half, three quarters and the whole of the way from the second to the third.
void NPCC_GenSmooth(xVec3** ctrl, xVec3** out);

struct RwRaster;
struct xBase;
struct xCollis;

// out = normalize(v.y - v.z, v.z - v.x, v.x - v.y): a vector across v.
void NPCC_MakePerp(xVec3* out, const xVec3* v);
// a across n, b = a x n.
void NPCC_MakeArbPlane(const xVec3* n, xVec3* a, xVec3* b);
// Components moving into the normal turn back; then the whole is scaled.
void NPCC_Bounce(xVec3* vel, xVec3* normal, float scale);
// Squared distance from the main camera to pos (the vector out when given).
float NPCC_ds2_toCam(const xVec3* pos, xVec3* out);
// Whether the line from from toward to is clear for dist (a hit on the
// target counts as clear). Until the scene ray is wired: always clear.
int32_t NPCC_HaveLOSToPos(xVec3* from, xVec3* to, float dist, xBase* target, xCollis* out);
// The raster of the named texture; none until texture lookup is wired.
RwRaster* NPCC_FindRWRaster(const char* name);
