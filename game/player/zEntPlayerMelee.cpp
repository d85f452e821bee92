// The attack bound: while an attack or a slide is active the frame builds a
// sphere, and everything of the collision grids it touches is hit according
// to its kind.
#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/fx/xFX.h"
#include "engine/grid/xGrid.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCCommon.h"
#include "engine/entity/xEntFrame.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntDestructObj.h"
#include "game/worldobj/zPlatform.h"
#include "game/worldobj/zThrown.h"
#include "platform/collision/iCollideModel.h"
#include "platform/math/iColor.h"

namespace {
// Applies one attack sphere to the things around the attacker. MeleeAttackBoundCollide walks three
// collision grids with the same callback, CheckObjectAgainstMeleeBound, which filters each entity,
// tests it against the bound and reacts by its base type. A MeleeWalk passes the attacker and
// bound into the callback and brings the result back out. Paddles need a finer test against their
// model, which HitPaddle makes. The bound has to be a sphere, since its sph member is read
// directly.
constexpr uint32_t kEventHit = 58;
constexpr uint32_t kEventHitMelee = 355;
constexpr uint32_t kDestructHitMelee = 0x1000;

// Lives on the stack for one walk and reaches the callback as a void pointer. The result starts at
// 0 and is only ever raised to 1, so one hit among many entities is enough.
struct MeleeWalk {
    xEnt* attacker;
    xScene* scene;
    const xBound* bound;
    int32_t result;
};

xVec3 ModelPos(const xEnt* e) { return e->model && e->model->mat ? e->model->mat->pos : xVec3{0, 0, 0}; }

// The presser bit of the current character.
uint32_t PresserBit()
{
    if (gCurrentPlayer == ePlayer_Orlup) return 0x8000;
    if (gCurrentPlayer == ePlayer_Kessra) return 0x4000;
    return 0x1;
}

// The paddle bit of the asset that lets the current character push it.
uint16_t PaddleBit()
{
    if (gCurrentPlayer == ePlayer_Orlup) return 0x80;
    if (gCurrentPlayer == ePlayer_Kessra) return 0x40;
    return 0x8;
}

// False means the paddle was not struck: the current character has no right to push it, neither
// the ray nor the sphere meets its model, or the collision handler refuses it.
bool HitPaddle(xEnt* paddle, const MeleeWalk& w)
{
    const zPlatform* plat = reinterpret_cast<const zPlatform*>(paddle);
    if (!plat->passet || !(plat->passet->flags & PaddleBit()) || !paddle->model) return false;
    const xSphere& s = w.bound->sph;
    const xEnt* a = w.attacker;
    const xVec3 apos = a->frame ? a->frame->mat.pos : ModelPos(a);
    xRay3 ray = {};
    ray.flags = 0xC00;
    // This character's ray runs from one radius above the player's position through the sphere's
    // centre to its far side. With the centre 1.5 away and a sphere radius of 0.5, it is 2 long.
    if (gCurrentPlayer == ePlayer_Wexley) {
        const float r = a->bound.type == k_XBOUNDTYPE_SPHERE ? a->bound.sph.r : kPlayerRadius;
        ray.origin = {apos.x, apos.y + r, apos.z};
        xVec3 d = s.center - ray.origin;
        const float len = d.length();
        ray.dir = len > 0.0f ? d * (1.0f / len) : xVec3{0, 0, 1};
        ray.min_t = 0.0f;
        ray.max_t = len + s.r;
    } else {
        const xVec3 fwd = a->model && a->model->mat ? a->model->mat->at : xVec3{0, 0, 1};
        ray.origin = s.center;
        ray.dir = fwd;
        const float proj = xVec3Dot(&fwd, &apos) - xVec3Dot(&fwd, &s.center);
        // The ray starts at the sphere's centre and looks backward to the player. A centre 1.2
        // ahead gives a projection of -1.2, so the stretch from -1.2 to 0 is searched, and a
        // paddle between player and sphere is not missed. If the sphere is not ahead, one radius
        // back is used.
        ray.min_t = proj < 0.0f ? proj : -s.r;
        ray.max_t = 0.0f;
    }
    xCollis coll = {};
    bool sphere = false;
    // The ray comes first, and the sphere is the fallback for a model the ray passes by. The
    // record is cleared in between so that nothing of the failed ray test remains, and the last
    // argument below tells the handler which test succeeded.
    if (!iRayHitsModel(&ray, paddle->model, &coll)) {
        coll = {};
        sphere = true;
        if (!xSphereHitsModel(&s, paddle->model, &coll)) return false;
    }
    return zPlatform_PaddleCollide(&coll, &apos, &ray.dir, sphere ? 1u : 0u) != 0;
}
}  // namespace

// Returns 1 on every path, whether or not something was hit; the outcome is reported through
// w.result.
int32_t CheckObjectAgainstMeleeBound(xEnt* ent, void* data)
{
    MeleeWalk& w = *static_cast<MeleeWalk*>(data);
    if (!ent || !(ent->base.flags & XBASE_ENTITY)) return 1;
    const bool simple = ent->base.baseType == kBaseSimple;
    // Simple objects get past this test without the hittable flag because they may be fruit; the
    // block below turns away those that are neither.
    if (!(simple || (ent->moreFlags & XENT_MORE_HITTABLE)) || !xEntIsVisible(ent) || !ent->model) return 1;
    if (simple) {
        float dummy = 0.0f;
        if (zThrown_IsFruit(ent, &dummy)) {
            // A thrown fruit the attack reaches breaks whether or not it is struck.
            zThrown_AddFruit(ent);
            zThrown_KillFruit(ent);
        } else if (!(ent->moreFlags & XENT_MORE_HITTABLE)) {
            return 1;
        }
    }
    xCollis c = {};
    xBoundHitsBound(w.bound, &ent->bound, &c);
    if (!(c.flags & k_HIT_IT)) return 1;

    const uint8_t type = ent->base.baseType;
    if (type != kBaseNPC) {
        const xVec3 at = ModelPos(ent);
        xFXShineStart(&at, 1.0f, 0.3f, 0.01f, 0.1f, 0, nullptr, nullptr, 0.1f, 0);
        zEntEvent(&w.attacker->base, &ent->base, kEventHitMelee);
    }
    int32_t hit = 0;
    switch (type) {
    case kBaseNPC:
        if (zNPCCommon* npc = zNPCCommon_FromEnt(ent)) {
            if ((npc->SelfType() & 0xFFFFFF00u) == 0x4E545200u) {  // robots shine
                const xVec3 at = ModelPos(ent);
                const iColor_tag white = {255, 255, 255, 255}, yellow = {255, 255, 0, 255};
                xFXShineStart(&at, 1.0f, 0.5f, 0.01f, 0.1f, 0, &white, &yellow, 0.1f, 0);
            }
            // A running power-up raises the damage from 3 to 4.
            npc->Damage(globals.powerUpTimer > 0.0f ? 4 : 3, &globals.player.base, nullptr);
        }
        hit = 1;
        break;
    case kBaseBoulder: {
        if (zEntBoulder_AcceptsHit(ent)) zEntEvent(&w.attacker->base, &ent->base, kEventHit);
        xVec3 d = ModelPos(ent) - (w.attacker->frame ? w.attacker->frame->mat.pos : ModelPos(w.attacker));
        const float len = d.length();
        // Scales the push to a length of 10 whatever the distance: an offset of 2 is multiplied by
        // 5. With both at the same place the vector stays zero, which avoids a division by zero.
        if (len > 0.0f) d *= 10.0f / len;
        xEntBoulder_AddForce(ent, &d);
        hit = 1;
        break;
    }
    case kBaseButton:
        zEntButton_Press(ent, PresserBit());
        hit = 1;
        break;
    case kBaseDestructible:
        zEntDestructObj_Hit(reinterpret_cast<zEntDestructObj*>(ent), kDestructHitMelee);
        hit = 1;
        break;
    case kBasePlatform:
        // The only type whose hit can still fail after the bounds have met, in which case neither
        // bubbles nor a result follow.
        if (ent->subtype == ZPLATFORM_PADDLE) {
            hit = HitPaddle(ent, w) ? 1 : 0;
            break;
        }
        zEntEvent(&w.attacker->base, &ent->base, kEventHit);
        hit = 1;
        break;
    default:
        zEntEvent(&w.attacker->base, &ent->base, kEventHit);
        hit = 1;
        break;
    }
    if (hit) {
        xVec3 at = w.bound->sph.center;
        zFX_SpawnBubbleHit(&at, 10);
        w.result = 1;
    }
    return 1;
}

int32_t MeleeAttackBoundCollide(xEnt* attacker, xScene* sc, const xBound* bound)
{
    if (!attacker || !bound) return 0;
    MeleeWalk w = {attacker, sc, bound, 0};
    xVec3 at = *xBoundCenter(bound);
    // A copy, because the bound is const and the grid walk takes a pointer it could write through.
    xQCData qcd = bound->qcd;
    xGridCheckPosition(&colls_grid, &at, &qcd, CheckObjectAgainstMeleeBound, &w);
    xGridCheckPosition(&colls_oso_grid, &at, &qcd, CheckObjectAgainstMeleeBound, &w);
    xGridCheckPosition(&npcs_grid, &at, &qcd, CheckObjectAgainstMeleeBound, &w);
    return w.result;
}

void zEntPlayer_MeleeCollide(xEnt* ent, xScene* sc, const xBound* bound) { MeleeAttackBoundCollide(ent, sc, bound); }
