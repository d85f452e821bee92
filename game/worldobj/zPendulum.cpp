/*
 * Swings entities with the engine's pendulum motion and sends Swoosh as the swing passes two
 * points of its period. zPendulum_Init installs the hooks, so the entity update reaches
 * zPendulum_Update and movement goes through zPendulum_Move. zPendulum_Reset works out the two
 * Swoosh times, and each update compares them with the stretch of motion time just covered. A
 * reset is therefore needed before the first update.
 */
#include "game/worldobj/zPendulum.h"

#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "game/collision/zCollGeom.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zEntEventCommon.h"

namespace {
constexpr uint32_t kPendType = 0x50454E44;  // 'PEND'
constexpr float kTwoPi = 6.28318530718f;
enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kRun = 18,
    kStop = 19,
    kCollisionOn = 83,
    kCollisionOff = 84,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kAnimFirst = 195,
    kAnimLast = 202,
    kSwoosh = 228,
    kSetUpdateDistance = 377,
    kLaunchShrapnel = 469,
    kFastVisible = 503,
    kFastInvisible = 504,
    kCameraCollideOff = 520,
    kCameraCollideOn = 521,
};

// An unchecked cast: the entity has to be one set up by zPendulum_Init.
_zPendulum* asPend(xEnt* e) { return static_cast<_zPendulum*>(static_cast<zEnt*>(e)); }

void update(xEnt* e, xScene* sc, float dt) { zPendulum_Update(asPend(e), sc, dt); }

xEntMotionAsset* motionAsset(const _zPendulum* p) {
    return reinterpret_cast<xEntMotionAsset*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(p->asset)) +
                                              kPendulumMotionAt);
}

// Into (0, 1], once each way.
float wrapUnit(float v) {
    // Turns -0.25 into 0.75 and 0 into 1, so a point at the very start of the period is placed at
    // its end.
    if (v <= 0.0f) v += 1.0f;
    if (v > 1.0f) v -= 1.0f;
    return v;
}

// Switching collision on also rebuilds the bound at the model's current position, if there is a
// model and a bound hook.
void setCollision(xEnt* e, bool on) {
    e->chkby = on ? 0x18 : 0;
    if (on && e->bupdate && e->model) e->bupdate(e, &xModelGetFrame(e->model)->pos);
}
}  // namespace

void zPendulum_Move(xEnt* e, xScene* sc, float dt, xEntFrame* frame) { xEntMotionMove(&asPend(e)->motion, sc, dt, frame); }

// The motion has to shift along with the entity, or the swing would carry on around the old place.
void zPendulumTranslate(xEnt* e, xVec3* dpos, xMat4x3* dmat) {
    xEntDefaultTranslate(e, dpos, dmat);
    xEntMotionTranslate(&asPend(e)->motion, dpos, dmat);
}

void zPendulum_Init(void* object, void* asset) {
    zPendulum_Init(static_cast<_zPendulum*>(static_cast<zEnt*>(static_cast<xEnt*>(object))), static_cast<xEntAsset*>(asset));
}

void zPendulum_Init(_zPendulum* p, xEntAsset* asset) {
    zEntInit(p, asset, kPendType);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(asset);
    p->base.links = p->base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kPendulumLinksAt) : nullptr;
    p->update = update;
    p->move = zPendulum_Move;
    p->base.eventHandler = zPendulumEventCB;
    p->transl = zPendulumTranslate;
    zEntReset(p);
    xEntMotionInit(&p->motion, p, motionAsset(p));
}

// The entity bits: enabled and visible.
void zPendulum_Save(_zPendulum* o, xSerial* s) { zEntSave(o, s); }
void zPendulum_Load(_zPendulum* o, xSerial* s) { zEntLoad(o, s); }

void zPendulum_Setup(_zPendulum* p, xScene*) {
    if (p->asset) zEntSetup(p);
}

void zPendulum_Reset(_zPendulum* p, xScene* sc) {
    if (!p->asset) return;
    zEntReset(p);
    // The motion is set up again from the asset, which drops whatever the swing had gathered so
    // far.
    xEntMotionInit(&p->motion, p, motionAsset(p));
    xEntMotionReset(&p->motion, sc);
    p->lt = 0.0f;
    const xEntPenData& pen = p->motion.asset->pen;
    // The phase is in radians and is turned into a share of the period. With phase 0 and period 2
    // the points are 2 and 1; with a phase of a quarter turn they are 1.5 and 0.5.
    p->q1t = wrapUnit(1.0f - pen.phase / kTwoPi) * pen.period;
    p->q3t = wrapUnit(0.5f - pen.phase / kTwoPi) * pen.period;
}

void zPendulum_Update(_zPendulum* p, xScene* sc, float dt) {
    xEntUpdate(p, sc, dt);
    const float now = p->motion.t;
    float t = now;
    // The motion time has wrapped if it is below the last one. With period 2, a step from 1.9 to
    // 0.1 is treated as 1.9 to 2.1, which catches a point at 2.
    if (t < p->lt) t += p->motion.asset->pen.period;
    // The start of the stretch counts and its end doesn't, so a point that falls exactly between
    // two updates sends one Swoosh, not two.
    if ((p->lt <= p->q1t && p->q1t < t) || (p->lt <= p->q3t && p->q3t < t)) zEntEvent(&p->base, &p->base, kSwoosh);
    // Keeps the unextended time, so the next comparison is again within one period.
    p->lt = now;
}

int32_t zPendulumEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase* widget) {
    _zPendulum* p = asPend(reinterpret_cast<xEnt*>(to));
    if (!p->asset) return 1;
    switch (toEvent) {
    case kVisible:
    case kFastVisible: xEntShow(p); break;
    case kInvisible:
    case kFastInvisible: xEntHide(p); break;
    case eEventReset: zPendulum_Reset(p, zSceneGetCurrent()); break;
    case kRun: xEntMotionRun(&p->motion); break;
    case eEventStop: xEntMotionStop(&p->motion); break;
    case kCollisionVisibleOn:
        xEntShow(p);
        setCollision(p, true);
        break;
    case kCollisionOn: setCollision(p, true); break;
    case kCollisionVisibleOff:
        xEntHide(p);
        setCollision(p, false);
        break;
    case kCollisionOff: setCollision(p, false); break;
    case kSetUpdateDistance: zEntEventSetUpdateDistance(p, toParam); break;
    case kLaunchShrapnel: zEntEventLaunchShrapnel(p, widget); break;
    case kCameraCollideOff: zCollGeom_CamDisable(p); break;
    case kCameraCollideOn: zCollGeom_CamEnable(p); break;
    default:
        // The animation events are a contiguous range of ids, so they are tested here instead of
        // having a case each.
        if (toEvent >= kAnimFirst && toEvent <= kAnimLast) zEntAnimEvent(p, toEvent, toParam);
        break;
    }
    return 1;
}
