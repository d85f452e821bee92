/*
 * Moves and draws a rope lasso: a line from the hand to a knot, and a loop that is a circle or
 * follows a guide mesh's outline. A scene first empties the guide table, then adds meshes tied to
 * a target and an animation state; choosing a state picks the current guide. A timer call sets the
 * starting shape, and each update blends it towards targets or lets hand movement drive it, as the
 * flags say. Drawing measures the hand-to-knot distance that the next update's slack needs, so the
 * two should alternate. The raster, current guide and sound latch are shared by all lassos.
 */
#include "game/fx/zLasso.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/fx/xFXIm.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "sdk/rw/rw.h"

namespace {
RwRaster* sLassoRaster = nullptr;
zLassoGuideList sGuideList[kLassoGuideLists];
uint32_t sNumGuideLists = 0;
zLassoGuide* sCurrentGuide = nullptr;
// Latch for the windup sound: set while the knot is on the negative x side, cleared when the sound
// plays, so each crossing to positive x is heard once.
int32_t negativeHondaX = 1;

xVec3 handNow(zLasso* l) {
    xVec3 h{0, 0, 0};
    if (l->model && l->model->data && l->model->mat)
        iModelTagEval(l->model->data, &l->tag, reinterpret_cast<RwMatrixTag*>(l->model->mat), &h);
    return h;
}

xVec3 removeAlong(const xVec3& v, const xVec3& n) { return v - n * xVec3Dot(&v, &n); }

// A taut rope tightens the loop and slack above 0.75 widens it: slack 0 loses 1.5 units a second,
// slack 1 gains 0.5.
void physicalRadius(zLasso* l, float dt) { l->radius = std::max(0.0f, l->radius - 2.0f * (0.75f - l->slack) * dt); }
// Index 4 is the sample from five updates ago, so a fifth of the difference is the hand's average
// movement per update.
void physicalCenter(zLasso* l, const xVec3& h) { l->center += (h - l->hand_hist[l->hist_index[4]]) * 0.2f; }
// Tilts the normal towards a right angle with the hand's last move, further for a longer move. The
// result is not unit length; callers normalise it.
void physicalNormal(zLasso* l) {
    const xVec3 m = l->hand_hist[l->hist_index[0]] - l->hand_hist[l->hist_index[1]];
    const float len = xVec3Length(&m);
    if (len > 0.0f) l->normal += m * (-1.1f * xVec3Dot(&l->normal, &m) / len);
}
void normalise(xVec3& n) {
    if (xVec3Length2(&n) > 0.0f) xVec3Normalize(&n, &n);
}
// The knot trails the hand: the weighted recent positions minus the present one point back along
// the movement. That is flattened into the loop's plane and set to the radius. The weights add up
// to 1, so a still hand gives zero and puts the knot at the centre.
void physicalHonda(zLasso* l, const xVec3& h) {
    const xVec3& H0 = l->hand_hist[l->hist_index[0]];
    const xVec3& H1 = l->hand_hist[l->hist_index[1]];
    const xVec3& H2 = l->hand_hist[l->hist_index[2]];
    xVec3 k = -h + H0 * (4.0f / 7.0f) + H1 * (2.0f / 7.0f) + H2 * (1.0f / 7.0f);
    k = removeAlong(k, l->normal);
    normalise(k);
    k *= l->radius;
    if (negativeHondaX && k.x > 0.0f) {
        xSndPlay3D(xStrHash("sound_rope_windup"), 0.77f, 0.0f, 0, 0x10000, &l->player_pos, 100.0f, sound_category(0),
                   0.0f);
        negativeHondaX = 0;
    }
    if (k.x < 0.0f) negativeHondaX = 1;
    l->honda = k + l->center;
}
// Puts the knot where the circle is nearest the hand. A hand almost on the axis through the centre
// gives no direction, so a vector at right angles to the normal stands in.
void plainHonda(zLasso* l, const xVec3& h) {
    xVec3 k = removeAlong(h - l->center, l->normal);
    if (xVec3Length2(&k) < 0.00001f) k = {l->normal.y, -l->normal.x, 0.0f};
    normalise(k);
    l->honda = k * l->radius + l->center;
}
// Slack grows as the hand nears the knot and drains by 0.6 a second: 0.1 closer in 0.1 seconds
// adds 0.2 - 0.06 = 0.14.
void physicalSlack(zLasso* l, float dt) {
    l->slack = std::clamp(l->slack + 2.0f * (l->hand_dist_prev - l->hand_dist) - 0.6f * dt, 0.0f, 1.0f);
}

bool guided(const zLasso* l) {
    return (l->flags & ZLASSO_MOVE_ENDED) ? (l->flags & ZLASSO_GUIDE_AFTER) != 0 : (l->flags & ZLASSO_GUIDE_TIMED) != 0;
}

// Animations whose root pose is already baked into their guide's geometry
// (kept here rather than marked in the animation data, which other readers
// share).
const void* sBaked[kLassoGuideLists * 3];
uint32_t sBakedCount = 0;

// Turns the first direction onto the second: about their cross product by
// the arcsine of its length.
void vec2vecMat(xMat3x3* m, const xVec3& from, const xVec3& to) {
    xVec3 axis;
    xVec3Cross(&axis, &from, &to);
    const float len = xVec3Length(&axis);
    // Parallel directions give no axis, so nothing is turned. Both inputs must be unit length,
    // since only then is the cross product's length the sine of the angle.
    if (len < 0.00001f) {
        *m = {};
        m->right = {1, 0, 0};
        m->up = {0, 1, 0};
        m->at = {0, 0, 1};
        return;
    }
    axis /= len;
    xMat3x3Rot(m, &axis, std::asin(std::min(len, 1.0f)));
}

// The guide's loop points in world space (its first morph target placed by
// its model's matrix); how many.
uint32_t guidePoints(const zLassoGuide* g, xVec3* out, uint32_t max) {
    if (!g || !g->poly || !g->poly->data || !g->poly->mat || !g->vertMap) return 0;
    RpGeometry* geom = RpAtomicGetGeometry(g->poly->data);
    if (!geom || geom->morphTargets.empty()) return 0;
    const RwV3d* v = geom->morphTargets[0].verts;
    uint32_t n = 0;
    for (uint32_t i = 0; i < g->vertCount && n < max; ++i) {
        const uint16_t k = g->vertMap[i];
        if (k >= geom->numVertices) continue;
        const xVec3 p{v[k].x, v[k].y, v[k].z};
        xMat4x3Toworld(&out[n++], g->poly->mat, &p);
    }
    return n;
}
}  // namespace

void zLasso_Init(zLasso* lasso, xModelInstance* model, float x, float y, float z)
{
    if (!lasso) return;
    // Looked up at every scene's init: the texture lives in the scene's packages.
    RwTexture* tex = static_cast<RwTexture*>(xSTFindAsset(xStrHash("rope"), nullptr));
    sLassoRaster = tex ? RwTextureGetRaster(tex) : nullptr;
    lasso->tag = {};
    if (model && model->data) iModelTagSetup(&lasso->tag, model->data, x, y, z);
    lasso->model = model;
}

RwRaster* zLasso_Raster() { return sLassoRaster; }

// Must run before a scene's guides are added. The old lists point at the earlier scene's objects,
// and baking is remembered by animation address, which a new scene may use again.
void zLasso_scenePrepare() {
    sNumGuideLists = 0;
    sCurrentGuide = nullptr;
    sBakedCount = 0;
}

// Writes the vertices in order around the mesh's outline. Triangles (0,1,2) and (1,3,2) give 0, 1,
// 3, 2, ending because the next would be 0 again.
uint32_t zLasso_InitVertMap(const RpGeometry* geom, uint16_t* out, uint32_t max) {
    if (!geom || geom->triangles.empty() || !out || max == 0) return 0;
    const uint32_t nv = uint32_t(geom->numVertices);
    // Walk the band: from a vertex to the next vertex shared by the next
    // triangle, never more steps than there are vertices (an open band has
    // no way back to the first).
    uint32_t n = 0;
    const uint16_t first = geom->triangles[0].vertIndex[0];
    uint16_t cur = first, prev = 0xFFFF;
    const uint32_t limit = std::min(nv, max);
    while (n < limit) {
        out[n++] = cur;
        uint16_t next = 0xFFFF;
        for (const RpTriangle& tri : geom->triangles) {
            bool has = false;
            for (uint16_t k : tri.vertIndex) has = has || k == cur;
            if (!has) continue;
            for (uint16_t k : tri.vertIndex)
                if (k != cur && k != prev && k < nv) {
                    // A step along the band's edge: a vertex two triangles share with cur.
                    int shared = 0;
                    // Counts the triangles holding both cur and k. One means an outline edge; an
                    // inner edge, such as 1-2 in the example above, counts 2 and is passed over.
                    for (const RpTriangle& o : geom->triangles) {
                        bool a = false, b = false;
                        for (uint16_t q : o.vertIndex) a = a || q == cur, b = b || q == k;
                        shared += a && b;
                    }
                    if (shared == 1 && next == 0xFFFF) next = k;
                }
        }
        if (next == 0xFFFF || next == first) break;
        prev = cur;
        cur = next;
    }
    return n;
}

// Applies the root bone's pose at time 0 to the vertices in place. The animation is noted, because
// a second pass would apply the transform twice.
void bakeMorphAnim(RpGeometry* geom, xAnimFile* anim) {
    if (!geom || !anim || !anim->rawData || !anim->rawData[0] || anim->boneCount == 0) return;
    for (uint32_t i = 0; i < sBakedCount; ++i)
        if (sBaked[i] == anim) return;
    if (sBakedCount >= sizeof(sBaked) / sizeof(sBaked[0])) return;
    sBaked[sBakedCount++] = anim;
    xVec3 tran[64];
    xQuat quat[64];
    // The evaluation writes to these local arrays, which have room for 64 bones.
    if (anim->boneCount > 64) return;
    xAnimFileEval(anim, 0.0f, nullptr, 0, tran, quat, nullptr);
    RwMatrix root;
    iModelQuatToMat(&quat[0], &tran[0], &root);
    for (RpMorphTarget& mt : geom->morphTargets)
        if (mt.verts) RwV3dTransformPoints(mt.verts, mt.verts, geom->numVertices, &root);
}

// Finds or makes the target's list, which holds up to three guides. A state already listed is
// ignored, so a repeated call neither allocates another map nor uses up a place.
void zLasso_AddGuide(xEnt* ent, xAnimState* state, xModelInstance* guide) {
    if (!ent || !guide || !guide->data) return;
    zLassoGuideList* list = nullptr;
    for (uint32_t i = 0; i < sNumGuideLists; ++i)
        if (sGuideList[i].target == ent) list = &sGuideList[i];
    if (!list) {
        if (sNumGuideLists >= kLassoGuideLists) return;  // a full table keeps its lists
        list = &sGuideList[sNumGuideLists++];
        *list = {};
        list->target = ent;
    }
    for (uint32_t i = 0; i < list->numGuides; ++i)
        if (list->guide[i].lassoAnim == state) return;
    if (list->numGuides >= 3) return;
    zLassoGuide& g = list->guide[list->numGuides];
    RpGeometry* geom = RpAtomicGetGeometry(guide->data);
    const uint32_t nv = geom ? uint32_t(geom->numVertices) : 0;
    g.poly = guide;
    g.lassoAnim = state;
    // The walk writes at most one entry per vertex. Without a map the guide yields no points, and
    // the plain circle is drawn.
    g.vertMap = nv ? static_cast<uint16_t*>(xMemAlloc(gActiveHeap, nv * sizeof(uint16_t), 0)) : nullptr;
    g.vertCount = g.vertMap ? zLasso_InitVertMap(geom, g.vertMap, nv) : 0;
    if (guide->anim && guide->anim->single && guide->anim->single->state)
        bakeMorphAnim(geom, guide->anim->single->state->data);
    ++list->numGuides;
}

// If target and state have no match, the first guide of the first list is used, whichever target
// it belongs to. Null arguments leave no current guide.
void zLasso_SetGuide(xEnt* ent, xAnimState* state) {
    sCurrentGuide = nullptr;
    if (!ent || !state) return;
    for (uint32_t i = 0; i < sNumGuideLists; ++i) {
        if (sGuideList[i].target != ent) continue;
        for (uint32_t k = 0; k < sGuideList[i].numGuides; ++k)
            if (sGuideList[i].guide[k].lassoAnim == state) {
                sCurrentGuide = &sGuideList[i].guide[k];
                return;
            }
    }
    // The fallback guide exists only when some list holds one.
    if (sNumGuideLists > 0 && sGuideList[0].numGuides > 0) sCurrentGuide = &sGuideList[0].guide[0];
}

zLassoGuide* zLasso_CurrentGuide() { return sCurrentGuide; }

// Starts a loop of zero size at the hand. center, honda and the history are relative to the
// player, but center0 and center1 are in world space. Filling the history with the present
// position keeps the first updates from seeing a jump.
void zLasso_InitTimer(zLasso* l, float seconds) {
    if (!l) return;
    l->secs_total = l->secs_left = seconds;
    l->radius0 = l->radius1 = l->radius = 0.0f;
    l->slack0 = l->slack1 = l->slack = 0.0f;
    const xVec3 world = handNow(l);
    l->player_pos = l->model && l->model->mat ? l->model->mat->pos : xVec3{0, 0, 0};
    const xVec3 h = world - l->player_pos;
    l->center = l->honda = h;
    l->center0 = l->center1 = world;
    l->hand_dist = l->hand_dist_prev = 0.0f;
    l->normal0 = l->normal1 = l->normal = {0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        l->hand_hist[i] = h;
        l->hist_index[i] = uint8_t(i);
    }
}

// Starts a new timed move from the present shape. Radius, slack and normal also become their own
// targets and so hold until others are set; center1 keeps its earlier target.
void zLasso_ResetTimer(zLasso* l, float seconds) {
    if (!l) return;
    l->secs_total = l->secs_left = seconds;
    l->radius0 = l->radius1 = l->radius;
    l->slack0 = l->slack1 = l->slack;
    l->normal0 = l->normal1 = l->normal;
    l->center0 = l->center + l->player_pos;
}

// Makes the guide's shape the target of the blend. Call it after the timer functions, which
// overwrite these targets.
void zLasso_InterpToGuide(zLasso* l) {
    xVec3 pts[64];
    const uint32_t n = guidePoints(sCurrentGuide, pts, 64);
    if (!l || n < 2) return;
    xVec3 avg{0, 0, 0};
    for (uint32_t i = 0; i < n; ++i) avg += pts[i];
    avg /= float(n);
    l->center1 = avg;
    xVec3 a = pts[0] - avg, b = pts[1] - avg;
    l->radius1 = xVec3Length(&a);
    xVec3 c;
    xVec3Cross(&c, &a, &b);
    normalise(c);
    // The outline may run either way round, which flips the cross product, so the normal is made
    // to point up.
    if (c.y < 0.0f) c = -c;
    l->normal1 = c;
}

void zLasso_Update(zLasso* l, xEnt*, float dt) {
    if (!l) return;
    const xVec3 world = handNow(l);
    l->player_pos = l->model && l->model->mat ? l->model->mat->pos : xVec3{0, 0, 0};
    const xVec3 h = world - l->player_pos;
    if (!(l->flags & ZLASSO_MOVE_ENDED)) {
        l->secs_left -= dt;
        // The update that runs out of time still takes the timed path with t = 1, so blended
        // values land on their targets.
        if (l->secs_left < 0.0f) {
            l->secs_left = 0.0f;
            l->flags |= ZLASSO_MOVE_ENDED;
        }
        // With 2 seconds in total and 0.5 left, t is 0.75. A total of zero goes straight to the
        // end.
        const float t = l->secs_total > 0.0f ? 1.0f - l->secs_left / l->secs_total : 1.0f;
        if (!(l->flags & ZLASSO_GUIDE_TIMED)) {
            if (l->flags & ZLASSO_TIMED_RADIUS) physicalRadius(l, dt);
            else l->radius = l->radius0 * (1 - t) + l->radius1 * t;
            // The blend is done in world space, so the player's position is taken off afterwards.
            if (l->flags & ZLASSO_TIMED_CENTER) physicalCenter(l, h);
            else l->center = l->center0 * (1 - t) + l->center1 * t - l->player_pos;
            if (l->flags & ZLASSO_TIMED_NORMAL) physicalNormal(l);
            else l->normal = l->normal0 * (1 - t) + l->normal1 * t;
            normalise(l->normal);
            if (l->flags & ZLASSO_TIMED_HONDA) physicalHonda(l, h);
            else plainHonda(l, h);
        }
        if (l->flags & ZLASSO_TIMED_SLACK) physicalSlack(l, dt);
        else l->slack = l->slack0 * (1 - t) + l->slack1 * t;
    } else {
        // Radius, centre and normal now stay as they are unless a flag hands them to the physics;
        // the knot still follows the hand.
        if (!(l->flags & ZLASSO_GUIDE_AFTER)) {
            if (l->flags & ZLASSO_AFTER_RADIUS) physicalRadius(l, dt);
            if (l->flags & ZLASSO_AFTER_CENTER) physicalCenter(l, h);
            if (l->flags & ZLASSO_AFTER_NORMAL) {
                physicalNormal(l);
                normalise(l->normal);
            }
            if (l->flags & ZLASSO_AFTER_HONDA) physicalHonda(l, h);
            else plainHonda(l, h);
        }
        if (l->flags & ZLASSO_AFTER_SLACK) physicalSlack(l, dt);
    }
    // The slot to be written next frame is index 4.
    const uint8_t slot = l->hist_index[4];
    // Stored last, because the physics above compares h with older samples. After slot 4 is
    // written the indices read 4, 0, 1, 2, 3, newest to oldest, and slot 3 is overwritten next.
    l->hand_hist[slot] = h;
    for (int k = 0; k < 5; ++k) l->hist_index[k] = uint8_t((slot + k) % 5);
}

void zLasso_Render(zLasso* l) {
    if (!l) return;
    xVec3 loop[64];
    uint32_t nloop = 0;
    float loopLen = 6.2831855f * l->radius;
    const bool g = guided(l);
    const xVec3 H0w = l->hand_hist[l->hist_index[0]] + l->player_pos;
    // On a guide the knot is the outline's nearest point to the hand, found by projecting onto
    // each segment and clamping to its ends. Fewer than two points means the circle is drawn.
    if (g && (nloop = guidePoints(sCurrentGuide, loop, 64)) >= 2) {
        float best = 1e30f;
        loopLen = 0.0f;
        for (uint32_t i = 0; i < nloop; ++i) {
            const xVec3& a = loop[i];
            const xVec3& b = loop[(i + 1) % nloop];
            xVec3 ab = b - a;
            const float L2 = xVec3Length2(&ab);
            loopLen += std::sqrt(L2);
            const xVec3 ah = H0w - a;
            const float t = L2 > 0 ? std::clamp(xVec3Dot(&ah, &ab) / L2, 0.0f, 1.0f) : 0.0f;
            const xVec3 p = a + ab * t;
            const float d = xVec3Dist2(&p, &H0w);
            if (d < best) {
                best = d;
                l->honda = p - l->player_pos;
            }
        }
    } else {
        nloop = 0;
    }
    // physicalSlack compares these two; a second draw with no update between would hide the
    // change.
    l->hand_dist_prev = l->hand_dist;
    const xVec3 knot = l->honda + l->player_pos;
    xVec3 d = H0w - knot;
    l->hand_dist = xVec3Length(&d);
    if (l->hand_dist > 0.0f) d /= l->hand_dist;
    else d = {0, 1, 0};

    RwIm3DVertex* v = xFXImVerts();
    int used = 0;
    constexpr float kR = 0.025f;
    float u = loopLen;
    // Adds up to six vertices, the edges of a small triangle around c, and stops in whole pairs
    // when the buffer is full.
    auto ring = [&](const xVec3& c, const xVec3& side, const xVec3& up) {
        for (int k = 0; k < 3 && used + 2 <= kFXImMax; ++k) {
            const float a0 = 2.0943951f * k, a1 = 2.0943951f * (k + 1);
            const xVec3 p0 = c + (side * std::cos(a0) + up * std::sin(a0)) * kR;
            const xVec3 p1 = c + (side * std::cos(a1) + up * std::sin(a1)) * kR;
            xFXImSet(v[used++], p0, 255, 255, 255, 255, u, k / 3.0f);
            xFXImSet(v[used++], p1, 255, 255, 255, 255, u, (k + 1) / 3.0f);
        }
        while (u > 1.0f) u -= 1.0f;
    };
    // This is d crossed with (1, 1, 1), which is at right angles to d.
    xVec3 side{d.y - d.z, d.z - d.x, d.x - d.y};
    normalise(side);
    xVec3 up;
    xVec3Cross(&up, &side, &d);
    const float D = l->hand_dist;
    // Rings are 0.2 apart up to a length of 8.6; a longer rope is split into about 43 steps, which
    // limits the vertices used.
    const float step = std::max(D / 43.0f, 0.2f);
    for (float s = 0.0f;; s += step) {
        const bool last = s >= D;
        if (last) s = D;
        // Zero at both ends and a quarter of the slack in the middle. The offset also turns around
        // the line as s grows, so a loose rope coils.
        const float sag = D > 0.0f ? l->slack * s * (D - s) / (D * D) : 0.0f;
        const xVec3 off = (side * std::sin(0.75f * 3.1415927f * s) + up * std::cos(0.75f * 3.1415927f * s)) * sag;
        ring(knot + d * s + off, side, up);
        u += step;
        if (last) break;
    }
    // The loop from the knot around, in its plane or along the guide.
    const xVec3 centre = l->center + l->player_pos;
    if (nloop >= 2) {
        // Each ring is the previous one turned from the last segment's
        // direction onto the next's.
        xVec3 prev = loop[1 % nloop] - loop[0];
        normalise(prev);
        xVec3 sd{prev.y - prev.z, prev.z - prev.x, prev.x - prev.y};
        normalise(sd);
        xVec3 upd;
        xVec3Cross(&upd, &sd, &prev);
        // Runs one past the last point, back to the first, to close the loop.
        for (uint32_t i = 0; i <= nloop; ++i) {
            const xVec3& a = loop[i % nloop];
            xVec3 dir = loop[(i + 1) % nloop] - a;
            normalise(dir);
            xMat3x3 turn;
            vec2vecMat(&turn, prev, dir);
            xVec3 t;
            xMat3x3RMulVec(&t, &turn, &sd);
            sd = t;
            xMat3x3RMulVec(&t, &turn, &upd);
            upd = t;
            prev = dir;
            ring(a, sd, upd);
        }
    } else {
        // Turns the spoke from centre to knot about the normal in 15 steps of 24 degrees, so the
        // last ring lands back on the knot.
        xVec3 r = knot - centre;
        for (int i = 0; i <= 15; ++i) {
            xMat3x3 m;
            xMat3x3Rot(&m, &l->normal, 6.2831855f * i / 15.0f);
            xVec3 p;
            xMat3x3RMulVec(&p, &m, &r);
            xVec3 tangent;
            xVec3Cross(&tangent, &l->normal, &p);
            normalise(tangent);
            xVec3 upd;
            xVec3Cross(&upd, &l->normal, &tangent);
            ring(centre + p, l->normal, upd);
        }
    }
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, sLassoRaster);
    xFXImFlush(v, used, rwPRIMTYPETRISTRIP);
}
