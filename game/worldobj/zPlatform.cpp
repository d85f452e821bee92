/*
 * Runs the level's platforms: one entity type whose subtype picks the behaviour, such as breaking
 * away, tilting, carrying or springing. zPlatform_Init reads the type's data and installs the
 * hooks, and zPlatform_Reset puts the state back to its start. zPlatform_Update then lets the
 * entity and its motion move, runs the subtype's step, and sends arrival and start or stop events
 * from what changed. The fields state, tmr and ctr are shared, and their meaning depends on the
 * subtype. The player's ride is read from globals.drive, while mounting and dismounting arrive
 * through their own calls.
 */
#include "game/worldobj/zPlatform.h"

#include <cmath>
#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/entity/xFFX.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/scene/xScene.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetAnimTable.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zPlatformInternal.h"

namespace {

constexpr uint32_t kPlatType = 0x504C4154;  // 'PLAT'
constexpr float kPi = 3.14159265358979f;

enum : uint32_t {
    kBreak = 34,
    kArrive = 31,
    kArriveHalfway = 57,
    kReset = 10,
    kStartMoving = 226,
    kStopMoving = 227,
};

// Relies on ent being the first member of zPlatform.
zPlatform* asPlat(xEnt* ent) { return reinterpret_cast<zPlatform*>(ent); }

// Shared by all platforms and looked up again in each zPlatform_Setup. If an emitter isn't found,
// burst does nothing.
xParEmitter* sEmitTremble = nullptr;
xParEmitter* sEmitBreakaway = nullptr;

bool isTeeterOrl(const xEntAsset* a)
{
    static const uint32_t kOrl = xStrHash("teeter_totter_orl");
    static const uint32_t kOrlBind = xStrHash("teeter_totter_orl_bind");
    return a && (a->modelInfoID == kOrl || a->modelInfoID == kOrlBind);
}

// Gives null for id 0, a missing asset or one that fails preparation, so callers treat these alike
// as having no animation.
xAnimFile* animFile(uint32_t id)
{
    if (!id) return nullptr;
    uint32_t size = 0;
    void* raw = xSTFindAsset(id, &size);
    if (!raw || !zAnimRawPrepare(raw, size)) return nullptr;
    return xAnimFileNew(raw, "", 0, nullptr);
}

xAnimState* newState(xAnimTable* table, const char* name, uint32_t flags)
{
    return xAnimTableNewState(table, name, flags, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                              xAnimDefaultBeforeEnter, nullptr, nullptr);
}

// The springboard's model idles and plays its spring once per bounce.
void buildSpringTable(zPlatform* plat)
{
    xModelInstance* model = plat->ent.model;
    const zPlatformSpring& sp = plat->passet->spring;
    xAnimFile* spring = animFile(sp.springAnimID);
    xAnimFile* idle = animFile(sp.idleAnimID);
    if ((!spring && !idle) || !model || !g_xSceneCur) return;
    // Set only while the table is built, and cleared below before any return, so later allocations
    // elsewhere aren't affected.
    gxAnimUseGrowAlloc = 1;
    xAnimTable* table = xAnimTableNew("", nullptr, 0);
    xAnimState* idleState = table ? newState(table, "Idle", kAnimStateLoop) : nullptr;
    if (table && spring) {
        newState(table, "Spring", kAnimStateDefault);
        // Leads from the spring back to idle, so a bounce needs only the Spring state to be set.
        xAnimTableNewTransition(table, "Spring", "Idle", nullptr, nullptr, kAnimTranDefault, 0, 0.0f, 0.0f, 0, 0, 0.1f,
                                nullptr);
        xAnimTableAddFile(table, spring, "Spring");
    }
    // With an idle animation alone the table gets no Spring state, and zPlatform_PlaySpring then
    // finds nothing to play.
    if (table && idle) {
        xAnimTableAddFile(table, idle, "Idle");
    } else if (table && spring) {
        // It holds the spring's first frame between bounces.
        xAnimTableAddFile(table, spring, "Idle");
        if (idleState) idleState->speed = 0.0f;
    }
    gxAnimUseGrowAlloc = 0;
    if (!table) return;
    plat->ent.atbl = table;
    model->anim = xAnimPoolAlloc(&g_xSceneCur->animPool, &plat->ent, table, model);
    if (model->anim && model->anim->single && idleState) xAnimPlaySetState(model->anim->single, idleState, 0.0f);
}

// Scales the three axes and leaves the position alone.
void applyScale(xMat4x3* m, const xVec3& scale)
{
    m->right *= scale.x;
    m->up *= scale.y;
    m->at *= scale.z;
}

void boundUpdate(xEnt* ent)
{
    if (ent->bupdate && ent->model) ent->bupdate(ent, &xModelGetFrame(ent->model)->pos);
}

// An exact comparison: the smallest change counts as movement.
bool same(const xVec3& a, const xVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool sameMatrix(const xMat4x3& a, const xMat4x3& b)
{
    return same(a.right, b.right) && same(a.up, b.up) && same(a.at, b.at) && same(a.pos, b.pos);
}

// The player's ride on this platform: its share of the motion, 0 when the
// player neither rides it nor is blending off it.
bool riddenBy(const zPlatform* plat, float* blend)
{
    // The player may be blending from one driver to the next, so both are checked, each with its
    // own share. On false the share isn't written, which is why callers start it at 0.
    const xEntDrive& d = globals.drive;
    if (d.driver == &plat->ent) {
        *blend = d.s;
        return true;
    }
    if (d.odriver == &plat->ent) {
        *blend = d.os;
        return true;
    }
    return false;
}

void conveyorUpdate(zPlatform* plat, float dt)
{
    float blend = 0.0f;
    xEnt* rider = globals.drive.driven;
    if (!riddenBy(plat, &blend) || !rider || !plat->ent.model) return;
    xVec3 axis = xModelGetFrame(plat->ent.model)->right;
    // Normalised so that a scaled model doesn't change the belt's speed.
    xVec3Normalize(&axis, &axis);
    // A speed of 3, a share of 0.5 and a step of 0.1 second move the rider 0.15 units.
    const xVec3 d = axis * (blend * plat->passet->conveyor.speed * dt);
    // The frame's displacement is replaced, not added to, and the model is shifted by the same
    // amount so both agree within this frame.
    if (rider->frame) rider->frame->dpos = d;
    if (rider->model) xModelGetFrame(rider->model)->pos += d;
}

void teeterUpdate(zPlatform* plat, float dt)
{
    xEnt& ent = plat->ent;
    xEntFrame* f = ent.frame;
    if (!f || !ent.model || !ent.asset) return;
    const zPlatformTeeter& t = plat->passet->teeter;
    // The asset gives the rate in degrees a second; the roll is kept in radians.
    const float rate = t.tiltRate * kPi / 180.0f;
    // A reference, so the changes below are written straight into the entity's frame.
    float& roll = f->rot.axis.z;
    float blend = 0.0f;
    xEnt* rider = globals.drive.driven;
    if (!riddenBy(plat, &blend) || !rider || !rider->model) {
        // Back toward the rest roll, never past it.
        const float rest = ent.asset->ang.z;
        const float step = std::fabs(rate * dt);
        if (roll < rest)
            roll = roll + step > rest ? rest : roll + step;
        else if (roll > rest)
            roll = roll - step < rest ? rest : roll - step;
    } else {
        xVec3 local;
        xMat4x3Tolocal(&local, xModelGetFrame(ent.model), &xModelGetFrame(rider->model)->pos);
        // The rider's sideways distance from the centre acts as a lever. With a rate of 0.17
        // radians, a distance of 2, a full share and a step of 0.1 second, the roll changes by
        // -0.034; standing in the middle changes nothing.
        float delta = -blend * rate * local.x * dt;
        const float limit = std::fabs(t.maxTilt);
        // Shortens the step so the roll ends on the limit. At a roll of 0.25 with a limit of 0.3,
        // a step of 0.1 becomes 0.05. The limit is compared in radians, without the conversion the
        // rate gets.
        if (roll + delta > limit) delta -= roll + delta - limit;
        if (roll + delta < -limit) delta -= roll + delta + limit;
        roll += delta;
    }
    xMat4x3* m = xModelGetFrame(ent.model);
    xMat3x3Euler(m, &f->rot.axis);
    // The rotation above writes fresh unscaled axes, so the scale has to be put back every time.
    applyScale(m, ent.asset->scale);
}

void breakawayReturn(zPlatform* plat)
{
    xEnt& ent = plat->ent;
    // An enabled platform resets through its own event; a disabled one is reset by a direct call.
    if (xBaseIsEnabled(&ent.base))
        zEntEvent(&ent.base, &ent.base, kReset);
    else
        zPlatform_Reset(plat, g_xSceneCur);
    // Comes after the reset because that switches ent.model back to the intact model, and it is
    // this one that has to fade in. zPlatform_Update raises alpha by 4 a second, so it takes a
    // quarter of a second.
    if (xModelInstance* m = ent.model) {
        // It fades in again from nothing.
        m->alpha = 0.0f;
        m->pipeFlags = (m->pipeFlags & ~0xCu) | 0x8u;
    }
}

// Shared by the idle, landed and stopped states. Clearing the velocity keeps one fall's speed from
// carrying over into the next.
void breakawayStop(zPlatform* plat, uint16_t state)
{
    xEnt& ent = plat->ent;
    plat->state = state;
    ent.pflags &= uint8_t(~(XENT_PHYS_PHYSICS | XENT_PHYS_GRAVITY));
    if (ent.collis) ent.collis->checkMask = 0;
    if (ent.frame) ent.frame->vel = {0.0f, 0.0f, 0.0f};
}

// Goes from breaking to falling, then to landed, stopped or straight back to the start. The one
// timer first counts the break delay set at reset and then the return delay. While the player
// sneaks it doesn't run at all.
void breakawayUpdate(zPlatform* plat, float dt)
{
    xEnt& ent = plat->ent;
    const zPlatformBreakaway& ba = plat->passet->breakaway;
    switch (plat->state) {
    case ZPLATFORM_BA_SNEAKED:
        if (!zEntPlayer_IsSneaking()) {
            plat->state = ZPLATFORM_BA_BREAKING;
            zPlatformTrembleOnBreak(plat);
        }
        break;
    case ZPLATFORM_BA_BREAKING:
        plat->tmr -= dt;
        if (plat->tmr <= 0.0f) {
            zPlatform_BreakawayFallFX(plat, dt);
            plat->state = ZPLATFORM_BA_FALLING;
            ent.pflags |= XENT_PHYS_PHYSICS | XENT_PHYS_GRAVITY;
            // The return delay counts from the start of the fall, not from the landing.
            plat->tmr = ba.returnDelay;
            // The broken model takes over the matrix first, so it appears where the intact one
            // was. The collision model and the bound's matrix have to switch with it, or they
            // would stay behind while the pieces fall.
            if (plat->bm && ent.model) {
                *xModelGetFrame(plat->bm) = *xModelGetFrame(ent.model);
                ent.model = plat->bm;
                ent.collModel = plat->bm;
                ent.bound.mat = xModelGetFrame(plat->bm);
            }
            zEntEvent(&ent.base, &ent.base, kBreak);
        }
        break;
    case ZPLATFORM_BA_FALLING:
        plat->tmr -= dt;
        // The floor is tested before the timer, so a platform that lands just as its time runs out
        // returns one update later.
        if (ent.collis && (ent.collis->colls[k_XCOLLIS_FLOOR].flags & k_HIT_IT)) {
            breakawayStop(plat, ZPLATFORM_BA_LANDED);
        } else if (plat->tmr <= 0.0f) {
            breakawayReturn(plat);
        } else if (ba.returnDelay - plat->tmr >= 25.0f) {
            // Ends a fall that has met no floor for 25 seconds. With a return delay of 40 it stops
            // with 15 seconds left and waits them out; with 25 or less it returns before getting
            // here.
            breakawayStop(plat, ZPLATFORM_BA_STOPPED);
        }
        break;
    case ZPLATFORM_BA_LANDED:
    case ZPLATFORM_BA_STOPPED:
        // A stopped one waits for its return delay as a landed one does.
        plat->tmr -= dt;
        if (plat->tmr <= 0.0f) breakawayReturn(plat);
        break;
    default: break;
    }
}

void mechUpdate(zPlatform* plat)
{
    const int32_t phase = plat->motion.mech.state;
    // Events go out only when the phase changes, not on each update.
    if (phase == int32_t(plat->state)) return;
    xBase* self = &plat->ent.base;
    const uint8_t mechFlags = plat->motion.asset ? plat->motion.asset->mech.flags : 0;
    // Leaving the wait before the return counts as halfway. Reaching either end phase sends
    // Arrive, and a mechanism not limited to one run also sends it when it sets off forward again.
    if (plat->state == k_XENTMECH_WAIT_RETURN)
        zEntEvent(self, self, kArriveHalfway);
    else if (phase == k_XENTMECH_DONE || phase == k_XENTMECH_UNDONE)
        zEntEvent(self, self, kArrive);
    else if (!(mechFlags & k_XENTMOTIONMECH_ONCE) && (phase == k_XENTMECH_SLIDE_FORTH || phase == k_XENTMECH_ROT_FORTH))
        zEntEvent(self, self, kArrive);
    plat->state = uint16_t(phase);
}

void updateHook(xEnt* ent, xScene* sc, float dt) { zPlatform_Update(ent, sc, dt); }

}  // namespace

void zPlatform_Init(void* object, void* asset)
{
    zPlatform_Init(static_cast<zPlatform*>(object), static_cast<xEntAsset*>(asset));
}

void zPlatform_Init(zPlatform* plat, xEntAsset* asset)
{
    xEnt& ent = plat->ent;
    zEntInit(&plat->ent, asset, kPlatType);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(asset);
    // The platform's own data, the motion and the links lie at fixed offsets in the asset, so
    // those constants have to match the stored layout.
    plat->passet = reinterpret_cast<const zPlatformAsset*>(bytes + kPlatformPartAt);
    ent.subtype = plat->passet->type;
    ent.base.links = ent.base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kPlatformLinksAt) : nullptr;

    ent.update = updateHook;
    ent.move = zPlatform_Move;
    ent.base.eventHandler = zPlatformEventCB;
    ent.transl = zPlatformTranslate;
    ent.render = genericPlatRender;
    plat->am = nullptr;
    plat->bm = nullptr;
    plat->state = 0;
    plat->pflags = 0;
    plat->fmrt = nullptr;
    plat->tmr = 0.0f;
    plat->ctr = 0;
    plat->lastPoint = nullptr;
    plat->moving = 0;
    plat->speed = 1.0f;
    plat->speedChange = 0.0f;

    if (ent.subtype == ZPLATFORM_BREAKAWAY) {
        // A falling platform needs its own collision record: breakawayUpdate finds the floor in
        // it. If the allocation fails, only the timers end the fall.
        ent.collis = static_cast<xEntCollis*>(xMemAlloc(gActiveHeap, sizeof(xEntCollis), 0));
        if (ent.collis) {
            ent.collis->checkMask = 0;
            ent.collis->penMask = 0;
            ent.collis->postCollide = nullptr;
            ent.collis->depenQuery = nullptr;
        }
        plat->am = ent.model;
        const uint32_t broken = plat->passet->breakaway.brokenModelID;
        if (RpAtomic* atomic = broken ? static_cast<RpAtomic*>(xSTFindAsset(broken, nullptr)) : nullptr)
            plat->bm = xEntLoadModel(&ent, atomic);
        // Makes sure the platform starts on the intact model, whatever loading the broken one did
        // to the entity.
        ent.model = plat->am;
        ent.collModel = nullptr;
    } else if (ent.subtype == ZPLATFORM_SPRINGBOARD) {
        buildSpringTable(plat);
    } else if (ent.subtype == ZPLATFORM_FM) {
        // The contents aren't set here; zPlatform_Reset zeroes them.
        plat->fmrt = static_cast<zPlatFMData*>(xMemAlloc(gActiveHeap, sizeof(zPlatFMData), 0));
    }

    xEntMotionInit(&plat->motion, &ent, reinterpret_cast<xEntMotionAsset*>(bytes + kPlatformMotionAt));
    xEntDriveInit(&plat->drive, &ent);
    plat->drive.flags = XENTDRIVE_FOLLOW_HEADING;
    if (isTeeterOrl(asset)) plat->pflags |= ZPLATFORM_TEETER_ORL;
}

void zPlatform_Setup(zPlatform* plat, xScene*)
{
    zEntSetup(&plat->ent);
    sEmitTremble = zParEmitterFind("PAREMIT_PLAT_TREMBLE");
    sEmitBreakaway = zParEmitterFind("PAREMIT_PLAT_BREAKAWAY");
    if (plat->ent.subtype == ZPLATFORM_PADDLE) {
        // The first update snaps it to its start orientation.
        plat->tmr = 1e-9f;
        plat->state = ZPLATFORM_PADDLE_TURN_NEXT;
        plat->ctr = zPlatformPaddleStart(plat);
    }
}

void zPlatform_Reset(zPlatform* plat, xScene* sc)
{
    xEnt& ent = plat->ent;
    if (!ent.asset) return;
    const bool breakaway = ent.subtype == ZPLATFORM_BREAKAWAY;
    // The intact model goes back before zEntReset, so the entity's reset works on it and not on
    // the broken one.
    if (breakaway) {
        ent.model = plat->am;
        ent.collModel = nullptr;
    }
    zEntReset(&plat->ent);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(const_cast<xEntAsset*>(ent.asset));
    xEntMotionInit(&plat->motion, &ent, reinterpret_cast<xEntMotionAsset*>(bytes + kPlatformMotionAt));
    xEntMotionReset(&plat->motion, sc);
    // Overwrites all the flags, a pause included. The teeter model's flag is therefore worked out
    // again further down.
    plat->pflags = ZPLATFORM_ON;

    switch (ent.subtype) {
    case ZPLATFORM_ER: plat->state = 3; break;
    case ZPLATFORM_BREAKAWAY:
        plat->tmr = plat->passet->breakaway.breakDelay;
        breakawayStop(plat, ZPLATFORM_BA_IDLE);
        // The fall pointed the bound at the broken model's matrix, so it has to be pointed back.
        if (ent.model) ent.bound.mat = xModelGetFrame(ent.model);
        break;
    // Starting from the motion's current phase keeps mechUpdate from taking the reset for a change
    // and sending an arrival.
    case ZPLATFORM_MECH: plat->state = uint16_t(plat->motion.mech.state); break;
    case ZPLATFORM_SPRINGBOARD:
        plat->tmr = -1.0f;
        plat->ctr = 0;
        break;
    case ZPLATFORM_PADDLE:
        plat->tmr = 1e-9f;
        plat->state = ZPLATFORM_PADDLE_TURN_NEXT;
        plat->ctr = zPlatformPaddleStart(plat);
        break;
    case ZPLATFORM_FM:
        if (plat->fmrt) std::memset(plat->fmrt, 0, sizeof(*plat->fmrt));
        break;
    default: break;
    }
    // The point it starts from is noted as already reached, so no Arrive is sent for it on the
    // first update.
    if (plat->motion.type == k_XENTMOTIONTYPE_MP) plat->lastPoint = reinterpret_cast<xBase*>(plat->motion.mp.src);

    // Clears bits 2 to 4, then sets bits 3 and 4 again only for a solid platform.
    ent.chkby = uint8_t(ent.chkby & ~0x1C);
    if (plat->passet->flags & ZPLATFORM_ASSET_SOLID) ent.chkby |= 0x18;
    boundUpdate(&ent);
    plat->moving = 0;
    if (isTeeterOrl(ent.asset)) plat->pflags |= ZPLATFORM_TEETER_ORL;
    plat->speed = 1.0f;
    plat->speedChange = 0.0f;
}

void zPlatform_Update(xEnt* ent, xScene* sc, float dt)
{
    zPlatform* plat = asPlat(ent);
    const uint8_t type = ent->subtype;
    if (type != ZPLATFORM_BREAKAWAY) {
        // Once per update whatever the time step, so a pause over n updates
        // takes n updates.
        float s = plat->speed + plat->speedChange;
        // Kept between 0.000001 and 1, so a slowed platform nearly stands still but its step
        // doesn't become 0. With a change of -0.25 a platform at full speed gets there in four
        // updates.
        plat->speed = s < 1e-6f ? 1e-6f : s > 1.0f ? 1.0f : s;
        // Scales everything below, so the motion and the subtype's timers slow down together.
        // Breakaway platforms keep the real step.
        dt *= plat->speed;
    } else if (ent->model) {
        ent->model->alpha = std::fmin(ent->model->alpha + 4.0f * dt, 1.0f);
    }
    // A copy is needed, since the update writes to the model's own matrix and the two are compared
    // at the end.
    const xMat4x3 before = ent->model ? *xModelGetFrame(ent->model) : xMat4x3{};

    xEntUpdate(ent, sc, dt);

    switch (type) {
    case ZPLATFORM_ER: plat->state = uint16_t(plat->motion.er.state); break;
    case ZPLATFORM_BREAKAWAY: breakawayUpdate(plat, dt); break;
    case ZPLATFORM_MECH: mechUpdate(plat); break;
    case ZPLATFORM_SPRINGBOARD: plat->tmr -= dt; break;
    case ZPLATFORM_CONVEYOR: conveyorUpdate(plat, dt); break;
    case ZPLATFORM_TEETER: teeterUpdate(plat, dt); break;
    case ZPLATFORM_PADDLE: zPlatformPaddleUpdate(plat, dt); break;
    case ZPLATFORM_FM:
        if (!(plat->pflags & ZPLATFORM_FM_PAUSED)) zPlatFM_Update(plat, sc, dt);
        break;
    default: break;
    }

    if (plat->motion.type == k_XENTMOTIONTYPE_MP) {
        xBase* point = reinterpret_cast<xBase*>(plat->motion.mp.src);
        // The motion's source point changes when it sets off on the next stretch, which means that
        // point was reached. Arrive goes to the point itself, with the platform as sender.
        if (point != plat->lastPoint) {
            if (point) zEntEvent(&ent->base, point, kArrive);
            plat->lastPoint = point;
        }
    }

    int32_t moving = 0;
    // A teeter is judged by its rotation and a paddle by its running timer; for other types any
    // change of the model's matrix counts.
    if (type == ZPLATFORM_TEETER) {
        moving = ent->frame && !same(ent->frame->oldrot.axis, ent->frame->rot.axis);
    } else if (type == ZPLATFORM_PADDLE) {
        moving = plat->tmr != 0.0f;
    } else if (ent->model) {
        moving = !sameMatrix(before, *xModelGetFrame(ent->model));
    }
    // Sends one event at each start and each stop, not one per frame.
    if (moving != plat->moving) {
        plat->moving = moving;
        zEntEvent(&ent->base, &ent->base, moving ? kStartMoving : kStopMoving);
    }
}

void zPlatform_Move(xEnt* ent, xScene* sc, float dt, xEntFrame* frame)
{
    zPlatform* plat = asPlat(ent);
    xEntMotionMove(&plat->motion, sc, dt, frame);
    // Runs after the motion has moved the platform for this step.
    xEntDriveUpdate(&plat->drive, sc, dt, nullptr);
}

void zPlatformTranslate(xEnt* ent, xVec3* dpos, xMat4x3* dmat)
{
    xEntDefaultTranslate(ent, dpos, dmat);
    xEntMotionTranslate(&asPlat(ent)->motion, dpos, dmat);
}

void genericPlatRender(xEnt* ent)
{
    if (ent->model && xEntIsVisible(ent)) xModelRender(ent->model);
}

void zPlatform_Mount(zPlatform* plat)
{
    // Only an idle platform reacts, so stepping on again during the break neither restarts the
    // delay nor repeats the tremble.
    if (plat->ent.subtype != ZPLATFORM_BREAKAWAY || plat->state != ZPLATFORM_BA_IDLE) return;
    if ((plat->passet->breakaway.flags & ZPLATFORM_BREAK_NOT_SNEAKING) && zEntPlayer_IsSneaking()) {
        plat->state = ZPLATFORM_BA_SNEAKED;
        return;
    }
    plat->state = ZPLATFORM_BA_BREAKING;
    zPlatformTrembleOnBreak(plat);
}

// Stepping off while still sneaking calls the break off; once breaking has begun it goes on
// without the player.
void zPlatform_Dismount(zPlatform* plat)
{
    if (plat->ent.subtype == ZPLATFORM_BREAKAWAY && plat->state == ZPLATFORM_BA_SNEAKED)
        plat->state = ZPLATFORM_BA_IDLE;
}

void zPlatformTrembleOnBreak(zPlatform* plat)
{
    const float delay = plat->passet->breakaway.breakDelay;
    // The shake is set to outlast the break delay by a second: a delay of 0.5 gives 1.5 seconds.
    // With no delay there is no tremble.
    if (delay != 0.0f) zPlatform_Tremble(plat, 0.06f, 25.1327f, 1.0f + delay);
}

namespace {
// A shake of the entity by the frame effects; nothing when either pool is empty.
void addShake(xEnt* ent, const xVec3& disp, float dur, float freq, float alpha)
{
    xFFXShakeState* shake = xFFXShakeAlloc();
    // Both records are needed, so if the second pool is empty the first record is given back
    // instead of leaking.
    xFFX* ffx = shake ? xFFXAlloc() : nullptr;
    if (!ffx) {
        if (shake) xFFXShakeFree(shake);
        return;
    }
    shake->disp = disp;
    shake->dur = dur;
    shake->freq = freq;
    shake->tmr = 0.0f;
    shake->alpha = alpha;
    shake->lval = 0.0f;
    ffx->doEffect = xFFXShakeUpdateEnt;
    ffx->fdata = shake;
    xFFXAddEffect(ent, ffx);
}

void burst(xParEmitter* emitter, const xVec3& at)
{
    if (!emitter) return;
    // Emits 25 times in a single call, so the particles come out as one burst.
    for (int32_t i = 0; i < 25; ++i) zParEmitterEmitAt(emitter, at, 1.0f / 30.0f);
}
}  // namespace

void zPlatform_Tremble(zPlatform* plat, float amplitude, float frequency, float duration)
{
    // Uses the camera's right axis, so the platform shakes sideways as seen on screen wherever the
    // camera stands.
    const xVec3 disp = globals.camera.mat.right * amplitude;
    // The last value is the inverse of the duration, with 0 standing in when the duration is 0 to
    // avoid the division.
    addShake(&plat->ent, disp, duration, frequency, duration != 0.0f ? 1.0f / duration : 0.0f);
    burst(sEmitTremble, *xEntGetCenter(&plat->ent));
}

// The second argument isn't used. The displacement points down and the duration is fixed at one
// second.
void zPlatform_Shake(zPlatform* plat, float, float amplitude, float frequency)
{
    addShake(&plat->ent, {0.0f, -amplitude, 0.0f}, 1.0f, frequency, -7.0f);
}

void zPlatform_BreakawayFallFX(zPlatform* plat, float)
{
    // A copy, so raising the point by half a unit doesn't move the entity's own centre.
    xVec3 at = *xEntGetCenter(&plat->ent);
    at.y += 0.5f;
    burst(sEmitBreakaway, at);
}

const zPlatformSpring* zPlatform_Spring(zPlatform* plat)
{
    if (!plat || plat->ent.subtype != ZPLATFORM_SPRINGBOARD || !plat->passet) return nullptr;
    return &plat->passet->spring;
}

void zPlatform_PlaySpring(zPlatform* plat)
{
    xModelInstance* model = plat ? plat->ent.model : nullptr;
    // A model without a running animation or table is left alone, so callers needn't check whether
    // the platform can spring.
    if (!model || !model->anim || !model->anim->single || !plat->ent.atbl) return;
    if (xAnimState* spring = xAnimTableGetState(plat->ent.atbl, "Spring"))
        xAnimPlaySetState(model->anim->single, spring, 0.0f);
}

bool zPlatform_ShakesOnMount(const zPlatform* plat)
{
    return plat && plat->passet && (plat->passet->flags & ZPLATFORM_ASSET_SHAKE);
}

bool zPlatform_AcceptsHit(const xEnt* ent, uint32_t kind)
{
    if (!ent || ent->subtype != ZPLATFORM_PADDLE || !ent->asset) return false;
    const zPlatform* plat = reinterpret_cast<const zPlatform*>(ent);
    // One shared bit is enough: flags of 5 accept kind 4 but refuse kind 2. The subtype is checked
    // before the cast, so other entities can be passed in.
    return plat->passet && (plat->passet->paddle.flags & kind) != 0;
}

// The entity's bits: enabled and visible; every other field comes back from
// the asset at reset.
void zPlatform_Save(zPlatform* o, xSerial* s) { zEntSave(&o->ent, s); }
void zPlatform_Load(zPlatform* o, xSerial* s) { zEntLoad(&o->ent, s); }
