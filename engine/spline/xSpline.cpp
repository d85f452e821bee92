/*
 * Builds cubic curves through space and evaluates them by parameter or by distance travelled.
 * CoefSeg3 turns a segment of any supported type into polynomial coefficients over 0 to 1, which
 * EvalCoef3 evaluates and ArcLength3 measures; evaluating a B-spline by parameter instead works in
 * knot values directly. Distance needs the table that xSpline3_ArcInit fills, and without it a
 * length is used as a plain parameter. After the points change, xSpline3_Update has to run so that
 * the control points and the table match them again.
 */
#include "engine/spline/xSpline.h"

#include "engine/memory/xMemMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Rows belong to the four inputs in the order start point, first control, second control, end
// point; columns hold the coefficients of t^3, t^2, t and 1. BasisToCoef3 relies on this layout.
const float sBasisBezier[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
// The rows are start point, start tangent, end tangent and end point, so both types can take their
// two middle inputs from the same tangent array.
const float sBasisHermite[4][4] = {{2, -3, 0, 1}, {1, -2, 1, 0}, {1, -1, 0, 0}, {-2, 3, 0, 0}};

namespace {

const xVec3 kZero{0, 0, 0};

// Takes raw memory from the active heap and runs no constructors. The byte count is 32-bit, so the
// caller has to keep count * sizeof(T) within it.
template <typename T>
T* heapArray(uint32_t count) {
    if (count == 0) return nullptr;
    return static_cast<T*>(xMemAlloc(gActiveHeap, count * static_cast<uint32_t>(sizeof(T)), 0));
}

float axis(const xVec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
xCoef& axis(xCoef3& c, int k) { return k == 0 ? c.x : (k == 1 ? c.y : c.z); }
const xCoef& axis(const xCoef3& c, int k) { return k == 0 ? c.x : (k == 1 ? c.y : c.z); }

// A curve without a tangent array reads zero vectors.
const xVec3& tangent(const xSpline3* s, uint32_t i) { return s->tangents ? s->tangents[i] : kZero; }

// ---- B-splines -------------------------------------------------------------

float ClampBspline(const xSpline3* s, float t) {
    const float end = s->knots[s->N + 3];
    // Written as a negation so that NaN, which fails each comparison, also becomes 0.
    if (!(t > 0.0f)) return 0.0f;
    return t > end ? end : t;
}

// Finds the segment with knots[seg + 3] < t <= knots[seg + 4] by bisection. With knots[3] to
// knots[6] at 0, 1, 2, 3, t = 2 gives segment 1, the one that ends there. N must be at least 1:
// with 0 the two bounds start equal and the loop condition never fails.
uint32_t SegBspline(const xSpline3* s, float t) {
    uint32_t low = 3, high = s->N + 3;
    while (low + 1 != high) {
        uint32_t mid = (low + high) / 2;
        if (t <= s->knots[mid])
            high = mid;
        else
            low = mid;
    }
    return low - 3;
}

// The four cubic basis functions that are live on segment `seg`, as
// polynomials in absolute t: row r belongs to control point seg + r, column k
// holds the coefficient of t^(3 - k). Cox-de Boor, with 0/0 taken as 0.
void BasisBspline(const float* knots, uint32_t seg, float basis[4][4]) {
    double poly[7][4] = {};  // N_{seg+j, p}, increasing powers
    poly[3][0] = 1.0;        // degree 0: only the segment's own span is live
    // Each pass raises the degree by one. Poly[j] is overwritten in place, which works because j
    // ascends and poly[j + 1] still holds the lower degree when it is read.
    for (int p = 1; p <= 3; ++p) {
        for (int j = 0; j + p <= 6; ++j) {
            const double kj = knots[seg + j], kjp = knots[seg + j + p];
            const double kj1 = knots[seg + j + 1], kjp1 = knots[seg + j + p + 1];
            double out[4] = {};
            // Repeated knots make the span zero; skipping the term is what takes 0/0 as 0.
            if (kjp != kj) {
                const double a = 1.0 / (kjp - kj), b = -kj / (kjp - kj);
                // Multiplies the polynomial by a * t + b: each coefficient gets b times itself
                // plus a times the next lower one.
                for (int m = 3; m >= 0; --m) out[m] += b * poly[j][m] + (m > 0 ? a * poly[j][m - 1] : 0.0);
            }
            if (kjp1 != kj1) {
                const double a = -1.0 / (kjp1 - kj1), b = kjp1 / (kjp1 - kj1);
                for (int m = 3; m >= 0; --m) out[m] += b * poly[j + 1][m] + (m > 0 ? a * poly[j + 1][m - 1] : 0.0);
            }
            std::memcpy(poly[j], out, sizeof out);
        }
    }
    // Reverses the order, from increasing powers to the t^3-first layout of xCoef. Only the first
    // four rows hold degree 3 by now.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) basis[r][k] = static_cast<float>(poly[r][3 - k]);
}

// Rewrites a cubic in absolute t over [a, b] as a cubic in u, t = a + (b - a)u.
void CoefToUnity3(xCoef3* c, float a, float b) {
    const float d = b - a;
    for (int k = 0; k < 3; ++k) {
        xCoef& q = axis(*c, k);
        // Copied out first, since the lines below overwrite them. For t^2 over 2 to 4 the result
        // is 4u^2 + 8u + 4, which is (2 + 2u)^2.
        const float A = q.a[0], B = q.a[1], C = q.a[2], D = q.a[3];
        q.a[0] = A * d * d * d;
        q.a[1] = 3 * A * a * d * d + B * d * d;
        q.a[2] = 3 * A * a * a * d + 2 * B * a * d + C * d;
        q.a[3] = A * a * a * a + B * a * a + C * a + D;
    }
}

// Rules out N == 0, which SegBspline cannot handle, and a curve whose control points were never
// allocated.
bool bsplineUsable(const xSpline3* s) { return s->N > 0 && s->knots && s->bctrl; }

// The coefficients are in absolute knot values; CoefSeg3 converts them to 0 to 1 afterwards, while
// EvalBspline3 uses them as they are.
void bsplineCoef(const xSpline3* s, uint32_t seg, xCoef3* out) {
    float basis[4][4];
    BasisBspline(s->knots, seg, basis);
    BasisToCoef3(out, basis, &s->bctrl[seg], &s->bctrl[seg + 1], &s->bctrl[seg + 2], &s->bctrl[seg + 3]);
}

// Leaves `out` untouched when the curve is not usable. Derivatives are with respect to the knot
// parameter, not to a fraction of the segment.
void EvalBspline3(const xSpline3* s, float t, uint32_t order, xVec3* out) {
    if (!bsplineUsable(s)) return;
    t = ClampBspline(s, t);
    xCoef3 c;
    bsplineCoef(s, SegBspline(s, t), &c);
    EvalCoef3(&c, t, order, out);
}

// Forward elimination and back substitution of a tridiagonal system: row i
// reads lower[i] x[i-1] + diag[i] x[i] + upper[i] x[i+1] = rhs[i]. False (and
// x untouched) when a pivot vanishes or no scratch memory is to be had.
bool Tridiag_Solve(const float* lower, const float* diag, const float* upper, const xVec3* rhs, uint32_t n,
                   xVec3* x) {
    float* cp = static_cast<float*>(xMemPushTemp(n * sizeof(float)));
    xVec3* dp = static_cast<xVec3*>(xMemPushTemp(n * sizeof(xVec3)));
    bool ok = cp && dp;
    for (uint32_t i = 0; ok && i < n; ++i) {
        // The first row has no left neighbour, so lower[0] does not affect the result; neither
        // does the last entry of upper.
        const float pivot = diag[i] - (i ? lower[i] * cp[i - 1] : 0.0f);
        if (std::fabs(pivot) < 1e-12f) {
            ok = false;
            break;
        }
        cp[i] = upper[i] / pivot;
        const xVec3 prev = i ? dp[i - 1] : kZero;
        dp[i] = (rhs[i] - prev * lower[i]) / pivot;
    }
    // The solution is written only once the whole elimination has succeeded, from the last row up,
    // since each row needs the one after it.
    if (ok)
        for (uint32_t i = n; i-- > 0;) x[i] = dp[i] - (i + 1 < n ? x[i + 1] * cp[i] : kZero);
    // Released in the reverse order of the two pushes.
    if (dp) xMemPopTemp(dp);
    if (cp) xMemPopTemp(cp);
    return ok;
}

// Control points that make the curve pass through `points` at knots[3] to
// knots[N + 3], for a clamped knot vector (four equal knots at either end).
// The first and last rows are fixed by chord tangents at the ends; the rows
// between hold the basis values at the interior knots.
void Interpolate_Bspline(xSpline3* s) {
    if (s->N == 0 || !s->knots) return;
    // Sized for allocN, so the curve can grow to its capacity without a new array.
    if (!s->bctrl) s->bctrl = heapArray<xVec3>(s->allocN + 3);
    if (!s->bctrl) return;
    // There are N + 3 control points, but the first and last equal the end points, which leaves N
    // + 1 to solve for.
    const uint32_t N = s->N, n = N + 1;  // unknowns: bctrl[1] to bctrl[N + 1]
    const xVec3* P = s->points;
    // One block serves as three rows of coefficients, and the next as right-hand side and
    // solution, so there are only two temporaries to release.
    float* lower = static_cast<float*>(xMemPushTemp(3 * n * sizeof(float)));
    xVec3* rhs = static_cast<xVec3*>(xMemPushTemp(2 * n * sizeof(xVec3)));
    if (lower && rhs) {
        float* diag = lower + n;
        float* upper = diag + n;
        xVec3* x = rhs + n;
        // Rows start as identity rows. The first and last stay so, which fixes their unknowns to
        // the values set below.
        for (uint32_t r = 0; r < n; ++r) {
            lower[r] = upper[r] = 0.0f;
            diag[r] = 1.0f;
        }
        // A third of the way along the first chord: from 0 to 3 on an axis this gives 1. With N =
        // 1 the loop below does not run and the four control points lie evenly on the line.
        rhs[0] = P[0] + (P[1] - P[0]) * (1.0f / 3.0f);
        rhs[n - 1] = P[N] - (P[N] - P[N - 1]) * (1.0f / 3.0f);
        // At knots[k + 3], where segment k begins, only control points k to k + 2 carry weight,
        // and these are unknowns k - 1 to k + 1. That is why three weights are enough and the
        // system is tridiagonal.
        for (uint32_t k = 1; k < N; ++k) {
            float basis[4][4];
            BasisBspline(s->knots, k, basis);
            const float t = s->knots[k + 3];
            float w[3];
            for (int r = 0; r < 3; ++r) w[r] = ((basis[r][0] * t + basis[r][1]) * t + basis[r][2]) * t + basis[r][3];
            lower[k] = w[0];
            diag[k] = w[1];
            upper[k] = w[2];
            rhs[k] = P[k];
        }
        // If the solve fails, bctrl is not written.
        if (Tridiag_Solve(lower, diag, upper, rhs, n, x)) {
            s->bctrl[0] = P[0];
            for (uint32_t i = 0; i < n; ++i) s->bctrl[i + 1] = x[i];
            s->bctrl[N + 2] = P[N];
        }
    }
    if (rhs) xMemPopTemp(rhs);
    if (lower) xMemPopTemp(lower);
}

// ---- arc length -------------------------------------------------------------

void evalSegment(const xSpline3* s, uint32_t seg, float u, uint32_t order, xVec3* out) {
    // Zeroed because CoefSeg3 can return it unfilled, in which case the result is the zero vector.
    xCoef3 scratch{};
    EvalCoef3(CoefSeg3(s, seg, &scratch), u, order, out);
}

// Finds the point at a given distance and returns its parameter as segment number plus fraction.
// It needs a filled table, N of at least 1 and a length that is not NaN, all of which
// xSpline3_EvalArcApprox checks.
float ArcEvalIterate(const xSpline3* s, float arc, uint32_t refinements, uint32_t order, xVec3* out) {
    const uint32_t steps = s->arcSteps;
    const float* table = s->arcTable;
    // Searches for the first entry not below the length, or the last entry if the length is beyond
    // them all. The -1 stands for the start of the curve, which has no entry, hence the signed
    // indices.
    int64_t low = -1, high = int64_t(s->N) * steps - 1;
    while (low + 1 != high) {
        const int64_t mid = (low + high) / 2;
        if (arc > table[mid])
            low = mid;
        else
            high = mid;
    }
    // Entry k holds the length at the end of its step. With 4 steps, k = 9 is segment 2, step 1,
    // so u lies between 0.25 and 0.5.
    const uint32_t k = static_cast<uint32_t>(high);
    const uint32_t seg = k / steps, j = k - seg * steps;
    float u0 = float(j) / float(steps), u1 = float(j + 1) / float(steps);
    float s0 = k ? table[k - 1] : 0.0f, s1 = table[k];
    const float base = seg ? table[seg * steps - 1] : 0.0f;
    // Reached for lengths of zero or less, which stay at the start of the curve.
    if (arc <= s0) {
        evalSegment(s, seg, u0, order, out);
        return float(seg) + u0;
    }
    // Holds lengths past the end at the end, and also catches an exact hit on an entry.
    if (arc >= s1) {
        evalSegment(s, seg, u1, order, out);
        return float(seg) + u1;
    }
    // The table counts from the start of the curve but ArcLength3 from the start of the segment,
    // so the earlier segments are taken off.
    arc -= base;
    s0 -= base;
    s1 -= base;
    xCoef3 scratch{};
    const xCoef3* c = CoefSeg3(s, seg, &scratch);
    // Each refinement halves the interval by measuring the length to its middle. With none, the
    // table step alone is interpolated.
    for (uint32_t i = 0; i < refinements; ++i) {
        const float m = 0.5f * (u0 + u1);
        const float L = ArcLength3(c, 0.0f, m);
        if (arc > L) {
            u0 = m;
            s0 = L;
        } else {
            u1 = m;
            s1 = L;
        }
    }
    // Interpolates linearly: halfway between the lengths of u = 0.25 and u = 0.5 gives 0.375. A
    // step of no length keeps u0 and avoids dividing by zero.
    float u = s1 == s0 ? u0 : u0 + (u1 - u0) * (arc - s0) / (s1 - s0);
    u = std::clamp(u, 0.0f, 1.0f);
    EvalCoef3(c, u, order, out);
    return float(seg) + u;
}

}  // namespace

// ---- creation ---------------------------------------------------------------

xSpline3* AllocSpline3(const xVec3* points, const float* times, uint32_t pointCount, uint32_t capacity,
                       uint16_t flags, uint16_t type) {
    if (pointCount == 0 || !points) return nullptr;
    xSpline3* s = heapArray<xSpline3>(1);
    if (!s) return nullptr;
    s->type = type;
    s->flags = flags;
    // N counts segments, not points: 4 points with a capacity of 10 give N = 3 and allocN = 9. A
    // capacity below the point count is raised to it.
    s->N = pointCount - 1;
    s->allocN = std::max(pointCount, capacity) - 1;
    s->points = heapArray<xVec3>(s->allocN + 1);
    if (!s->points) return nullptr;
    std::memcpy(s->points, points, pointCount * sizeof(xVec3));
    if (times) {
        s->times = heapArray<float>(s->allocN + 1);
        if (!s->times) return nullptr;
        std::memcpy(s->times, times, pointCount * sizeof(float));
    }
    return s;
}

xSpline3* xSpline3_Bezier(const xVec3* points, const float* times, uint32_t pointCount, uint32_t capacity,
                          const xVec3* controlsA, const xVec3* controlsB) {
    xSpline3* s = AllocSpline3(points, times, pointCount, capacity, 0, XSPLINE_BEZIER);
    if (!s) return nullptr;
    s->tangents = heapArray<xVec3>(2 * s->allocN);
    if (!controlsA || !controlsB || !s->tangents) {
        xSpline3_Catmullize(s);
        return s;
    }
    // The two controls of a segment are stored side by side, where CoefSeg3 reads them as 2 *
    // segment and 2 * segment + 1.
    for (uint32_t i = 0; i < s->N; ++i) {
        s->tangents[2 * i] = controlsA[i];
        s->tangents[2 * i + 1] = controlsB[i];
    }
    return s;
}

void xSpline3_Catmullize(xSpline3* spline) { xSpline3_Update(spline); }

// The B-spline is solved before the table is rebuilt, because the lengths are measured on its
// control points.
void xSpline3_Update(xSpline3* spline) {
    if (!spline) return;
    if (spline->type == XSPLINE_BSPLINE) Interpolate_Bspline(spline);
    if (spline->arcTable) xSpline3_ArcInit(spline, spline->arcSteps);
}

// Fills the table with running lengths, `steps` entries to a segment. If no memory is to be had
// the table becomes null, and evaluation by length falls back to the plain parameter.
void xSpline3_ArcInit(xSpline3* spline, uint32_t steps) {
    if (!spline) return;
    if (steps == 0) steps = 1;
    spline->arcSteps = steps;
    const uint64_t need = uint64_t(spline->N) * steps;
    // A table built for fewer steps is too small for this build: take a new one.
    if (!spline->arcTable || spline->arcRoom < need) {
        // Room is taken for the full capacity, so points can be added later without a new table.
        // The limit keeps the byte count, four per entry, below 2^32.
        const uint64_t room = uint64_t(spline->allocN) * steps;
        spline->arcTable = room <= 0x3FFFFFFF ? heapArray<float>(static_cast<uint32_t>(room)) : nullptr;
        spline->arcRoom = spline->arcTable ? static_cast<uint32_t>(room) : 0;
        if (!spline->arcTable) return;
    }
    float total = 0.0f;
    for (uint32_t i = 0; i < spline->N; ++i) {
        xCoef3 scratch{};
        const xCoef3* c = CoefSeg3(spline, i, &scratch);
        // Each entry is measured from the start of its segment, so rounding does not build up from
        // step to step; the last one becomes the base of the next segment.
        for (uint32_t n = 0; n < steps; ++n)
            spline->arcTable[i * steps + n] = total + ArcLength3(c, 0.0f, float(n + 1) / float(steps));
        total = spline->arcTable[i * steps + steps - 1];
    }
}

// ---- evaluation -------------------------------------------------------------

float xSpline3_EvalSeg(const xSpline3* spline, float parameter, uint32_t order, xVec3* out) {
    if (!spline || !out) return 0.0f;
    if (spline->type == XSPLINE_BSPLINE) {
        EvalBspline3(spline, parameter, order, out);
        return 0.0f;
    }
    if (spline->type == XSPLINE_NONE) return 0.0f;
    if (spline->N == 0) {  // a single point: it stands still there
        *out = order == 0 ? spline->points[0] : kZero;
        return 0.0f;
    }
    if (!(parameter > 0.0f)) parameter = 0.0f;
    uint32_t seg;
    float u;
    if (parameter >= float(spline->N)) {
        // The end of the curve belongs to the last segment at u = 1, as there is no segment N.
        seg = spline->N - 1;
        u = 1.0f;
    } else {
        seg = static_cast<uint32_t>(parameter);
        u = parameter - float(seg);
        if (seg >= spline->N) {
            seg = spline->N - 1;
            u = 1.0f;
        }
    }
    evalSegment(spline, seg, u, order, out);
    return 0.0f;
}

float xSpline3_ArcTotal(const xSpline3* spline) {
    // The last test rejects a table that is too small for the present N, which would be read past
    // its end.
    if (!spline || !spline->arcTable || spline->N == 0 || spline->arcSteps == 0 ||
        uint64_t(spline->N) * spline->arcSteps > spline->arcRoom)
        return 0.0f;
    return spline->arcTable[spline->N * spline->arcSteps - 1];
}

float xSpline3_EvalArcApprox(const xSpline3* spline, float arcLength, uint32_t order, xVec3* out) {
    if (!spline || !out) return 0.0f;
    // Only NaN differs from itself; it is treated as the start of the curve.
    if (arcLength != arcLength) arcLength = 0.0f;
    if (!spline->arcTable || spline->N == 0 || spline->arcSteps == 0 ||
        uint64_t(spline->N) * spline->arcSteps > spline->arcRoom) {
        xSpline3_EvalSeg(spline, arcLength, order, out);
        return arcLength;
    }
    return ArcEvalIterate(spline, arcLength, 0, order, out);
}

// `order` selects the derivative, 0 being the position; above 3 the result is zero. For t^3 at t =
// 2 the orders 0 to 3 give 8, 12, 12 and 6.
void EvalCoef3(const xCoef3* coef, float t, uint32_t order, xVec3* out) {
    float v[3];
    for (int k = 0; k < 3; ++k) {
        const float* q = axis(*coef, k).a;
        switch (order) {
        case 0: v[k] = ((q[0] * t + q[1]) * t + q[2]) * t + q[3]; break;
        case 1: v[k] = (3 * q[0] * t + 2 * q[1]) * t + q[2]; break;
        case 2: v[k] = 6 * q[0] * t + 2 * q[1]; break;
        case 3: v[k] = 6 * q[0]; break;
        default: v[k] = 0.0f; break;
        }
    }
    *out = xVec3{v[0], v[1], v[2]};
}

void BasisToCoef3(xCoef3* out, const float basis[4][4], const xVec3* p0, const xVec3* p1, const xVec3* p2,
                  const xVec3* p3) {
    for (int k = 0; k < 3; ++k) {
        xCoef& q = axis(*out, k);
        for (int c = 0; c < 4; ++c)
            q.a[c] = basis[0][c] * axis(*p0, k) + basis[1][c] * axis(*p1, k) + basis[2][c] * axis(*p2, k) +
                     basis[3][c] * axis(*p3, k);
    }
}

// Returns either a pointer into the spline's own coefficients or `scratch`, so the caller must
// keep both alive while using it. Scratch should be zeroed beforehand, as it comes back unfilled
// when data is absent or the type is not handled.
const xCoef3* CoefSeg3(const xSpline3* spline, uint32_t segment, xCoef3* scratch) {
    switch (spline->type) {
    case XSPLINE_COEF:
        return spline->coef ? &spline->coef[segment] : scratch;
    case XSPLINE_HERMITE:
        BasisToCoef3(scratch, sBasisHermite, &spline->points[segment], &tangent(spline, 2 * segment),
                     &tangent(spline, 2 * segment + 1), &spline->points[segment + 1]);
        return scratch;
    case XSPLINE_BEZIER:
        BasisToCoef3(scratch, sBasisBezier, &spline->points[segment], &tangent(spline, 2 * segment),
                     &tangent(spline, 2 * segment + 1), &spline->points[segment + 1]);
        return scratch;
    case XSPLINE_BSPLINE:
        if (bsplineUsable(spline)) {
            bsplineCoef(spline, segment, scratch);
            // Makes u run from 0 to 1 as in the other types, which ArcLength3 callers and the
            // table depend on.
            CoefToUnity3(scratch, spline->knots[segment + 3], spline->knots[segment + 4]);
        }
        return scratch;
    default:
        return scratch;
    }
}

// Integrates the speed by Simpson's rule. The squared speed is a quartic in t, so the six dot
// products are summed once and each sample costs only one polynomial and a root.
float ArcLength3(const xCoef3* coef, float t0, float t1) {
    double aa = 0, ab = 0, bb = 0, ac = 0, bc = 0, cc = 0;
    for (int k = 0; k < 3; ++k) {
        const float* q = axis(*coef, k).a;
        const double a = q[0], b = q[1], c = q[2];
        aa += a * a;
        ab += a * b;
        bb += b * b;
        ac += a * c;
        bc += b * c;
        cc += c * c;
    }
    auto speed = [&](double t) {
        const double s2 = (((9 * aa * t + 12 * ab) * t + (4 * bb + 6 * ac)) * t + 4 * bc) * t + cc;
        // Rounding can push a speed of almost zero slightly negative, which would make the root
        // NaN.
        return s2 > 0 ? std::sqrt(s2) : 0.0;
    };
    // Simpson's rule needs an even number. At a constant speed of 5 from 0 to 1 the weighted sum
    // is 750, and 750 * 0.02 / 3 gives 5.
    constexpr int kIntervals = 50;
    const double h = (double(t1) - double(t0)) / kIntervals;
    double sum = speed(t0) + speed(t1);
    for (int j = 1; j < kIntervals; ++j) sum += (j % 2 ? 4.0 : 2.0) * speed(t0 + j * h);
    return static_cast<float>(sum * h / 3.0);
}
