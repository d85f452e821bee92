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
// The phase of a repeating timer (least entry point: 0 until the support
// services' timers are built).
float NPCC_TmrCycle(float* timer, float dt, float period);
