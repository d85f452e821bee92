#pragma once
// Graphics middleware: intersection primitives and the triangle walks over
// worlds.
#include "sdk/rw/world/rpworld.h"

enum RpIntersectType {
    rpINTERSECTNONE = 0,
    rpINTERSECTLINE = 1,
    rpINTERSECTPOINT = 2,
    rpINTERSECTSPHERE = 3,
    rpINTERSECTBOX = 4,
    rpINTERSECTATOMIC = 5
};

union RpIntersectData {
    RwLine line;
    RwV3d point;
    RwSphere sphere;
    RwBBox box;
    void* object;
};

struct RpIntersection {
    RpIntersectData t;
    RpIntersectType type;
};

// Index: the polygon within its sector, or what the walk's owner stored.
struct RpCollisionTriangle {
    RwV3d normal;
    RwV3d point;
    RwInt32 index;
    RwV3d* vertices[3];
};

// Returns null to stop the walk. distance: for a line the ratio along it, for
// a sphere the plane distance over the radius, for a box 0.
typedef RpCollisionTriangle* (*RpIntersectionCallBackWorldTriangle)(RpIntersection* intersection,
                                                                      RpWorldSector* sector,
                                                                      RpCollisionTriangle* triangle,
                                                                      RwReal distance, void* data);

// Lines hit only triangles they enter from the front; spheres and boxes any
// triangle they touch. Returns the world, null for an unknown type.
RpWorld* RpCollisionWorldForAllIntersections(RpWorld* world, RpIntersection* intersection,
                                             RpIntersectionCallBackWorldTriangle callBack, void* data);

// Whether a triangle meets the primitive (line, sphere or box), with its
// normal and the distance a walk hands on.
bool RpCollisionTriangleMeets(const RpIntersection* intersection, RwV3d* v[3], RwV3d* normal, RwReal* distance);

// The primitive tests the walks use (also used by the engine's own tree).
// Line against triangle, one-sided (front faces only); ratio along the line.
RwBool RpCollisionLineHitsTriangle(const RwLine* line, const RwV3d* v0, const RwV3d* v1, const RwV3d* v2,
                                   RwReal* ratio);
// Sphere against triangle: true when the nearest triangle point is within the
// radius; distance is the centre's distance from the triangle's plane.
RwBool RpCollisionSphereHitsTriangle(const RwSphere* sphere, const RwV3d* v0, const RwV3d* v1, const RwV3d* v2,
                                     RwV3d* normal, RwReal* distance);
RwBool RpCollisionBoxHitsTriangle(const RwBBox* box, const RwV3d* v0, const RwV3d* v1, const RwV3d* v2);
// Unit normal of the corners in order; a degenerate triangle gives (0, 1, 0).
RwV3d RpCollisionTriangleNormal(const RwV3d* v0, const RwV3d* v1, const RwV3d* v2);

struct RpAtomic;

typedef RpCollisionTriangle* (*RpIntersectionCallBackGeometryTriangle)(RpIntersection* intersection,
                                                                         RpCollisionTriangle* triangle,
                                                                         RwReal distance, void* data);

// The atomic's triangles (morph target 0, model space) that meet a world-space
// primitive, taken into model space through the atomic's frame; the triangle
// index is the triangle's index in the geometry. Lines hit front faces only.
// Returns the atomic, null for an unknown type or an atomic without geometry.
RpAtomic* RpAtomicForAllIntersections(RpAtomic* atomic, RpIntersection* intersection,
                                      RpIntersectionCallBackGeometryTriangle callBack, void* data);
