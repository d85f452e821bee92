#pragma once

#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/math/xMath3.h"
#include "platform/math/iMath3.h"

// Both bounds inclusive.
bool xPointInBox(const xBox* box, const xVec3* p);
void xBoxUnion(xBox* o, const xBox* a, const xBox* b);
void xBoxFromSphere(xBox* box, const xSphere* sphere);
void xBoxInitBoundOBB(xBox* o, const xBox* box, const xMat4x3* m);
void xBoxInitBoundCapsule(xBox* o, const xCapsule* capsule);
void xBoxFromCircle(xBox* box, const xVec3* centre, const xVec3* normal, float r);
void xBoxFromCone(xBox* box, const xVec3* centre, const xVec3* dir, float length, float r0, float r1);

// Squared distance from p to the segment a-b into isect->dist; isect->norm is
// left as p - a, or p - b when b is the nearest point.
void xLine3VecDist2(const xVec3* a, const xVec3* b, const xVec3* p, xIsect* isect);

void xParabolaEvalPos(const xParabola* parabola, xVec3* o, float t);
void xParabolaEvalVel(const xParabola* parabola, xVec3* o, float t);
