#pragma once
// The nearest-floor search's per-triangle tests.

#include "engine/collision/xBound.h"
#include "engine/math/xMath3.h"

#include <cstdint>

struct xEnt;
struct xModelInstance;

struct xNearFloorPoly {
    xBox box;       // in: the region searched
    xVec3 center;   // out: the box's centre
    xVec3 facing;   // in: horizontal direction (x and z) a candidate must lie in
    float minFacing;   // in: cosine limit for `facing`; 0 or below: any direction
    float minNormalY;  // in: flatter normals than this are not floors
    xVec3 vert[3];     // out: the floor triangle in world space
    float dist;        // out: distance from the centre (squared while searching)
    xVec3 point;       // out: nearest point found on the triangle's edges
    int32_t vertIndex;  // out: the vertex that is the nearest point, or -1
    int32_t edgeIndex;  // out: the edge whose interior holds it, or -1
    uint32_t surface;
    xEnt* object;
    xModelInstance* model;
};

// One world-space triangle against the search; returns 1 when the centre
// lies over or under it, which ends the search.
int32_t xSceneNearestFloorTriangle(xNearFloorPoly* p, const xVec3 v[3], const xVec3& unitNormal, uint32_t surface,
                                   xEnt* object, xModelInstance* model);

// Separating-axis test of a triangle against an axis-aligned box.
int32_t Mgc_TriBoxTest(const xVec3 v[3], const xBox& box);

struct xScene;

// The floor triangle nearest to the box's centre among the world (select bit
// 0x20) and the per-triangle entities that offer floors (0x2, 0x4) whose
// checked-by mask shares a bit with chkby; 1 when one was found, dist then
// being the distance. Not re-entrant.
int32_t xSceneNearestFloorPoly(xScene* sc, xNearFloorPoly* nfpoly, uint8_t chkby, uint8_t select);
