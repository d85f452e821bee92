// The hanging player's own collision: the ordinary player collision does not
// run on the cord, so the player's sphere is pushed out of entities, the
// world and the box around the hook here, and the contacts strike NPCs,
// press buttons and hurt the player.
#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/grid/xGrid.h"
#include "engine/model/xModel.h"
#include "engine/scene/xSceneQuery.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zEntPlayerBungeeStateInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zSurface.h"
#include "platform/collision/iCollideEnv.h"

namespace bungee_state {
namespace {
constexpr uint8_t kBaseButton = 24;
constexpr uint8_t kBaseNPC = 43;
constexpr uint8_t kCollPlayer = 0x10;
constexpr uint8_t kCollLevelTriangles = 5;
constexpr uint32_t kDamageBungee = 15;
constexpr uint32_t kPressedByBungee = 0x20;

// Handed through the grid walk's untyped data pointer: the state whose cache is filled and the
// sphere that covers the frame's whole move.
struct cache_walk {
    hanging_state* state;
    xSphere sphere;
};

// The grid walk's callback: every entity the sweep touches joins the cache
// (while it has room); the walk always goes on.
int32_t cb_cache_collisions(xEnt* ent, void* data)
{
    cache_walk& w = *static_cast<cache_walk*>(data);
    hanging_state& s = *w.state;
    if (s.ents_size >= kMaxCollideEnts) return 1;
    if (!sphere_hits_ent(w.sphere, *ent, nullptr)) return 1;
    s.ents[s.ents_size++] = {ent, 0};
    return 1;
}

// Whether a surface the player touches hurts him: switched on and damaging.
bool damaging(const xSurface* surf) { return surf && surf->state == 0 && zSurfaceGetDamageType(surf) != 0; }
}  // namespace

// The entity must carry the player bit in both chkby and penby. The bound is tested first as the
// cheap rejection, and only entities at triangle level go on to the model. Without coll the answer
// is a plain yes or no; with it, the contact's normal and depenetration are filled in.
bool sphere_hits_ent(const xSphere& sphere, xEnt& ent, xCollis* coll)
{
    if (!(ent.chkby & kCollPlayer) || !(ent.penby & kCollPlayer)) return false;
    if (coll) {
        coll->flags = k_HIT_CALC_NORMAL | k_HIT_CALC_DEPEN;
        xSphereHitsBound(&sphere, &ent.bound, coll);
        if (!(coll->flags & k_HIT_IT)) return false;
    } else if (!xSphereHitsBound(sphere, ent.bound)) {
        return false;
    }
    if (ent.collLev != kCollLevelTriangles) return true;
    if (!ent.model) return false;
    if (!coll) return xSphereHitsModel(&sphere, ent.model, nullptr) != 0;
    // A separate result keeps the model's contact apart from the bound's, which it replaces only
    // on a hit.
    xCollis m = {};
    m.flags = k_HIT_CALC_NORMAL | k_HIT_CALC_DEPEN;
    if (!xSphereHitsModel(&sphere, ent.model, &m)) return false;
    *coll = m;
    coll->flags |= k_HIT_IT;
    return true;
}

// n points back inside the range and push is the exact way to the limit: 12 against a maximum of
// 10 gives n = -1 and push = -2.
bool clip_nearest(float& n, float& push, float value, float min, float max)
{
    if (value > max) {
        n = -1.0f;
        push = max - value;
        return true;
    }
    if (value < min) {
        n = 1.0f;
        push = min - value;
        return true;
    }
    n = push = 0.0f;
    return false;
}

// Built from loc, because globals.player.bound is moved only later in the frame, by
// place_player(). A bound that is not a sphere counts as a point.
xSphere hanging_state::player_bound() const
{
    const float r = globals.player.bound.type == k_XBOUNDTYPE_SPHERE ? globals.player.bound.sph.r : 0.0f;
    return {loc + shared.hook_loc, r};
}

// One push can drive the player into something else, so the passes repeat until nothing moves him,
// at most kMaxRepaths times.
void hanging_state::update_collision(xScene& scene, float)
{
    collide_start(scene);
    repaths = 0;
    while (repaths < kMaxRepaths) {
        ++repaths;
        if (!repath(scene)) break;
    }
}

void hanging_state::collide_start(xScene& scene)
{
    const float r = player_bound().r;
    // The sphere around the whole move: centred halfway, its radius half the distance plus the
    // player's own. A move of 4 with radius 0.5 gives 2.5.
    cache_walk w = {this, {(last_loc + loc) * 0.5f + shared.hook_loc, 0.5f * (loc - last_loc).length() + r}};
    xBound box = {};
    box.type = k_XBOUNDTYPE_BOX;
    box.box.center = w.sphere.center;
    const xVec3 ext = {w.sphere.r, w.sphere.r, w.sphere.r};
    box.box.box.lower = w.sphere.center - ext;
    box.box.box.upper = w.sphere.center + ext;
    // The grid checks take this cull data along with the box, so it is derived once the box is
    // complete.
    xQuickCullForBound(&box.qcd, &box);
    ents_size = 0;
    xGridCheckBound(&colls_grid, &box, &box.qcd, cb_cache_collisions, &w);
    xGridCheckBound(&colls_oso_grid, &box, &box.qcd, cb_cache_collisions, &w);
    xGridCheckBound(&npcs_grid, &box, &box.qcd, cb_cache_collisions, &w);
    env.env = scene.env;
    env.hits = 0;
    xCollis c = {};
    // One test with the swept sphere decides for the frame whether env_repath() has to look at the
    // world at all.
    env.touched = scene.env && iSphereHitsEnv(&w.sphere, scene.env, &c) ? 1 : 0;
}

bool hanging_state::repath(xScene& scene)
{
    // Each result is stored first, because chaining the calls with || would skip the later ones as
    // soon as one moved the player.
    const bool a = ents_repath(scene);
    const bool b = env_repath(scene);
    const bool c = boundary_repath(scene);
    return a || b || c;
}

bool hanging_state::collide(xCollis& coll, const xSphere& sphere, xEnt& ent) const
{
    coll = {};
    return sphere_hits_ent(sphere, ent, &coll);
}

bool hanging_state::ents_repath(xScene&)
{
    if (ents_size <= 0) return false;
    bool moved = false;
    for (int32_t i = 0; i < ents_size; ++i) {
        // Fetched anew for each entity, as the previous one may have pushed loc.
        const xSphere sphere = player_bound();
        xCollis coll;
        if (!ents[i].ent || !collide(coll, sphere, *ents[i].ent)) continue;
        // Only falling counts, weighted by how level the surface is: falling at 10 onto a normal
        // with y = 0.6 strikes at 6, and rising never gives a positive speed.
        const float speed = -vel.y * std::fabs(coll.normal.y);
        const float f = trigger_collision(ents[i], speed, coll);
        if (f == 0.0f) continue;
        loc += coll.depen * f;
        // f is the share of the contact that is obeyed: 1 removes all speed along the normal, a
        // smaller value lets the player plough on, and 0 was skipped above.
        vel -= coll.normal * (f * coll.normal.dot(vel));
        moved = true;
    }
    return moved;
}

// Applies the contact's effects and returns how firmly the entity stops the player, from 0 for not
// at all to 1 for fully.
float hanging_state::trigger_collision(ent_info& entry, float speed, const xCollis&)
{
    ++entry.hits;
    if (dead) return 1.0f;
    xEnt& ent = *entry.ent;
    if (ent.model && damaging(ent.model->surf)) ouchie(true);
    if (speed >= hit_vel) {
        if (ent.base.baseType == kBaseNPC) {
            zNPCCommon* npc = zNPCCommon_FromEnt(&ent);
            if (!npc) return 1.0f;
            // hits is reset by collide_start() and counts through all passes of a frame, so an NPC
            // is damaged once per frame however often the passes touch it. If the blow finishes
            // it, the player loses only the hit_loss share; on later passes he goes straight
            // through.
            if (entry.hits == 1) {
                npc->Damage(kDamageBungee, &zEntPlayer_Entity()->base, &vel);
                return npc->IsHealthy() ? 1.0f : hit_loss;
            }
            return npc->IsHealthy() ? 1.0f : 0.0f;
        }
        if (ent.base.baseType == kBaseButton) {
            // Returning here, like the NPC branch above, spares the player the speed damage below.
            zEntButton_Press(&ent, kPressedByBungee);
            return 1.0f;
        }
    }
    if (speed >= damage_vel) ouchie(true);
    return 1.0f;
}

bool hanging_state::env_repath(xScene&)
{
    if (!env.touched || !env.env) return false;
    const xSphere sphere = player_bound();
    xCollis coll = {};
    coll.flags = k_HIT_CALC_NORMAL | k_HIT_CALC_DEPEN;
    if (!iSphereHitsEnv(&sphere, env.env, &coll)) return false;
    loc += coll.depen;
    // The speed into the surface, taken before the next line removes it. Unlike with entities it
    // follows the normal, so swaying into a wall counts too.
    const float s = -coll.normal.dot(vel);
    vel += coll.normal * s;
    trigger_collision(env, s, coll);
    return true;
}

void hanging_state::trigger_collision(env_info& e, float speed, const xCollis& coll)
{
    ++e.hits;
    if (dead) return;
    if (damaging(zSurfaceGetSurface(&coll))) ouchie(true);
    // If the surface has already cost health, check_damage() has started hurtTimer and this call
    // does nothing.
    if (speed >= damage_vel) ouchie(true);
}

bool hanging_state::boundary_repath(xScene&)
{
    xVec3 n, push;
    if (!hit_boundary(n, push, loc)) return false;
    loc += push;
    vel -= n * n.dot(vel);
    return true;
}

// Tests the point p, without the player's radius, against a box relative to the hook. On a miss n
// and push are both zero.
bool hanging_state::hit_boundary(xVec3& n, xVec3& push, const xVec3& p) const
{
    const float h = hook.horizontal.max_dist;
    int axes = 0;
    axes += clip_nearest(n.x, push.x, p.x, -h, h);
    axes += clip_nearest(n.y, push.y, p.y, bottom, top);
    axes += clip_nearest(n.z, push.z, p.z, -h, h);
    if (axes == 0) return false;
    // Each axis contributes a component of length 1, so an edge needs 1/sqrt(2) and a corner
    // 1/sqrt(3) to make n a unit vector again.
    if (axes == 2) n *= 0.7071068f;
    else if (axes == 3) n *= 0.5773503f;
    return true;
}

}  // namespace bungee_state
