/*
 * Links move points into a graph, picks a mover's next point by weighted chance and builds curves
 * through control points. xMovePointInit allocates the successor array, and xMovePointSetup fills
 * it from the asset's ids and sets each successor's prev. xMovePointSplineSetup reads prev and the
 * neighbours' successors, so it has to come after the set-up of the points around it. Position and
 * weights are read from the asset in place, so the asset must outlive the point.
 */
#include "engine/objects/xMovePoint.h"

#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xObjAsset.h"
#include "engine/scene/xScene.h"
#include "engine/spline/xSpline.h"
#include "sdk/os/os.h"

#include <cmath>

namespace {
constexpr uint32_t kCurveArcSamples = 20;
}

int32_t xMovePointAssetLayout(uint8_t* data, uint32_t size) {
    // These widths add up to 12 + 2 + 4 + 2 + 12 = 32 bytes, the header without its base; a field
    // changed in xMovePointAsset must be changed here too.
    static const xSwapField fixed[] = {{4, 3}, {2, 1}, {1, 4}, {2, 1}, {4, 3}};
    if (!xSwapRecord(data + sizeof(xBaseAsset), size - sizeof(xBaseAsset), fixed, 5)) return -1;
    xMovePointAsset* a = reinterpret_cast<xMovePointAsset*>(data);
    // Successor ids that fit after the 40-byte header: 52 bytes hold (52 - 40) / 4 = 3.
    const uint32_t fit = (size - sizeof(xMovePointAsset)) / 4;
    if (a->numPoints > fit) {
        OSReport("move point 0x%08X: %u successors run past its %u bytes, %u kept\n", a->base.id, a->numPoints, size,
                 fit);
        a->numPoints = static_cast<uint16_t>(fit);
        a->base.linkCount = 0;  // whatever followed the list is not links
    }
    const xSwapField ids[] = {{4, a->numPoints}};
    xSwapRecord(data + sizeof(xMovePointAsset), size - sizeof(xMovePointAsset), ids, 1);
    return static_cast<int32_t>(sizeof(xMovePointAsset) + 4u * a->numPoints);
}

void xMovePointInit(xMovePoint* m, xMovePointAsset* asset) {
    xBaseInit(&m->base, &asset->base);
    m->asset = asset;
    m->pos = &asset->pos;
    m->on = asset->on;
    m->delay = asset->delay;
    m->spline = nullptr;
    m->prev = nullptr;
    m->weightSum = 0;
    m->nodeCount = 0;
    m->nodes = asset->numPoints
                   ? static_cast<xMovePoint**>(xMemAlloc(gActiveHeap, asset->numPoints * sizeof(xMovePoint*), 0))
                   : nullptr;
}

void xMovePointSetup(xMovePoint* m, xScene* sc) {
    m->weightSum = 0;
    m->nodeCount = 0;
    if (!m->nodes) return;
    const uint32_t* ids = xMovePointAssetIds(m->asset);
    // Cleared first so that slots left over by dropped successors stay null, as the spline code
    // tests nodes[0] for null.
    for (uint32_t i = 0; i < m->asset->numPoints; ++i) m->nodes[i] = nullptr;
    for (uint32_t i = 0; i < m->asset->numPoints; ++i) {
        // Level data may name something else or nothing; such a successor is
        // dropped, so that no walk ever meets it.
        xBase* b = sc ? xSceneResolvID(sc, ids[i]) : nullptr;
        xMovePoint* n = (b && b->baseType == kMovePointBaseType) ? reinterpret_cast<xMovePoint*>(b) : nullptr;
        if (b && !n)
            OSReport("move point 0x%08X: successor 0x%08X is not a move point, left out\n", m->base.id, ids[i]);
        if (!n) continue;
        // Found successors are packed to the front: if the second of three ids is dropped, the
        // third moves to slot 1 and nodeCount is 2. An id listed twice takes two slots and counts
        // its weight twice.
        m->nodes[m->nodeCount++] = n;
        // Includes points that are switched off, since on can change later without a new set-up.
        m->weightSum += n->asset->wt;
        n->prev = m;
    }
}

void xMovePointReset(xMovePoint* m) {
    xBaseReset(&m->base, &m->asset->base);
    // The successors, weight sum and spline are kept; only the state taken from the asset is
    // restored.
    m->on = m->asset->on;
    m->delay = m->asset->delay;
}

void xMovePointSave(xMovePoint* m, xSerial* s) { xBaseSave(&m->base, s); }

void xMovePointLoad(xMovePoint* m, xSerial* s) { xBaseLoad(&m->base, s); }

xVec3* xMovePointGetPos(const xMovePoint* m) { return m->pos; }

float xMovePointGetDelay(const xMovePoint* m) { return m->delay; }

void xMovePointSplineSetup(xMovePoint* m) {
    // Only control points carry a curve, and one already built is kept.
    if (m->asset->bezIndex != 1 || m->spline) return;
    const xMovePoint* p = m->prev;
    // Only the first successor shapes the curve, whatever the others are.
    const xMovePoint* n = m->nodes ? m->nodes[0] : nullptr;
    // A control point needs the points on both sides of it.
    if (!p || !n) return;
    xVec3 points[2], ca, cb;
    points[0] = *p->pos;
    if (n->asset->bezIndex != 0) {
        // Two control points in a row: the curve ends at the second one's successor.
        const xMovePoint* end = n->nodes ? n->nodes[0] : nullptr;
        if (!end) return;
        ca = *m->pos;
        cb = *n->pos;
        points[1] = *end->pos;
    } else {
        // The quadratic curve with this point as its control, raised to a cubic.
        ca = *p->pos * (1.0f / 3.0f) + *m->pos * (2.0f / 3.0f);
        cb = *n->pos * (1.0f / 3.0f) + *m->pos * (2.0f / 3.0f);
        points[1] = *n->pos;
    }
    m->spline = xSpline3_Bezier(points, nullptr, 2, 0, &ca, &cb);
    if (m->spline) xSpline3_ArcInit(m->spline, kCurveArcSamples);
}

void xMovePointSplineDestroy(xMovePoint* m) {
    // Clearing the pointer lets xMovePointSplineSetup build the curve again.
    if (m) m->spline = nullptr;
}

float xMovePointGetNext(const xMovePoint* m, const xMovePoint* prev, xMovePoint** next, xVec3* hdng) {
    *next = nullptr;
    if (!m->nodes || m->nodeCount == 0) return 0.0f;
    xMovePoint* last = nullptr;
    xMovePoint* chosen = nullptr;
    if (m->weightSum == 0) {
        // No weights to go by: every live successor but the previous point
        // has the same chance.
        uint32_t live = 0;
        for (uint32_t i = 0; i < m->nodeCount; ++i) {
            xMovePoint* n = m->nodes[i];
            if (!n->on) continue;
            last = n;
            // Adds 1 for a point other than prev, so live counts the candidates while last may
            // still be prev.
            live += n != prev;
        }
        if (live) {
            uint32_t r = xrand() % live;
            for (uint32_t i = 0; i < m->nodeCount && !chosen; ++i) {
                xMovePoint* n = m->nodes[i];
                if (!n->on || n == prev) continue;
                // Counts down over the candidates alone: r = 1 skips the first and takes the
                // second.
                if (r-- == 0) chosen = n;
            }
        }
    } else {
        // Signed and wide, because the subtractions below take it under zero.
        int64_t r = int64_t(xrand() % m->weightSum);
        for (uint32_t i = 0; i < m->nodeCount && !chosen; ++i) {
            xMovePoint* n = m->nodes[i];
            // Weights come off before the on and prev tests, to match weightSum. A draw that lands
            // on a skipped point moves to a later one: weights 2, 3, 5 with the second switched
            // off and r = 3 go 1, -2, -7, and the third is chosen.
            r -= n->asset->wt;
            if (!n->on) continue;
            last = n;
            if (n == prev) continue;
            if (r < 0) chosen = n;
        }
    }
    // If prev is the only point switched on, the mover turns back to it. With none on, last is
    // null and so is the result.
    if (!chosen) chosen = last;
    *next = chosen;
    if (!chosen) return 0.0f;
    return hdng ? xVec3Hdng(hdng, m->pos, chosen->pos) : 0.0f;
}

float xVec3Hdng(xVec3* hdng, const xVec3* from, const xVec3* to) {
    xVec3 d = *to - *from;
    const float len2 = d.length2();
    // A squared length this close to 1 counts as already unit length, which saves the square root.
    if (std::fabs(len2 - 1.0f) <= 0.00001f) {
        *hdng = d;
        return 1.0f;
    }
    // Points that practically coincide have no direction; a fixed upward heading avoids dividing
    // by a length near zero.
    if (std::fabs(len2) <= 0.00001f) {
        *hdng = xVec3{0.0f, 1.0f, 0.0f};
        return 0.0f;
    }
    const float len = xsqrt(len2);
    *hdng = d * (1.0f / len);
    return len;
}
