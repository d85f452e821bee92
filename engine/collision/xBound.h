/*
 * Defines one bound type that can be a sphere, an axis-aligned box or an oriented box, with the
 * queries on it. The type field says which union member is valid, and xBoundUpdate refreshes the
 * derived parts after a change.
 */
#pragma once

#include <cstdint>

#include "engine/collision/xBox.h"
#include "engine/collision/xQuickCull.h"
#include "engine/math/xMath3.h"

struct xCollis;
struct xRay3;
struct xIsect;

enum : uint8_t
{
    k_XBOUNDTYPE_NONE = 0,
    k_XBOUNDTYPE_SPHERE = 1,
    k_XBOUNDTYPE_BOX = 2,
    k_XBOUNDTYPE_OBB = 4
};

// A box bound's centre sits where a sphere bound's does.
struct xBBox
{
    xVec3 center;
    // For an oriented box these corners are in the frame of xBound::mat, while center is in the
    // world.
    xBox box;
};

struct xBound
{
    xQCData qcd;
    uint8_t type;
    uint8_t pad[3];
    union
    {
        xSphere sph;
        xBBox box;
    };
    // Read for k_XBOUNDTYPE_OBB; while it is null, ray and point tests report a miss.
    xMat4x3* mat; // places an oriented box in the world
};

xVec3* xBoundCenter(xBound* b);
const xVec3* xBoundCenter(const xBound* b);
void xBoundUpdate(xBound* b);
void xBoundGetBox(xBox& box, const xBound& b);
void xBoundGetSphere(xSphere& sph, const xBound& b);
void xBoundHitsBound(const xBound* a, const xBound* b, xCollis* c);
void xSphereHitsBound(const xSphere* s, const xBound* b, xCollis* c);
void xRayHitsBound(const xRay3* r, const xBound* b, xCollis* c);
void xVecHitsBound(const xVec3* v, const xBound* b, xCollis* c);
void xBoundOBBIsectRay(const xBox* box, const xMat4x3* m, const xRay3* ray, xIsect* isx);
void xBoundSphereHitsOBB(const xSphere* s, const xBox* box, const xMat4x3* m, xCollis* c);
void xBoundDraw(const xBound* b);
