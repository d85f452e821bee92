/*
 * Tests one triangle at a time for the nearest-floor search and for overlap with a box.
 * xSceneNearestFloorTriangle keeps the best candidate so far in the xNearFloorPoly, so calls for
 * successive triangles narrow the same result, and dist must hold a starting limit before the
 * first one. Mgc_TriBoxTest stands apart from that state and combines out-codes with projections
 * onto separating axes.
 */
#include "engine/scene/xSceneFloor.h"

#include <cmath>

namespace {

float axis(const xVec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Each s is the 2D cross product of an edge with the line to c, its sign telling the side. Equal
// signs mean inside, and accepting both signs makes the winding irrelevant; zero counts, so a
// point on an edge is inside.
bool insideXZ(const xVec3 v[3], const xVec3& c) {
    float s[3];
    for (int i = 0; i < 3; ++i) {
        const xVec3& a = v[i];
        const xVec3& b = v[(i + 1) % 3];
        s[i] = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
    }
    return (s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0);
}

void store(xNearFloorPoly* p, const xVec3 v[3], uint32_t surface, xEnt* object, xModelInstance* model) {
    for (int i = 0; i < 3; ++i) p->vert[i] = v[i];
    p->surface = surface;
    p->object = object;
    p->model = model;
}

void projectTriangle(const xVec3& ax, const xVec3 v[3], float& lo, float& hi) {
    lo = hi = ax.dot(v[0]);
    for (int i = 1; i < 3; ++i) {
        float d = ax.dot(v[i]);
        lo = std::fmin(lo, d);
        hi = std::fmax(hi, d);
    }
}

void projectBox(const xVec3& ax, const xVec3& centre, const xVec3& half, float& lo, float& hi) {
    float c = ax.dot(centre);
    // The box's reach along the axis: for axis (1, 1, 0) and half size (2, 3, 4) it is 2 + 3 + 0 =
    // 5. The axis needs no unit length, since the triangle is projected on the same one.
    float r = std::fabs(ax.x) * half.x + std::fabs(ax.y) * half.y + std::fabs(ax.z) * half.z;
    lo = c - r;
    hi = c + r;
}

}  // namespace

int32_t xSceneNearestFloorTriangle(xNearFloorPoly* p, const xVec3 v[3], const xVec3& unitNormal, uint32_t surface,
                                   xEnt* object, xModelInstance* model) {
    if (unitNormal.y < p->minNormalY) return 0;
    const xVec3& c = p->center;
    if (insideXZ(v, c)) {
        // No squared distance is below 0, so no later edge candidate can replace this triangle.
        p->dist = 0.0f;
        store(p, v, surface, object, model);
        return 1;
    }

    float best = p->dist;
    bool found = false;
    xVec3 point{};
    int32_t vertIndex = -1;
    int32_t edgeIndex = -1;
    for (int i = 0; i < 3; ++i) {
        xVec3 edge = v[(i + 1) % 3] - v[i];
        float len2 = edge.dot(edge);
        if (len2 < 0.000001f) return 0;  // a degenerate edge ends this triangle
        float t = (c - v[i]).dot(edge);
        xVec3 cand;
        int32_t vi = -1;
        int32_t ei = -1;
        // t is still scaled by the squared length: on an edge 4 long len2 is 16, and t = 8 gives 8
        // / 16, the midpoint.
        if (t <= 0.0f) {
            cand = v[i];
            vi = i;
        } else if (t < len2) {
            cand = v[i] + edge * (t / len2);
            ei = i;
        } else {
            // Past the far end nothing is lost: that vertex starts the next edge and is tried
            // there.
            continue;
        }
        xVec3 d = cand - c;
        float d2 = d.dot(d);
        if (d2 < best) {
            best = d2;
            point = cand;
            vertIndex = vi;
            edgeIndex = ei;
            found = true;
        }
    }
    if (!found) return 0;
    // Only the nearest point is checked against the facing, by its horizontal direction alone. A
    // point straight above or below has no such direction and is refused. Each refusal returns
    // before p is written, so the earlier best stands.
    if (p->minFacing > 0.0f) {
        float hx = point.x - c.x;
        float hz = point.z - c.z;
        float len = std::sqrt(hx * hx + hz * hz);
        if (len < 0.000001f) return 0;
        if ((hx * p->facing.x + hz * p->facing.z) / len < p->minFacing) return 0;
    }
    // Stored, yet 0 is returned below: the search has to go on, as another triangle may be nearer.
    p->dist = best;
    p->point = point;
    p->vertIndex = vertIndex;
    p->edgeIndex = edgeIndex;
    store(p, v, surface, object, model);
    return 0;
}

int32_t Mgc_TriBoxTest(const xVec3 v[3], const xBox& box) {
    // Out-codes: a vertex inside means overlap; all beyond one face means none.
    uint32_t common = 0x3F;
    for (int i = 0; i < 3; ++i) {
        uint32_t code = 0;
        // Two bits per axis: a vertex above the box in x and below it in y gets 0x1 | 0x8 = 0x9.
        for (int a = 0; a < 3; ++a) {
            if (axis(v[i], a) > axis(box.upper, a)) code |= 1u << (2 * a);
            if (axis(v[i], a) < axis(box.lower, a)) code |= 2u << (2 * a);
        }
        if (code == 0) return 1;
        common &= code;
    }
    if (common) return 0;

    xVec3 centre = (box.upper + box.lower) * 0.5f;
    xVec3 half = (box.upper - box.lower) * 0.5f;
    xVec3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    const xVec3 boxAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The triangle's normal and the nine cross products of box axes and edges. The box's own axes
    // are already settled by the out-codes. An edge parallel to a box axis gives a zero vector,
    // whose projections are all 0 and so never separate.
    xVec3 axes[10];
    int n = 0;
    axes[n++] = edges[0].cross(edges[1]);
    for (const xVec3& b : boxAxes)
        for (const xVec3& e : edges) axes[n++] = b.cross(e);
    for (int i = 0; i < n; ++i) {
        float tlo, thi, blo, bhi;
        projectTriangle(axes[i], v, tlo, thi);
        projectBox(axes[i], centre, half, blo, bhi);
        if (thi < blo || bhi < tlo) return 0;
    }
    return 1;
}
