/*
 * Flies straight bolts held in a queue, newest first, and runs the effects attached to each moment
 * of their flight. emit looks for the first hit ahead; update moves the bolts, looks again at
 * intervals, reports hits and removes spent bolts; render draws the part between tail and head as
 * a textured strip turned to the camera. Head, tail and hit are all distances from the bolt's
 * origin along its direction, so they can be compared as plain numbers. refresh_config must follow
 * a change to the fade or kill distance, since render uses the slope it stores.
 */
#include "engine/fx/xLaserBolt.h"

#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/camera/xCamera.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/fx/xDecal.h"
#include "engine/game_services.h"
#include "engine/particles/xParEmitter.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/util/xString.h"
#include "platform/particles/iParMgr.h"
#include "sdk/rw/rw.h"

namespace {

xScene* sceneOf() {
    const xCamera* cam = zGlobalsMainCamera();
    return cam ? cam->scene : nullptr;
}

// Read c only when this returns true: with no scene or an empty range it returns before c is even
// cleared.
bool rayScene(const xVec3& origin, const xVec3& dir, float from, float to, uint8_t select, uint32_t rayFlags,
              xCollis* c) {
    xScene* sc = sceneOf();
    if (!sc || !(to > from)) return false;
    xRay3 ray = {origin, dir, from, to, rayFlags};
    std::memset(c, 0, sizeof(*c));
    c->flags = k_HIT_0x100 | k_HIT_CALC_NORMAL;
    c->dist = k_XCOLLIS_NO_DIST;
    xRayHitsSceneFlags(sc, &ray, c, 16, select);
    return (c->flags & k_HIT_IT) != 0;
}

}  // namespace

void xLaserBoltEmitter::init(uint32_t max_bolts, const char*) {
    bolt_raster = nullptr;
    update_count = 0;
    for (int i = 0; i < MAX_FX_WHEN; ++i) fx[i] = nullptr, fxsize[i] = 0;
    bolts.init(max_bolts);
}

void xLaserBoltEmitter::set_texture(const char* name) { set_texture(name ? xStrHash(name) : 0u); }
void xLaserBoltEmitter::set_texture(uint32_t id) {
    set_texture(static_cast<RwTexture*>(id ? xSTFindAsset(id, nullptr) : nullptr));
}
void xLaserBoltEmitter::set_texture(RwTexture* t) { bolt_raster = t ? t->raster : nullptr; }
void xLaserBoltEmitter::set_texture(RwRaster* r) { bolt_raster = r; }

void xLaserBoltEmitter::refresh_config() {
    // Alpha lost per unit of distance beyond fade_dist: fading from 50 to 100 gives 5.1, so at 75
    // render uses about 128. When kill_dist is not the larger, 0 avoids a division by zero or a
    // negative slope.
    ialpha = cfg.kill_dist > cfg.fade_dist ? 255.0f / (cfg.kill_dist - cfg.fade_dist) : 0.0f;
}

void xLaserBoltEmitter::attach_effects(fx_when_enum when, effect_data* effects, uint32_t count) {
    fx[when] = effects;
    fxsize[when] = effects ? count : 0;
    // irate is the gap between decals: a rate of 4 per unit gives 0.25. The array stays the
    // caller's and is kept by pointer, so it must live as long as it is attached.
    for (uint32_t i = 0; i < fxsize[when]; ++i) effects[i].irate = effects[i].rate > 0.0f ? 1.0f / effects[i].rate : 0.0f;
}

void xLaserBoltEmitter::emit(const xVec3& origin, const xVec3& dir) {
    // A full queue gives up its oldest bolt, without running its kill effects.
    if (bolts.full()) bolts.pop_back();
    bolt* b = bolts.push_front();
    if (!b) return;
    std::memset(b, 0, sizeof(*b));
    b->origin = b->loc = origin;
    b->dir = dir;
    b->hit_dist = cfg.kill_dist;
    if (cfg.rand_ang > 0.0f) {
        xMat3x3 m;
        // Drawn in a fixed order (arguments' order of evaluation is the compiler's).
        const float roll = cfg.rand_ang * (xurand() - 0.5f);
        const float pitch = cfg.rand_ang * (xurand() - 0.5f);
        const float yaw = cfg.rand_ang * (xurand() - 0.5f);
        xMat3x3Euler(&m, yaw, pitch, roll);
        const xVec3 d = b->dir;
        xMat3x3RMulVec(&b->dir, &m, &d);
    }
    // An interval of 0 or less turns collision off here and in update, so the bolt flies on to
    // kill_dist.
    if (cfg.hit_interval > 0) {
        xCollis c;
        if (rayScene(b->origin, b->dir, cfg.safe_dist, b->hit_dist, 0x22, 0x800, &c)) {
            b->hit_dist = c.dist;
            b->hit_norm = c.normal;
            b->hit_ent = c.object;
        }
    }
    emit_fx(*b, FX_WHEN_FIRE, 0.0f, 0.0f, 0.02f);
}

// Searches the stretch flown since the last check, plus one bolt length behind it. With the last
// check at 30, a length of 5 and the head at 40, it covers 25 to 40. The player is tested first; a
// hit at 33 shortens the scene ray to 25 to 33, so anything the scene then returns is nearer and
// wins.
void xLaserBoltEmitter::collide_update(bolt& b) {
    const float from = std::fmax(b.prev_check_dist - cfg.length, cfg.safe_dist);
    float to = b.dist;
    bool playerHit = false;
    float playerDist = 0.0f;
    xVec3 playerNorm = {0, 1, 0};
    if (xEnt* player = zEntPlayer_Entity()) {
        xRay3 ray = {b.origin, b.dir, from, to, XRAY3_USE_MIN | XRAY3_USE_MAX};
        xCollis c = {};
        c.flags = k_HIT_0x100 | k_HIT_CALC_NORMAL;
        xRayHitsBound(&ray, &player->bound, &c);
        if ((c.flags & k_HIT_IT) && c.dist >= from && c.dist <= to) {
            playerHit = true;
            playerDist = c.dist;
            playerNorm = c.normal;
            to = c.dist;
        }
    }
    xCollis c;
    if (rayScene(b.origin, b.dir, from, to, 12, 0xC00, &c)) {
        b.hit_dist = c.dist;
        b.hit_norm = c.normal;
        b.hit_ent = c.object;
    } else if (playerHit) {
        b.hit_dist = playerDist;
        b.hit_norm = playerNorm;
        b.hit_ent = reinterpret_cast<xBase*>(zEntPlayer_Entity());
    }
    b.prev_check_dist = b.dist;
}

void xLaserBoltEmitter::update(float dt) {
    // Spreads the ray checks over several updates, as k rises by one per bolt. With an interval of
    // 4, update 0 reaches bolts 3, 7 and 11, and update 1 reaches bolts 2, 6 and 10.
    int32_t k = cfg.hit_interval > 0 ? update_count % cfg.hit_interval : -0x40000000;
    uint32_t i = 0;
    for (; i < bolts.size(); ++i) {
        bolt& b = bolts[i];
        const float p = b.dist;
        // Taken before collide_update can shorten hit_dist, so the impact test below still sees a
        // hit found behind the head, and passes only on the step that first reaches it.
        const float h = b.hit_dist;
        b.prev_dist = b.dist;
        b.dist += cfg.vel * dt;
        b.loc = b.origin + b.dir * std::fmin(b.dist, b.hit_dist);
        // All bolts share one speed and the oldest are last, so once one is past kill_dist the
        // rest are too, and the loop can stop and drop them together.
        if (b.dist >= cfg.kill_dist) break;
        // The tail follows one length behind the head. With a length of 5 and a hit at 30, a head
        // at 32 has its tail at 27, so tail and death effects both run until the tail reaches 30.
        if (b.dist < cfg.length)
            emit_fx(b, FX_WHEN_BIRTH, 0.0f, 0.0f, dt);
        else if (b.dist - cfg.length < b.hit_dist)
            emit_fx(b, FX_WHEN_TAIL, std::fmax(p - cfg.length, 0.0f), b.dist - cfg.length, dt);
        if (b.dist < b.hit_dist)
            emit_fx(b, FX_WHEN_HEAD, p, b.dist, dt);
        else if (b.dist - cfg.length < b.hit_dist)
            emit_fx(b, FX_WHEN_DEATH, b.hit_dist, b.hit_dist, dt);
        // Clearing hit_ent makes the damage happen once. A hit found by collide_update further
        // down is reported on the next update.
        if (b.dist >= b.hit_dist && b.hit_ent) {
            zFX_LaserBoltHit(b.hit_ent, b.dir, cfg.damage);
            b.hit_ent = nullptr;
        }
        if (++k >= cfg.hit_interval && cfg.hit_interval > 0) {
            k -= cfg.hit_interval;
            if (b.dist < b.hit_dist && b.dist >= cfg.safe_dist) collide_update(b);
        }
        if (p < h && b.dist >= b.hit_dist) emit_fx(b, FX_WHEN_IMPACT, b.hit_dist, b.hit_dist, dt);
    }
    if (i < bolts.size()) {
        for (uint32_t j = i; j < bolts.size(); ++j) emit_fx(bolts[j], FX_WHEN_KILL, bolts[j].hit_dist, bolts[j].hit_dist, dt);
        bolts.erase_from(i);
    }
    ++update_count;
}

void xLaserBoltEmitter::emit_fx(bolt& b, fx_when_enum when, float from, float to, float dt) {
    for (uint32_t n = 0; n < fxsize[when]; ++n) {
        effect_data& e = fx[when][n];
        switch (e.type) {
        case FX_TYPE_PARTICLE: {
            xParEmitter* pe = e.par;
            if (!pe || !pe->tasset) break;
            xParEmitterAsset* a = pe->tasset;
            // The emitter's asset is borrowed for one emission: velocity and position are changed,
            // used and put back. The y part of the velocity serves as the speed along the chosen
            // direction.
            const xVec3 savedVel = a->vel;
            const xVec3 savedPos = a->pos;
            const float s = a->vel.y;
            if (e.orient == FX_ORIENT_PATH) a->vel = b.dir * s;
            else if (e.orient == FX_ORIENT_IPATH) a->vel = b.dir * -s;
            else if (e.orient == FX_ORIENT_HIT_NORM) a->vel = b.hit_norm * s;
            const bool line = a->emit_type == 5;
            if (line) {
                a->shape.line.pos1 = b.origin + b.dir * from;
                a->shape.line.pos2 = b.origin + b.dir * to;
            } else {
                a->pos = b.origin + b.dir * to;
            }
            xParEmitterEmit(pe, dt);
            if (!line) a->pos = savedPos;
            a->vel = savedVel;
            break;
        }
        case FX_TYPE_DECAL:
        case FX_TYPE_DECAL_DIST: {
            if (!e.decal) break;
            xMat4x3 m = {};
            const xVec3 along = e.orient == FX_ORIENT_HIT_NORM ? b.hit_norm : b.dir;
            xMat3x3LookVec3(&m, &along);
            if (e.type == FX_TYPE_DECAL) {
                m.pos = b.origin + b.dir * to;
                e.decal->emit(m, -1);
                break;
            }
            // The fraction of a decal left over is carried to the next step, so the spacing holds
            // whatever the step length. With rate 0.5, 0.5 carried and a step from 10 to 13, the
            // sum is 2, and decals land at 11 and 13.
            const float before = b.emitted;
            b.emitted += e.rate * (to - from);
            const int32_t count = static_cast<int32_t>(b.emitted);
            b.emitted -= float(count);
            float at = from + (1.0f - before) * e.irate;
            for (int32_t c = 0; c < count; ++c, at += e.irate) {
                // The carry has already been reduced, so decals skipped here are not made up
                // later.
                if (e.decal->units.full()) break;
                m.pos = b.origin + b.dir * at;
                e.decal->emit(m, -1);
            }
            break;
        }
        case FX_TYPE_CALLBACK:
            if (e.callback) e.callback(b, e.context, from, to, dt);
            break;
        }
    }
}

void xLaserBoltEmitter::render() {
    if (!bolts.size()) return;
    if (!gRenderBuffer.vertices) iRenderInit();
    const xCamera* cam = zGlobalsMainCamera();
    const xVec3 forward = cam ? cam->mat.at : xVec3{0, 0, 1};
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, bolt_raster);
    RwIm3DVertex* v = gRenderBuffer.vertices;
    int32_t used = 0;
    auto flush = [&] {
        // RwIm3DEnd may only follow a transform that succeeded; if it fails, the vertices are
        // dropped.
        if (used && RwIm3DTransform(v, static_cast<RwUInt32>(used), nullptr, 25)) {
            RwIm3DRenderPrimitive(rwPRIMTYPETRILIST);
            RwIm3DEnd();
        }
        used = 0;
    };
    for (uint32_t i = 0; i < bolts.size(); ++i) {
        const bolt& b = bolts[i];
        // Measuring from prev_dist makes the strip cover the last step as well: with a length of
        // 5, a move from 20 to 30 draws 15 to 30.
        const float t = std::fmax(b.prev_dist - cfg.length, 0.0f);
        const float e = std::fmin(b.dist, b.hit_dist);
        if (t >= e) continue;
        if (kRenderMaxVertices - used < 6) flush();
        const xVec3 tail = b.origin + b.dir * t;
        const xVec3 head = b.origin + b.dir * e;
        xVec3 d = head - tail;
        xVec3Normalize(&d, &d);
        xVec3 side;
        xVec3Cross(&side, &d, &forward);
        const float len2 = xVec3Length2(&side);
        // A bolt flying straight along the view gives a cross product near zero, which cannot be
        // normalised, so a fixed side is used.
        if (len2 >= -0.00001f && len2 <= 0.00001f)
            side = {1, 0, 0};
        else
            side *= 1.0f / std::sqrt(len2);
        side *= 0.5f * cfg.radius;
        float alpha = 255.0f;
        // The extra half makes the truncation round to nearest. The next line clamps to a byte's
        // range, and its negated test also turns a NaN into 0.
        if (b.dist > cfg.fade_dist) alpha = std::trunc(255.5f - ialpha * (b.dist - cfg.fade_dist));
        const uint8_t a = static_cast<uint8_t>(!(alpha > 0.0f) ? 0.0f : (alpha > 255.0f ? 255.0f : alpha));
        const struct {
            xVec3 p;
            float u, v;
        } corners[6] = {{tail - side, cfg.uv[0], cfg.uv[1]}, {head - side, cfg.uv[2], cfg.uv[1]},
                        {tail + side, cfg.uv[0], cfg.uv[3]}, {tail + side, cfg.uv[0], cfg.uv[3]},
                        {head - side, cfg.uv[2], cfg.uv[1]}, {head + side, cfg.uv[2], cfg.uv[3]}};
        for (const auto& c : corners) {
            RwIm3DVertex& o = v[used++];
            RwIm3DVertexSetPos(&o, c.p.x, c.p.y, c.p.z);
            RwIm3DVertexSetRGBA(&o, 255, 255, 255, a);
            RwIm3DVertexSetU(&o, c.u);
            RwIm3DVertexSetV(&o, c.v);
        }
    }
    flush();
}

void xLaserBoltEmitter::reset() {
    for (uint32_t i = 0; i < bolts.size(); ++i) emit_fx(bolts[i], FX_WHEN_KILL, bolts[i].hit_dist, bolts[i].hit_dist, 0.02f);
    bolts.clear();
    update_count = 0;
    // Attaching the same arrays again works out irate afresh, so rates changed since are picked
    // up.
    for (int w = 0; w < MAX_FX_WHEN; ++w) attach_effects(fx_when_enum(w), fx[w], fxsize[w]);
}
