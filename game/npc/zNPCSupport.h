#pragma once
// Small helpers the NPC goals share: directions from angles, aiming with a
// spread, and the smoothing points through a corner of a path.
#include <cstdint>

struct xVec3;
struct xBase;
struct xBound;
struct xCollis;

// out = (sin angle, 0, cos angle).
void NPCC_ang_toXZDir(float angle, xVec3* out);
// The direction from from toward to, varied across the line by up to radius
// (flags: 0x1 and 0x2 vertical spread, 0x4 return the new distance, 0x8 a
// fixed sideways miss, 0x10 ignore height); the distance.
float NPCC_aimVary(xVec3* outDir, const xVec3* from, const xVec3* to, float radius, int32_t flags, xVec3* outPoint);
// Four points of the curve through the four control points, at a quarter,
// half, three quarters and the whole of the way from the second to the third.
void NPCC_GenSmooth(xVec3** ctrl, xVec3** out);

// 1 unless the player is flagged invisible to NPCs.
int32_t NPCC_LampStatus();
// The object's position into out for the kinds that have one; 0 otherwise.
int32_t NPCC_pos_ofBase(xBase* object, xVec3* out);
// Whether the bound touches the player (none is tested yet: 0).
int32_t NPCC_chk_hitPlyr(xBound* bound, xCollis* out);
// Negates each component of vel that runs against the normal's, then
// scales vel.
void NPCC_Bounce(xVec3* vel, const xVec3* normal, float scale);
