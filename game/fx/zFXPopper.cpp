/*
 * Grows or fades entities while bubbles leave their surface, and trails bubbles behind certain
 * platform models. A pop takes a slot from a fixed table, builds a table of triangle areas and
 * then, update by update, changes scale or alpha and spawns bubbles at random surface points. When
 * its time is up the entity is put in its end state, and the slot goes idle but keeps its area
 * table for reuse. Trails are separate: the scene's objects are scanned once into an array that
 * each update walks. Both carry fractions of a bubble from one update to the next.
 */
#include "game/fx/zFXPopper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/collision/xBound.h"
#include "engine/entity/xEnt.h"
#include "engine/game_services.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/fx/zFX.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rw.h"

popper_data poppers[kPoppers];

namespace {

void clear(popper_data& p) {
    std::memset(&p, 0, sizeof(p));
}

RpGeometry* geomOf(RpAtomic* a) { return a ? RpAtomicGetGeometry(a) : nullptr; }

// Later models in the chain must be within 0.1 of the first one's scale on each axis: a pop-in
// saves only the first scale and writes it back to the whole chain.
bool validate_popper(xEnt& ent) {
    xModelInstance* m = ent.model;
    if (!m || !m->data || !geomOf(m->data) || geomOf(m->data)->morphTargets.empty()) return false;
    for (xModelInstance* n = m->next; n; n = n->next)
        if (std::fabs(n->scale.x - m->scale.x) > 0.1f || std::fabs(n->scale.y - m->scale.y) > 0.1f ||
            std::fabs(n->scale.z - m->scale.z) > 0.1f)
            return false;
    return true;
}

uint32_t chainFaces(xEnt& ent) {
    uint32_t n = 0;
    for (xModelInstance* m = ent.model; m; m = m->next)
        if (RpGeometry* g = geomOf(m->data)) n += uint32_t(g->numTriangles);
    return n;
}

float triArea(const RwV3d& a, const RwV3d& b, const RwV3d& c) {
    const xVec3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
    xVec3 x;
    xVec3Cross(&x, &e1, &e2);
    return 0.5f * xVec3Length(&x);
}

// Builds the table random_surface_point searches: weight[i] is the sum of the unscaled areas up to
// and including triangle i. Areas 1, 3 and 2 give 1, 4, 6. On false the slot may be half filled,
// so the caller wipes it.
bool setup_popper_emitter(popper_data& p, xEnt& ent) {
    const uint32_t faces = chainFaces(ent);
    if (faces == 0 || faces > kPopperMaxFaces) return false;
    p.ent = &ent;
    p.faces = faces;
    p.atomics_size = 0;
    p.area = 0.0f;
    uint32_t t = 0;
    for (xModelInstance* m = ent.model; m && p.atomics_size < 4; m = m->next) {
        RpGeometry* g = geomOf(m->data);
        if (!g || g->morphTargets.empty() || !g->morphTargets[0].verts) continue;
        p.atomics[p.atomics_size++] = m->data;
        const RwV3d* v = g->morphTargets[0].verts;
        for (const RpTriangle& tri : g->triangles) {
            const auto at = [&](int k) { return v[tri.vertIndex[k] < g->numVertices ? tri.vertIndex[k] : 0]; };
            p.area += triArea(at(0), at(1), at(2));
            if (t < kPopperMaxFaces) p.weight[t++] = p.area;
        }
    }
    p.faces = t;
    return t > 0;
}

// Prefers a slot already set up for this entity with the same face count, running or not, because
// its area table still fits. Next comes a slot without an entity, then the last idle one, whose
// table is lost. Null when all are busy.
popper_data* grab_popper(xEnt& ent) {
    for (popper_data& p : poppers)
        if (p.ent == &ent && p.faces == chainFaces(ent)) return &p;
    popper_data* pick = nullptr;
    for (popper_data& p : poppers)
        if (p.state == 0 && !p.ent) {
            pick = &p;
            break;
        }
    if (!pick)
        for (int i = kPoppers - 1; i >= 0; --i)
            if (poppers[i].state == 0) {
                pick = &poppers[i];
                break;
            }
    if (!pick) return nullptr;
    clear(*pick);
    if (!setup_popper_emitter(*pick, ent)) {
        clear(*pick);
        return nullptr;
    }
    return pick;
}

void setChainScale(xEnt& ent, const xVec3& s) {
    for (xModelInstance* m = ent.model; m; m = m->next) m->scale = s;
}

// Only the first model gets the alpha. The low two pipeFlags bits are replaced and the rest kept;
// destroy_popper puts the saved two back.
void set_popper_alpha(popper_data& p, float a) {
    xEntShow(p.ent);
    xModelInstance* m = p.ent->model;
    m->alpha = a;
    m->pipeFlags = (m->pipeFlags & ~3u) | 2u;
}

// A random point on the model's surface by area, and its normal.
void random_surface_point(popper_data& p, xVec3& pos, xVec3& nrm) {
    // Takes the first triangle whose running sum reaches x, so larger ones come up more often:
    // with sums 1, 4, 6 a draw of 2.5 gives index 1. The clamp covers a draw above the last sum.
    const float x = xurand() * p.area;
    const uint32_t tri = uint32_t(std::lower_bound(p.weight, p.weight + p.faces, x) - p.weight);
    uint32_t idx = std::min(tri, p.faces - 1);
    RpAtomic* atomic = nullptr;
    xModelInstance* model = p.ent->model;
    // Turns the table index into one within a single atomic: if the first has 10 triangles, 12
    // becomes 2 in the second.
    for (uint32_t i = 0; i < p.atomics_size; ++i) {
        RpGeometry* g = geomOf(p.atomics[i]);
        if (idx < uint32_t(g->numTriangles)) {
            atomic = p.atomics[i];
            break;
        }
        idx -= uint32_t(g->numTriangles);
    }
    for (xModelInstance* m = p.ent->model; m; m = m->next)
        if (m->data == atomic) model = m;
    RpGeometry* g = geomOf(atomic);
    if (!g || !model || !model->mat) {
        pos = model && model->mat ? model->mat->pos : xVec3{0, 0, 0};
        nrm = {0, 1, 0};
        return;
    }
    const RpTriangle& t = g->triangles[idx];
    const RpMorphTarget& mt = g->morphTargets[0];
    xVec3 c[3], n[3];
    for (int k = 0; k < 3; ++k) {
        const uint32_t vi = t.vertIndex[k] < g->numVertices ? t.vertIndex[k] : 0;
        const xVec3 lp{mt.verts[vi].x, mt.verts[vi].y, mt.verts[vi].z};
        const xVec3 ln = mt.normals ? xVec3{mt.normals[vi].x, mt.normals[vi].y, mt.normals[vi].z} : xVec3{0, 1, 0};
        const xMat4x3& M = model->mat[0];
        // Skinned vertices are blended from up to four bones, so bubbles follow the animated pose.
        // Weights are read up to the first zero, bone numbers are packed a byte each, lowest
        // first, and bone b uses mat[b + 1].
        if (g->skin && model->boneCount > 0 && g->skin->weights.size() > vi) {
            const RwMatrixWeights& w = g->skin->weights[vi];
            const float ws[4] = {w.w0, w.w1, w.w2, w.w3};
            xVec3 sp{0, 0, 0}, sn{0, 0, 0};
            for (int b = 0; b < 4 && ws[b] != 0.0f; ++b) {
                const uint32_t bone = (g->skin->boneIndices[vi] >> (8 * b)) & 0xFF;
                if (bone >= g->skin->skinToBone.size() || bone + 1 > model->boneCount) continue;
                const RwMatrix& s2b = g->skin->skinToBone[bone];
                RwV3d q{lp.x, lp.y, lp.z}, r;
                RwV3dTransformPoints(&r, &q, 1, &s2b);
                xVec3 bp;
                const xVec3 rr{r.x, r.y, r.z};
                xMat4x3Toworld(&bp, &model->mat[bone + 1], &rr);
                sp += bp * ws[b];
                RwV3d qn{ln.x, ln.y, ln.z};
                RwV3dTransformVectors(&r, &qn, 1, &s2b);
                xVec3 bn;
                const xVec3 rn{r.x, r.y, r.z};
                xMat3x3RMulVec(&bn, &model->mat[bone + 1], &rn);
                sn += bn * ws[b];
            }
            c[k] = sp;
            n[k] = sn;
        } else {
            xMat4x3Toworld(&c[k], &M, &lp);
            xMat3x3RMulVec(&n[k], &M, &ln);
        }
        xVec3Normalize(&n[k], &n[k]);
    }
    float a = xurand(), b = xurand();
    // Two draws cover a parallelogram; folding the far half back keeps the point in the triangle
    // and the spread even. 0.75 and 0.5 become 0.25 and 0.5.
    if (a + b > 1.0f) {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    pos = c[0] + (c[1] - c[0]) * a + (c[2] - c[0]) * b;
    nrm = n[0] + (n[1] - n[0]) * a + (n[2] - n[0]) * b;
    if (xVec3Length2(&nrm) > 0.0f) xVec3Normalize(&nrm, &nrm);
    else nrm = {0, 1, 0};
}

// Bubbles beyond the room left in the tank are dropped, not kept for later. One temporary block
// holds the positions and, from element n, the velocities.
void emit_popper_bubbles(popper_data& p, uint32_t n, float size, float speed) {
    if (!p.ent || !p.ent->model) return;
    n = std::min(n, zParPTankBubblesAvailable());
    if (n == 0) return;
    xVec3* pos = static_cast<xVec3*>(xMemPushTemp(uint32_t(2 * n * sizeof(xVec3))));
    if (!pos) return;
    xVec3* vel = pos + n;
    xModelInstance* m = p.ent->model;
    const bool scaled = m->scale.x != 0.0f && m->mat;
    xMat4x3 saved{};
    // The sampler reads only matrices, so the scale is multiplied into the first one while points
    // are taken. It must be restored, or the scale would build up call after call.
    if (scaled) {
        saved = m->mat[0];
        m->mat[0].right *= m->scale.x;
        m->mat[0].up *= m->scale.y;
        m->mat[0].at *= m->scale.z;
    }
    for (uint32_t i = 0; i < n; ++i) {
        xVec3 nrm;
        random_surface_point(p, pos[i], nrm);
        vel[i] = nrm * (p.vel_scale * size + speed);
        if (p.rand_pos_scale != 0.0f) {
            const float x = xurand(), y = xurand(), z = xurand();
            pos[i] += xVec3{x - 0.5f, y - 0.5f, z - 0.5f} * (p.rand_pos_scale * size);
        }
        if (p.rand_vel_scale != 0.0f) {
            const float x = xurand(), y = xurand(), z = xurand();
            vel[i] += xVec3{x - 0.5f, y - 0.5f, z - 0.5f} * (p.rand_vel_scale * size);
        }
    }
    if (scaled) m->mat[0] = saved;
    zParPTankSpawnBubbles(pos, vel, n, size);
    xMemPopTemp(pos);
}

// Up to area 2 the count grows with the area; above that the count stays at the density and the
// bubbles grow. At density 200, area 1 gives 100 of size 1 and area 4 gives 200 of size 2.
void emit_popper_bubbles_immediate(popper_data& p) {
    const float A = p.area, D = p.density;
    const float count = A <= 2.0f ? D * 0.5f * A : D;
    const float size = A <= 2.0f ? 1.0f : 0.5f * A;
    if (int32_t(count) > 0) emit_popper_bubbles(p, uint32_t(count), size, 0.0f);
}

float radiusOf(xEnt& ent) {
    xSphere s{};
    xBoundGetSphere(s, ent.bound);
    return s.r;
}

// After a fade the entity is hidden with full alpha and its old blend bits; after growth it gets
// its saved scale. The entity and area table stay in the slot for grab_popper.
void destroy_popper(popper_data& p) {
    xModelInstance* m = p.ent->model;
    if (p.state == 1) {
        xEntHide(p.ent);
        m->alpha = 1.0f;
        m->pipeFlags = (m->pipeFlags & ~3u) | (p.saved_blend & 3u);
    } else if (p.state == 2) {
        setChainScale(*p.ent, p.saved_scale);
    }
    p.state = 0;
}

void update_popper(popper_data& p, float dt) {
    p.time += dt;
    float step = dt;
    // Time stops at exactly the duration, which makes t 1 and lets update_poppers see the end.
    if (p.time > p.duration) {
        step = p.time - p.duration;
        p.time = p.duration;
    }
    const float t = p.duration > 0.0f ? p.time / p.duration : 1.0f;
    float S = p.area, v = 0.0f;
    if (p.state == 2) {
        // Two parabolas meeting at t = 0.5: t 0.25 gives scale 0.125, and 0.75 gives 0.875. ds is
        // the slope, so bubbles leave fastest halfway, when the surface grows quickest.
        const float s = t <= 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        const float ds = t <= 0.5f ? 4.0f * t : 4.0f * (1.0f - t);
        v = ds * p.radius;
        S = p.area * s;
        // A saved x scale of 0 counts as unscaled, so the curve value is used alone.
        setChainScale(*p.ent, p.saved_scale.x == 0.0f ? xVec3{s, s, s} : p.saved_scale * s);
    } else {
        const float u = 1.0f - t;
        set_popper_alpha(p, u <= 0.5f ? 2.0f * u * u : 1.0f - 2.0f * (1.0f - u) * (1.0f - u));
    }
    // The rate follows the area up to 4, then holds while the bubbles grow instead: area 16 gives
    // size 2.
    const float rate = S <= 4.0f ? p.density * S : p.density * 4.0f;
    const float size = S <= 4.0f ? 1.0f : 0.5f * std::sqrt(S);
    p.emitted += rate * step;
    if (p.emitted >= 1.0f) {
        const uint32_t n = uint32_t(p.emitted);
        p.emitted -= float(n);
        emit_popper_bubbles(p, n, size, v);
    }
}

// Zero picks the defaults, density 200 and 0.25 seconds. A negative duration means one burst and
// an immediate show or hide. If the model fails the checks or no slot can be had, the entity is
// left as it was.
void start(xEnt& ent, float density, float duration, bool in) {
    if (!validate_popper(ent)) return;
    popper_data* p = grab_popper(ent);
    if (!p) return;
    p->density = density == 0.0f ? 200.0f : density;
    if (duration == 0.0f) duration = 0.25f;
    if (duration <= 0.0f) {
        p->state = in ? 2 : 1;
        emit_popper_bubbles_immediate(*p);
        p->state = 0;
        if (in) xEntShow(&ent);
        else xEntHide(&ent);
        return;
    }
    p->radius = radiusOf(ent);
    p->state = in ? 2 : 1;
    p->time = 0.0f;
    p->duration = duration;
    p->vel_scale = 0.0f;
    p->rand_pos_scale = in ? 0.5f : 0.0f;
    p->rand_vel_scale = in ? 1.0f : 0.25f;
    p->emitted = 0.0f;
    if (in) {
        // Saved before the chain is shrunk. The starting scale is tiny but not 0, because the
        // emitter takes an x scale of 0 as unscaled.
        p->saved_scale = ent.model->scale;
        setChainScale(ent, {0.001f, 0.001f, 0.001f});
    } else {
        p->saved_blend = ent.model->pipeFlags & 3u;
        set_popper_alpha(*p, 0.0f);
    }
}

}  // namespace

void zFXPopOn(xEnt& ent, float density, float duration) { start(ent, density, duration, true); }
void zFXPopOff(xEnt& ent, float density, float duration) { start(ent, density, duration, false); }

// Wipes the slots without touching entities: a running pop is forgotten with its scale or alpha as
// it stands.
void init_poppers() {
    for (popper_data& p : poppers) clear(p);
}
void reset_poppers() { init_poppers(); }

void update_poppers(float dt) {
    for (popper_data& p : poppers) {
        if (p.state == 0 || !p.ent) continue;
        update_popper(p, dt);
        if (p.time >= p.duration) destroy_popper(p);
    }
}

// Entrails.

namespace {
struct entrail_type {
    const char* model;
    uint32_t bone;
    float rate, range;
    xVec3 loc, loc_rnd, vel, vel_rnd;
};
const entrail_type entrail_types[2] = {
    {"hovering_platform_wheel_bind", 0, 70, 25, {0, 0.5f, 0}, {0.4f, 0.4f, 0.4f}, {0, -3, 0}, {1.5f, 0, 1.5f}},
    {"plat_support_double_bind", 0, 70, 25, {0, -2, 0}, {0.4f, 0.4f, 0.4f}, {0, -3, 0}, {1.5f, 0, 1.5f}},
};
// Bit 0 of flags says loc and vel hold the last emission, so the next trail can start from there.
struct entrail_data {
    uint16_t flags, type;
    xEnt* ent;
    xVec3 loc, vel;
    float emitted;
    void reset() {
        flags = 0;
        emitted = 0.0f;
    }
};
entrail_data* entrails = nullptr;
uint32_t entrails_size = 0;

// The id may be the hash of the bare model name or of the name with .dff or .minf, so all three
// are tried.
int typeFor(uint32_t id) {
    for (int t = 0; t < 2; ++t) {
        const uint32_t h = xStrHash(entrail_types[t].model);
        if (id == h || id == xStrHashCat(h, ".dff") || id == xStrHashCat(h, ".minf")) return t;
    }
    return -1;
}

int entrailTypeOf(xBase* b) {
    if (!b || !(b->flags & XBASE_ENTITY)) return -1;
    const xEnt* e = reinterpret_cast<const xEnt*>(b);
    return e->asset ? typeFor(e->asset->modelInfoID) : -1;
}

void update_entrail(entrail_data& e, float dt) {
    if (!e.ent) return;
    const entrail_type& t = entrail_types[e.type];
    const xCamera* cam = zGlobalsMainCamera();
    const xVec3 eye = cam ? cam->mat.pos : xVec3{0, 0, 0};
    const xVec3 at = e.ent->model && e.ent->model->mat ? e.ent->model->mat->pos : xVec3{0, 0, 0};
    // Dropping the bit when hidden or out of range keeps a later trail from being strung across
    // the distance moved meanwhile.
    if (!xEntIsVisible(e.ent) || xVec3Dist2(&at, &eye) > t.range * t.range) {
        e.flags &= ~1u;
        return;
    }
    xModelInstance* m = e.ent->model;
    if (!m || m->boneCount < t.bone) return;
    if (!(e.flags & 1)) e.emitted = 0.0f;
    // 70 a second at 1/60 second adds about 1.17: one bubble goes out and 0.17 waits.
    e.emitted += t.rate * dt;
    const uint32_t n = uint32_t(e.emitted);
    if (n == 0) return;
    e.emitted -= float(n);
    xMat4x3 bm;
    xModelGetBoneMat(bm, *m, t.bone);
    xVec3 P, V;
    xMat4x3Toworld(&P, &bm, &t.loc);
    xMat3x3RMulVec(&V, &bm, &t.vel);
    if (e.flags & 1) zFX_SpawnBubbleTrail(&e.loc, &P, &e.vel, &V, n, &t.loc_rnd, &t.vel_rnd, 1.0f);
    else zFX_SpawnBubbleTrail(&P, &P, &V, &V, n, &t.loc_rnd, &t.vel_rnd, 1.0f);
    e.loc = P;
    e.vel = V;
    e.flags |= 1;
}
}  // namespace

// Counts first, then makes one allocation on the active heap. Pointer and count are reset at the
// top, so an empty scene or failed allocation leaves the update loop nothing to walk.
void setup_entrails(zScene* s) {
    entrails = nullptr;
    entrails_size = 0;
    if (!s || !s->objects) return;
    uint32_t count = 0;
    for (uint32_t i = 0; i < s->objectCount; ++i) count += entrailTypeOf(s->objects[i]) >= 0;
    if (!count) return;
    entrails = static_cast<entrail_data*>(xMemAlloc(gActiveHeap, count * sizeof(entrail_data), 0));
    if (!entrails) return;
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        const int t = entrailTypeOf(s->objects[i]);
        if (t < 0) continue;
        entrail_data& e = entrails[entrails_size++];
        e.reset();
        e.type = uint16_t(t);
        e.ent = reinterpret_cast<xEnt*>(s->objects[i]);
        e.loc = e.vel = {0, 0, 0};
    }
}

// Restarts the trails but keeps each entry's entity and type, so no new scan is needed.
void reset_entrails() {
    for (uint32_t i = 0; i < entrails_size; ++i) entrails[i].reset();
}

void update_entrails(float dt) {
    for (uint32_t i = 0; i < entrails_size; ++i) update_entrail(entrails[i], dt);
}

void clear_entrails() {
    entrails = nullptr;
    entrails_size = 0;
}

uint32_t entrails_count() { return entrails_size; }
