#pragma once

#include <cstdint>

#include "engine/collision/xCollide.h"
#include "sdk/rw/world/rpcollis.h"

struct xEnv;

// Queries against the scene's world: its tree level when it has one, else its
// middleware world and then the optional collision world. One query at a
// time: callbacks must not start another.
uint32_t iSphereHitsEnv(const xSphere* s, const xEnv* env, xCollis* coll);
// Up to n contacts, the floor kept apart; returns how many were filled.
uint32_t iSphereHitsEnv3(const xSphere* s, const xEnv* env, xCollis* colls, uint8_t n, float unused);
// Nearest contact in each direction slot of frame; returns the slots hit.
uint32_t iSphereHitsEnv4(const xSphere* s, const xEnv* env, const xMat3x3* frame, xCollis* colls);
uint32_t iRayHitsEnv(const xRay3* r, const xEnv* env, xCollis* coll);

// Sphere against one triangle: the distance (or dist_in when no edge comes
// nearer than it) and the vector from the centre to the contact.
float properSphereIsectTri(const xVec3* center, float radius, const RpCollisionTriangle* tri, float dist_in,
                           xVec3* contact);
bool PointWithinTriangle(const xVec3* p, const RpCollisionTriangle* tri);

// One triangle's step of each query, shared with the model queries.
// Nearest contact; false: the walk stops (a record without flags takes the first).
bool iCollideSphereNearestTri(const xVec3& center, float r, const RpCollisionTriangle* tri, xCollis* coll);
// Multi-contact slots: begin clears n records; each step returns false once all n are used.
void iCollideSlotsBegin(xCollis* colls, uint8_t n);
bool iCollideSphereSlotTri(const xVec3& center, float r, const RpCollisionTriangle* tri, uint32_t material,
                           xCollis* colls);
uint8_t iCollideSlotsCount();
// The segment a ray covers and the factor L that turns a ratio along it into
// a distance (measured from the segment's start).
void iCollideRaySegment(const xRay3* r, xVec3* start, xVec3* end, float* L);
// A ray contact at distance d, kept when nearer than the record's.
void iCollideRayTri(xCollis* coll, float d, uint32_t material, const RpCollisionTriangle* tri, bool withNormal);
