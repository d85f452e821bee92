#pragma once

#include <cstdint>

#include "engine/collision/xBox.h"
#include "engine/collision/xCollide.h"
#include "engine/math/xMath3.h"

// Signed measures of one primitive intersection test.
struct xIsect
{
    uint32_t flags;
    float penned;    // < 0 (or 0, per test): the shapes meet
    float contained; // < 0: the first point or shape lies inside
    float lapped;
    xVec3 point;
    xVec3 norm;
    float dist;
};

// Vertical cylinder; h is the half height.
struct xCylinder
{
    xVec3 center;
    float r;
    float h;
};

// Region bits iBoxVecDist adds above the point's region number (bits 24-28).
inline constexpr uint32_t kBoxRegionCorner = 0x80000000u;
inline constexpr uint32_t kBoxRegionEdge = 0x40000000u;
inline constexpr uint32_t kBoxRegionFace = 0x20000000u;

// Platform hook of the vector maths start-up.
void iMath3Init();

void iSphereIsectVec(const xSphere* s, const xVec3* v, xIsect* isx);
void iSphereIsectSphere(const xSphere* s1, const xSphere* s2, xIsect* isx);
// Stores the default limits into a ray that lacks them.
void iSphereIsectRay(const xSphere* s, const xRay3* ray, xIsect* isx);
void iSphereInitBoundVec(xSphere* s, const xVec3* v);
// out may be in.
void iSphereBoundVec(xSphere* out, const xSphere* in, const xVec3* v);

void iCylinderIsectVec(const xCylinder* c, const xVec3* v, xIsect* isx);

void iBoxIsectVec(const xBox* b, const xVec3* v, xIsect* isx);
// A point inside on all three axes leaves flags and norm unchanged.
void iBoxVecDist(const xBox* b, const xVec3* v, xIsect* isx);
void iBoxIsectRay(const xBox* b, const xRay3* ray, xIsect* isx);
void iBoxIsectSphere(const xBox* b, const xSphere* s, xIsect* isx);
void iBoxInitBoundVec(xBox* b, const xVec3* v);
void iBoxBoundVec(xBox* out, const xBox* in, const xVec3* v);

float xVec2Dist(float x1, float y1, float x2, float y2);
float xVec2Dot(const xVec2* a, const xVec2* b);
void xVec2Init(xVec2* v, float x, float y);
