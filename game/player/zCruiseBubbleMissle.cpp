// The bubble missile's own thread: shown at the wand, it flies forward under
// the stick, slides along what it grazes and bursts on what it can damage,
// on a head-on crash, a hazard, the end of its life or a second press; the
// burst grows over a moment, damaging all it reaches, and throws bubbles, a
// decal and droplets.
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xQuickCull.h"
#include "engine/collision/xSweptSphere.h"
#include "engine/entity/xEnt.h"
#include "engine/fx/xDecal.h"
#include "engine/grid/xGrid.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/util/xString.h"
#include "game/entity/zEnt.h"
#include "game/fx/zFX.h"
#include "game/fx/zShrapnel.h"
#include "game/npc/zNPCHazard.h"
#include "game/player/zCruiseBubbleInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "sdk/rw/rp_clump.h"

namespace cruise_bubble {
quadrant_zone qzone;
missle_record_queue missle_record;

namespace {
constexpr uint32_t kPadTrigger = 0x100;
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr uint16_t kModelDrawn = 0x1, kModelUpdated = 0x2;
constexpr uint32_t kEventCruiseFired = 515, kEventCruiseDied = 516;
constexpr uint32_t kHazardHitMask = 0xA000, kHazardBlastMask = 0x208000, kHazardRecycled = 0x200000;

xDecalEmitter explode_decal;

const xDecalEmitter::curve_node explode_curve[3] = {
    {0.0f, {255, 255, 255, 255}, 0.1f}, {0.5f, {255, 255, 255, 255}, 2.55f}, {1.0f, {255, 255, 255, 0}, 5.0f}};
const xDecalEmitter::curve_node cheat_explode_curve[3] = {
    {0.0f, {255, 255, 255, 255}, 0.1f}, {0.5f, {255, 255, 255, 255}, 3.55f}, {1.0f, {255, 255, 255, 0}, 7.0f}};

xModelInstance* missle() { return shared.missle_model; }

xAnimSingle* missle_single()
{
    xModelInstance* m = missle();
    return m && m->anim && m->anim->single ? m->anim->single : nullptr;
}

xVec3 player_bound_centre()
{
    const xBound& b = globals.player.bound;
    if (b.type == k_XBOUNDTYPE_SPHERE) return b.sph.center;
    return get_player_loc();
}

void set_rotation(xMat4x3& m, const xVec3& ypr) { xMat3x3Euler(reinterpret_cast<xMat3x3*>(&m), ypr.x, ypr.y, ypr.z); }

struct state_missle_appear : state_type {
    state_missle_appear() : state_type(MISSLE_APPEAR) {}
    void start() override
    {
        time_ = 0.0f;
        show_missle();
        if (xModelInstance* m = missle()) {
            m->flags &= ~kModelDrawn;
            m->alpha = 1.0f;
        }
        if (xAnimSingle* s = missle_single(); s && shared.missle_fire) xAnimPlaySetState(s, shared.missle_fire, 0.0f);
        move();
    }
    void move()
    {
        xMat4x3& m = get_missle_mat();
        const xMat4x3& p = get_player_mat();
        m = p;
        xVec3 ypr;
        xMat3x3GetEuler(reinterpret_cast<const xMat3x3*>(&p), &ypr);
        set_rotation(m, ypr);
        xVec3 off;
        xMat3x3RMulVec(&off, reinterpret_cast<const xMat3x3*>(&m), &current_tweak->missle_appear_offset);
        m.pos += off;
    }
    state_enum update(float dt) override
    {
        const xAnimSingle* s = missle_single();
        time_ += dt;
        const float tt = s ? s->time + dt : time_;
        if (tt >= current_tweak->missle_appear_delay_show) {
            if (xModelInstance* m = missle()) m->flags |= kModelDrawn;
            start_trail();
        }
        move();
        return tt >= current_tweak->missle_appear_delay_fly ? MISSLE_FLY : type;
    }
    void stop() override { hide_missle(); }
    // Without a missile model the animation's clock is this one.
    float time_ = 0.0f;
};

struct state_missle_fly : state_type {
    float life = 0.0f, vel = 0.0f;
    xVec3 rot = {0.0f, 0.0f, 0.0f};
    xVec2 rot_vel = {0.0f, 0.0f};
    float engine_pitch = 0.0f;
    xVec3 last_loc = {0.0f, 0.0f, 0.0f};
    float flash_time = 0.0f;
    xScene* scene = nullptr;

    state_missle_fly() : state_type(MISSLE_FLY) {}
    void start() override
    {
        shared.flags |= FLAG_FLYING;
        life = current_tweak->missle_life;
        show_missle();
        start_trail();
        start_damaging();
        vel = 0.0f;
        xMat3x3GetEuler(reinterpret_cast<const xMat3x3*>(&get_missle_mat()), &rot);
        rot_vel = {0.0f, 0.0f};
        engine_pitch = 0.0f;
        last_loc = player_bound_centre();
        flash_time = 0.0f;
        missle_record.reset();
        missle_record.push_front({player_bound_centre(), rot.z});
        missle_record.push_front({get_missle_mat().pos, rot.z});
        play_sound(2, 1.0f, get_missle_mat().pos);
        signal_event(kEventCruiseFired);
    }
    state_enum update(float dt) override
    {
        scene = shared.scene;
        xMat4x3& m = get_missle_mat();
        life -= dt;
        if (life <= 0.0f || (zEntPlayer_PadPressed() & kPadTrigger)) {
            shared.hit_loc = m.pos;
            shared.hit_norm = m.at;
            return MISSLE_EXPLODE;
        }
        update_turn(dt);
        update_move(dt);
        if (missle_record.full()) missle_record.pop_back();
        if (collide() || collide_hazards()) {
            missle_record.push_front({shared.hit_loc, rot.z});
            return MISSLE_EXPLODE;
        }
        missle_record.push_front({m.pos, rot.z});
        last_loc = m.pos;
        update_engine_sound();
        update_flash(dt);
        const xSphere s = {m.pos, current_tweak->missle_hit_dist};
        notify_triggers(scene, s, m.at);
        return type;
    }
    void stop() override
    {
        shared.flags &= ~FLAG_FLYING;
        hide_missle();
        stop_trail();
        abort();
    }
    void abort() override
    {
        stop_sound(2);
        signal_event(kEventCruiseDied);
        const xSphere far = {{1e38f, 1e38f, 1e38f}, 0.0f};
        notify_triggers(shared.scene, far, get_missle_mat().at);
    }

    void update_turn(float dt)
    {
        const tweak_group& t = *current_tweak;
        const xVec2 A = shared.last_stick, B = shared.stick;
        const float vx = rot_vel.x * std::pow(1.0f - t.turn_xdecay, dt);
        const float vy = rot_vel.y * std::pow(1.0f - t.turn_ydecay, dt);
        const float yb = t.turn_ybound;
        const float s = rot.y * (-t.turn_ydelta * B.y) > 0.0f && yb > 0.0f ? 1.0f - std::fabs(rot.y) / yb : 1.0f;
        const xVec2 a0 = {-t.turn_xdelta * A.x, s * (-t.turn_ydelta * A.y)};
        const xVec2 a1 = {-t.turn_xdelta * B.x, s * (-t.turn_ydelta * B.y)};
        rot_vel = {vx + dt * (a0.x + a1.x) * 0.5f, vy + dt * (a0.y + a1.y) * 0.5f};
        rot.x += vx * dt + dt * dt * (2.0f * a0.x + a1.x) / 6.0f;
        rot.y += vy * dt + dt * dt * (2.0f * a0.y + a1.y) / 6.0f;
        rot.z = -t.turn_roll_frac * rot_vel.x * std::fabs(rot_vel.x);
        set_rotation(get_missle_mat(), rot);
    }
    void update_move(float dt)
    {
        float d = 0.0f;
        xAccelMove(d, vel, current_tweak->fly_accel, dt, current_tweak->fly_max_vel);
        xMat4x3& m = get_missle_mat();
        m.pos += m.at * d;
    }
    bool hit_test(xVec3& loc, xVec3& norm, xVec3& depen, xEnt*& ent)
    {
        xMat4x3& m = get_missle_mat();
        if (!scene) return false;
        xSweptSphere sws;
        xVec3 from = last_loc, to = m.pos;
        xSweptSpherePrepare(&sws, &from, &to, current_tweak->missle_hit_dist);
        if (!xSweptSphereToScene(&sws, scene, nullptr, 0x10)) return false;
        xSweptSphereGetResults(&sws);
        const xVec3& P = sws.hitCentre;
        const xVec3& T = sws.hitTangent;
        loc = P + T * (m.pos - P).dot(T);
        depen = loc - m.pos;
        norm = sws.hitNormal;
        ent = sws.hitObject;
        return true;
    }
    bool collide()
    {
        const tweak_group& t = *current_tweak;
        xMat4x3& m = get_missle_mat();
        xVec3 depen = {0.0f, 0.0f, 0.0f};
        for (int32_t i = 0; i < t.missle_hit_tests; ++i) {
            xEnt* ent = nullptr;
            if (!hit_test(shared.hit_loc, shared.hit_norm, depen, ent)) return false;
            if (can_damage(ent)) {
                damage_entity(*ent, shared.hit_loc, m.at, shared.hit_norm, 0.0f, false);
                return true;
            }
            const float c = std::fmax(-1.0f, std::fmin(1.0f, m.at.dot(shared.hit_norm)));
            if (std::asin(c) < -t.missle_crash_angle) return true;
            m.pos += depen;
            const xVec3 d = m.pos - last_loc;
            if (d.length2() < 0.001f) return false;
            const xVec3 u = d * (1.0f / d.length());
            const float p = -std::asin(std::fmax(-1.0f, std::fmin(1.0f, u.y)));
            if (std::fabs(p) > kPi * 0.5f * t.turn_ybound) return true;
            rot.x += (xrmod(kPi + std::atan2(u.x, u.z) - rot.x) - kPi) * t.missle_collide_twist;
            rot.y += (p - rot.y) * t.missle_collide_twist;
            set_rotation(m, rot);
            if (depen.length2() < 0.000001f) return false;
        }
        const float lim = 0.1f * t.missle_hit_dist;
        if (depen.length2() < lim * lim) return false;
        xEnt* ent = nullptr;
        return hit_test(shared.hit_loc, shared.hit_norm, depen, ent);
    }
    bool collide_hazards()
    {
        struct find {
            xVec3 p;
            float r;
            NPCHazard* hit;
        } f = {get_missle_mat().pos, current_tweak->missle_hit_dist, nullptr};
        HAZ_Iterate(
            [](NPCHazard& h, void* data) {
                find& f = *static_cast<find*>(data);
                const float r = f.r + h.typdata.radCur;
                if ((h.pos_hazard - f.p).length2() >= r * r) return true;
                f.hit = &h;
                return false;
            },
            &f, kHazardHitMask);
        if (!f.hit) return false;
        if (f.hit->flg_hazard & kHazardRecycled) f.hit->MarkForRecycle();
        shared.hit_loc = get_missle_mat().pos;
        return true;
    }
    void update_engine_sound()
    {
        const xVec2 A = shared.last_stick;
        engine_pitch += current_tweak->fly_engine_pitch_sensitivity *
                        (current_tweak->fly_engine_pitch_max * (std::fabs(A.x) + std::fabs(A.y)) - engine_pitch);
        set_pitch(2, engine_pitch);
    }
    void update_flash(float dt)
    {
        flash_time += dt;
        const float full = current_tweak->missle_life;
        const float interval = full > 0.0f ? current_tweak->fly_flash_interval * life / full : 0.0f;
        if (flash_time > interval) {
            flash_hud();
            flash_time = interval > 0.0f ? flash_time - interval * std::floor(flash_time / interval) : 0.0f;
        }
    }
};

struct damage_walk {
    xSphere sphere;
    const xVec3* dir;
};

int32_t cb_damage_ent(xEnt* ent, void* data)
{
    const damage_walk& w = *static_cast<damage_walk*>(data);
    if (!(ent->chkby & 0x10) || !can_damage(ent)) return 1;
    if (!xSphereHitsBound(w.sphere, ent->bound) || was_damaged(ent)) return 1;
    if (ent->collLev == 5 && (!ent->model || !xSphereHitsModel(&w.sphere, ent->model, nullptr))) return 1;
    damage_entity(*ent, shared.hit_loc, *w.dir, shared.hit_norm, w.sphere.r, true);
    return 1;
}

void apply_damage(float radius)
{
    const xVec3 dir = get_missle_mat().at;
    damage_walk w = {{shared.hit_loc, radius}, &dir};
    xBound b = {};
    b.type = k_XBOUNDTYPE_SPHERE;
    b.sph = w.sphere;
    xQuickCullForBound(&b.qcd, &b);
    xGridCheckBound(&colls_grid, &b, &b.qcd, cb_damage_ent, &w);
    xGridCheckBound(&colls_oso_grid, &b, &b.qcd, cb_damage_ent, &w);
    xGridCheckBound(&npcs_grid, &b, &b.qcd, cb_damage_ent, &w);
    HAZ_Iterate(
        [](NPCHazard& h, void* data) {
            const xSphere& s = *static_cast<xSphere*>(data);
            const float r = s.r + h.typdata.radCur;
            if ((h.pos_hazard - s.center).length2() < r * r) h.MarkForRecycle();
            return true;
        },
        &w.sphere, kHazardBlastMask);
}

// A direction inside the cell: the normal expressed in a frame whose forward
// axis is a random direction of the cell.
xVec3 perturb_direction(const xVec3& dir, float c0, float c1, float a0, float a1)
{
    const float a = a0 + (a1 - a0) * xurand();
    const float c = c0 + (c1 - c0) * xurand();
    const float s = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
    const xVec3 v = {s * std::cos(a), s * std::sin(a), c};
    const xVec3 r = std::fabs(c) > 0.5f ? xVec3{1.0f, 0.0f, 0.0f} : xVec3{0.0f, 0.0f, 1.0f};
    xMat3x3 f;
    f.at = v;
    f.up = v.cross(r);
    f.up *= 1.0f / std::fmax(1e-6f, f.up.length());
    f.right = f.up.cross(v);
    xVec3 out;
    xMat3x3LMulVec(&out, &f, &dir);
    return out;
}

void cb_droplet(zFrag* frag, zFragAsset* asset)
{
    const tweak_group& t = *current_tweak;
    if (asset) asset->flags |= 0x22;
    float c0 = 1.0f, c1 = 1.0f, a0 = 0.0f, a1 = 0.0f;
    get_next_quadrant(c0, c1, a0, a1);
    const xVec3 dir = perturb_direction(shared.hit_norm, c0, c1, a0, a1);
    const xVec3& from = get_missle_mat().pos;
    const float dist = t.droplet_dist_min + std::cbrt(xurand()) * (t.droplet_dist_max - t.droplet_dist_min);
    xVec3 vel = dir * (t.droplet_vel_min + xurand() * (t.droplet_vel_max - t.droplet_vel_min));
    vel.x += (xurand() - 0.5f) * t.droplet_vel_perturb;
    vel.y += (xurand() - 0.5f) * t.droplet_vel_perturb;
    vel.z += (xurand() - 0.5f) * t.droplet_vel_perturb;
    if (!frag) return;
    frag->path.initPos = from + dir * dist;
    frag->path.initVel = vel;
    frag->spinRate = xurand() * t.droplet_rot_vel_max;
    frag->alpha = 0.25f;
}

struct state_missle_explode : state_type {
    float time = 0.0f;
    state_missle_explode() : state_type(MISSLE_EXPLODE) {}
    void start() override
    {
        shared.flags |= FLAG_EXPLODING;
        time = 0.0f;
        const tweak_group& t = *current_tweak;
        if (t.explode_hit_duration <= 0.0f) apply_damage(t.explode_hit_radius);
        const float md = t.survey_min_dist;
        set_state(THREAD_CAMERA, (shared.hit_loc - get_player_loc()).length2() <= md * md ? CAMERA_RESTORE
                                                                                           : CAMERA_SURVEY);
        play_sound(1, 1.0f, get_missle_mat().pos);
        start_effects();
    }
    state_enum update(float dt) override
    {
        time += dt;
        const tweak_group& t = *current_tweak;
        if (t.explode_hit_duration > 0.0f && time <= t.explode_hit_duration)
            apply_damage(time / t.explode_hit_duration * t.explode_hit_radius);
        return type;
    }
    void stop() override { shared.flags &= ~FLAG_EXPLODING; }
    float get_radius() const
    {
        const float dur = current_tweak->explode_hit_duration;
        return dur > 0.0f ? current_tweak->explode_hit_radius * time / dur : current_tweak->explode_hit_radius;
    }

    void start_effects()
    {
        const tweak_group& t = *current_tweak;
        const xMat4x3& m = get_missle_mat();
        zFX_SpawnBubbleBlast(&m.pos, t.blast_emit, t.blast_radius, t.blast_vel, t.blast_rand_vel);
        explode_decal.emit(m, xVec3{1.0f, 1.0f, 1.0f}, -1);
        if (!shared.droplet_asset) return;
        const zShrapnelInitCallback cb = zShrapnel_AssetInitCB(shared.droplet_asset);
        if (!cb) return;
        const uint32_t n = droplet_count();
        reset_quadrants(n, t.droplet_vel_angle);
        for (uint32_t i = 0; i < n; ++i)
            cb(shared.droplet_asset, missle(), nullptr, reinterpret_cast<void*>(&cb_droplet));
    }
};

state_missle_fly* sFly = nullptr;
state_missle_explode* sExplode = nullptr;
}  // namespace

state_type* make_missle_state(state_enum s)
{
    switch (s) {
    case MISSLE_APPEAR: return new state_missle_appear;
    case MISSLE_FLY: return sFly = new state_missle_fly;
    case MISSLE_EXPLODE: return sExplode = new state_missle_explode;
    default: return nullptr;
    }
}

float fly_life() { return sFly ? sFly->life : 0.0f; }
float fly_speed() { return sFly ? sFly->vel : 0.0f; }
void fly_set_life(float life)
{
    if (sFly) sFly->life = life;
}
float explode_time() { return sExplode ? sExplode->time : 0.0f; }
float explode_radius() { return sExplode ? sExplode->get_radius() : 0.0f; }

uint32_t droplet_count()
{
    const uint32_t lo = current_tweak->droplet_emit_min, hi = current_tweak->droplet_emit_max;
    if (lo >= hi) return lo;
    return lo + (xrand() >> 13) % (hi - lo);
}

void reset_quadrants(uint32_t n, float angle)
{
    // The settings cap the count at 30, well inside the mask's 32 cells.
    if (n > 30) n = 30;
    const uint32_t columns = n ? uint32_t(std::sqrt(float(n))) : 1;
    const uint32_t rows = (n + columns - 1) / columns;
    const uint32_t cells = std::min<uint32_t>(32, rows * columns);
    qzone.columns = columns;
    qzone.dy = rows ? (1.0f - std::cos(angle)) / float(rows) : 0.0f;
    qzone.dx = kTwoPi / float(columns);
    qzone.mask = cells >= 32 ? 0xFFFFFFFFu : (1u << cells) - 1u;
    qzone.index = 0;
    for (uint32_t k = 0; k + n < cells; ++k) {
        uint32_t r = (xrand() >> 13) % (cells - k);
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (!(qzone.mask & (1u << bit))) continue;
            if (r-- == 0) {
                qzone.mask &= ~(1u << bit);
                break;
            }
        }
    }
}

bool get_next_quadrant(float& c0, float& c1, float& a0, float& a1)
{
    while (qzone.index < 32 && !(qzone.mask & (1u << qzone.index))) ++qzone.index;
    if (qzone.index >= 32 || qzone.columns == 0) return false;
    const uint32_t row = qzone.index / qzone.columns, column = qzone.index % qzone.columns;
    c1 = 1.0f - float(row) * qzone.dy;
    c0 = c1 - qzone.dy;
    a0 = float(column) * qzone.dx;
    a1 = a0 + qzone.dx;
    ++qzone.index;
    return true;
}

void init_missle_model()
{
    shared.missle_model = nullptr;
    uint32_t size = 0;
    const void* info = xSTFindAsset(xStrHash("cruise_bubble_bind.MINF"), &size);
    xModelInstance* m = info ? zEntRecurseModelInfo(info, nullptr) : nullptr;
    if (!m) return;
    if (m->data) RpAtomicSetRenderCallBack(m->data, custom_bubble_render);
    m->pipeFlags = (m->pipeFlags & ~0x30u) | 0x10u;
    if (!m->mat) return;
    shared.missle_model = m;
    hide_missle();
}

void show_missle()
{
    if (xModelInstance* m = missle()) m->flags |= kModelDrawn | kModelUpdated;
}

void hide_missle()
{
    if (xModelInstance* m = missle()) m->flags &= ~(kModelDrawn | kModelUpdated);
}

xMat4x3& get_missle_mat()
{
    // Without a model the flight still runs, on a matrix of its own.
    static xMat4x3 own = [] {
        xMat4x3 m;
        xMat4x3Identity(&m);
        return m;
    }();
    xModelInstance* m = missle();
    return m && m->mat ? m->mat[0] : own;
}

void update_missle(xScene*, float dt)
{
    xModelInstance* m = missle();
    if (m && (m->flags & kModelUpdated)) {
        xModelUpdate(m, dt);
        xModelEval(m);
    }
    // The trail follows the missile's matrix also without a model.
    if (!m || (m->flags & kModelUpdated)) update_trail(dt);
}

void render_missle()
{
    xModelInstance* m = missle();
    if (m && (m->flags & kModelDrawn)) xModelRender(m);
}

void init_explode_decal()
{
    explode_decal.init(1, "Cruise Bubble Explosion");
    reset_explode_decal();
}

void reset_explode_decal()
{
    explode_decal.set_default_config();
    explode_decal.cfg.flags = 3;
    explode_decal.cfg.life_time = 0.5f;
    explode_decal.cfg.blend_src = 5;
    explode_decal.cfg.blend_dst = 2;
    explode_decal.set_texture("par_cruise_explode");
    if (shared.flags & FLAG_CHEAT) explode_decal.set_curve(cheat_explode_curve, 3);
    else explode_decal.set_curve(explode_curve, 3);
    explode_decal.refresh_config();
}

void init_shrapnel() { shared.droplet_asset = xSTFindAsset(xStrHash("cruise_bubble_droplet_shrapnel"), nullptr); }

}  // namespace cruise_bubble
