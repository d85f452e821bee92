#pragma once
// Cubic 3D splines: chains of segments, each one cubic per axis, evaluated by
// segment parameter (segment index plus a local parameter in [0, 1]) or, with
// an arc-length table, by distance along the curve. Every array comes from the
// game heap and lives until the heap is popped.

#include <cstdint>

#include "engine/math/xMath3.h"

// One axis of a segment: a*t^3 + b*t^2 + c*t + d.
struct xCoef {
    float a[4];
};

struct xCoef3 {
    xCoef x;
    xCoef y;
    xCoef z;
};

enum : uint16_t {
    XSPLINE_NONE = 0,
    XSPLINE_COEF = 1,
    XSPLINE_HERMITE = 2,
    XSPLINE_BEZIER = 3,
    XSPLINE_BSPLINE = 4,
};

struct xSpline3 {
    uint16_t type;
    uint16_t flags;      // the caller's, stored only
    uint32_t N;          // segments
    uint32_t allocN;     // capacity in segments
    xVec3* points;       // allocN + 1: the points the curve passes through
    float* times;        // allocN + 1, or null: stored only
    xVec3* tangents;     // 2 * allocN: per segment i, entries 2i and 2i + 1
    xVec3* bctrl;        // B-spline control points (N + 3)
    float* knots;        // B-spline knots (N + 7); segment i spans knots[i + 3] to knots[i + 4]
    xCoef3* coef;        // precomputed per-segment coefficients
    uint32_t arcSteps;   // arc samples per segment
    float* arcTable;     // N * arcSteps cumulative lengths, or null
    uint32_t arcRoom;    // entries the arc table was allocated with
};

// Null when pointCount is 0 or the heap is full.
xSpline3* AllocSpline3(const xVec3* points, const float* times, uint32_t pointCount, uint32_t capacity,
                       uint16_t flags, uint16_t type);
// Segment i runs from points[i] to points[i + 1] bending toward controlsA[i]
// and controlsB[i]. Without both control arrays the inner controls stay zero.
xSpline3* xSpline3_Bezier(const xVec3* points, const float* times, uint32_t pointCount, uint32_t capacity,
                          const xVec3* controlsA, const xVec3* controlsB);
void xSpline3_Catmullize(xSpline3* spline);
// Recomputes what derives from the points: B-spline controls and the arc table.
void xSpline3_Update(xSpline3* spline);
// Builds the arc table with `steps` samples per segment (0 counts as 1).
void xSpline3_ArcInit(xSpline3* spline, uint32_t steps);

// Position (order 0) or a derivative at a segment parameter; the result
// carries no meaning.
float xSpline3_EvalSeg(const xSpline3* spline, float parameter, uint32_t order, xVec3* out);
// The whole curve's arc length: the arc table's last entry, 0 without one.
float xSpline3_ArcTotal(const xSpline3* spline);
// Evaluates at an arc length and returns the segment parameter used.
float xSpline3_EvalArcApprox(const xSpline3* spline, float arcLength, uint32_t order, xVec3* out);

// Order 0 the value, 1 to 3 the derivatives, any other order zero.
void EvalCoef3(const xCoef3* coef, float t, uint32_t order, xVec3* out);
void BasisToCoef3(xCoef3* out, const float basis[4][4], const xVec3* p0, const xVec3* p1, const xVec3* p2,
                  const xVec3* p3);
// The segment's cubic over local t in [0, 1]: the stored record for
// precomputed splines, else written into `scratch`.
const xCoef3* CoefSeg3(const xSpline3* spline, uint32_t segment, xCoef3* scratch);
float ArcLength3(const xCoef3* coef, float t0, float t1);

extern const float sBasisBezier[4][4];
extern const float sBasisHermite[4][4];
