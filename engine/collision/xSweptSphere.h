#pragma once
// Swept spheres: how far a sphere can move along a segment before it touches
// something, and what it touches. Prepare a record, run any of the tests
// (each only accepts a contact nearer than the best so far), then ask for the
// world-space results. The tests work in the sweep's own frame, in which the
// sphere starts at the origin and moves along +z.

#include <cstdint>

#include "engine/collision/xBox.h"
#include "engine/collision/xQuickCull.h"
#include "engine/math/xMath3.h"

struct RpAtomic;
struct RwMatrixTag;
struct xEnt;
struct xEnv;
struct xModelInstance;
struct xScene;

struct xSweptSphere {
    xVec3 start;
    xVec3 end;
    float radius;
    float length;  // 0: too short to test
    xMat4x3 frame;
    xMat4x3 invFrame;
    xBox bounds;  // around the swept capsule
    xQCData cullData;
    float maxExtent;
    float nearest;  // travel to the nearest contact so far; starts at length
    xVec3 localContact;
    xVec3 localPolyNormal;
    uint32_t materialId;
    xEnt* hitObject;
    xModelInstance* hitModel;
    int32_t hitFound;
    xVec3 hitCentre;
    xVec3 hitPoint;
    xVec3 hitNormal;   // from the contact point to the sphere's centre
    xVec3 hitTangent;  // along the contact plane, leaning forward along the sweep
    xVec3 hitPolyNormal;
};

void xSweptSpherePrepare(xSweptSphere* sws, xVec3* start, xVec3* end, float radius);
int32_t xSweptSphereToTriangle(xSweptSphere* sws, xVec3* v0, xVec3* v1, xVec3* v2);
int32_t xSweptSphereToSphere(xSweptSphere* sws, xSphere* sph);
// The box oriented by the matrix, or world-aligned when it is null.
int32_t xSweptSphereToBox(xSweptSphere* sws, xBox* box, xMat4x3* mat);
int32_t xSweptSphereToEnv(xSweptSphere* sws, xEnv* env);
int32_t xSweptSphereToModel(xSweptSphere* sws, RpAtomic* model, RwMatrixTag* mat);
// World and the entities of the static, oversize and NPC grids whose
// checked-by mask shares a bit with mask, but the mover.
int32_t xSweptSphereToScene(xSweptSphere* sws, xScene* sc, xEnt* mover, uint8_t mask);
int32_t xSweptSphereToStatDyn(xSweptSphere* sws, xScene* sc, xEnt* mover, uint8_t mask);
int32_t xSweptSphereToNPC(xSweptSphere* sws, xScene* sc, xEnt* mover, uint8_t mask);
// World and the static and oversize grids, but entities moving this frame.
int32_t xSweptSphereToNonMoving(xSweptSphere* sws, xScene* sc, xEnt* mover, uint8_t mask);
void xSweptSphereGetResults(xSweptSphere* sws);
