#include "game/worldobj/zEntTrigger.h"

#include "engine/collision/xCollide.h"
#include "platform/math/iMath3.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"

namespace {

constexpr uint32_t kTriggerType = 0x54524947;  // 'TRIG'

enum : uint16_t {
    kEnterEntity = 212,
    kExitEntity = 213,
    kEnterFlagged = 214,  // an EnterEntity link whose entity is inside
    kExitFlagged = 215,   // an ExitEntity link whose entity is inside
    kReset = 10,
};

void updateHook(xEnt* ent, xScene* sc, float dt) { zEntTriggerUpdate(reinterpret_cast<zEntTrigger*>(ent), sc, dt); }

// Where a watched object stands: its bound sphere's centre, else its model's
// frame; null when it has neither.
const xVec3* testPoint(const xBase* b) {
    if (!(b->flags & XBASE_ENTITY)) return nullptr;
    const xEnt* e = reinterpret_cast<const xEnt*>(b);
    if (e->bound.type == k_XBOUNDTYPE_SPHERE) return &e->bound.sph.center;
    if (e->model) return &xModelGetFrame(e->model)->pos;
    return nullptr;
}

void fire(zEntTrigger* trig, const xLinkAsset& link, uint32_t sourceEvent) {
    xBase* target = zSceneFindObject(link.targetId);
    if (!target) return;
    xBase* widget = link.paramObjectId ? zSceneFindObject(link.paramObjectId) : nullptr;
    zEntEvent(&trig->ent.base, sourceEvent, target, link.targetEvent, link.params, widget, 0);
}

}  // namespace

void zEntTriggerInit(void* object, void* asset) {
    zEntTriggerInit(static_cast<zEntTrigger*>(object), static_cast<xEntAsset*>(asset));
}

void zEntTriggerInit(zEntTrigger* trig, xEntAsset* asset) {
    zEntInit(&trig->ent, asset, kTriggerType);
    trig->triggerMatrix = {};
    trig->triggerBox = {};
    const xTriggerAsset* ta = zEntTriggerAsset(*trig);
    if (trig->ent.subtype == kTriggerBox) {
        xMat3x3Euler(&trig->triggerMatrix, &asset->ang);
        const xVec3 a = ta->p[1] - asset->pos;
        const xVec3 b = ta->p[0] - asset->pos;
        xVec3 mid;
        xVec3Lerp(&mid, &a, &b, 0.5f);
        xVec3 centre;
        xMat3x3RMulVec(&centre, &trig->triggerMatrix, &mid);
        trig->triggerMatrix.pos = centre + asset->pos;
        const xVec3 half = (a - b) * -0.5f;
        trig->triggerBox.upper = half;
        trig->triggerBox.lower = -half;
    }
    trig->ent.update = updateHook;
    trig->ent.move = nullptr;
    trig->ent.base.eventHandler = zEntTriggerEventCB;
    trig->ent.base.links = trig->ent.base.linkCount
                               ? reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(asset) + kTriggerAssetLinks)
                               : nullptr;
    trig->entered = 0;
}

const xTriggerAsset* zEntTriggerAsset(const zEntTrigger& trig) {
    return reinterpret_cast<const xTriggerAsset*>(reinterpret_cast<const uint8_t*>(trig.ent.asset) + kTriggerAssetOwnPart);
}

bool zEntTriggerHitsPoint(const zEntTrigger& trig, const xVec3& point) {
    const xTriggerAsset* ta = zEntTriggerAsset(trig);
    xIsect isx{};
    switch (trig.ent.subtype) {
    case kTriggerBox: {
        xVec3 local;
        xMat4x3Tolocal(&local, &trig.triggerMatrix, &point);
        iBoxIsectVec(&trig.triggerBox, &local, &isx);
        return isx.penned <= 0.0f;
    }
    case kTriggerSphere:
    case kTriggerDisc: {
        const xSphere s = {ta->p[0], ta->p[1].x};
        iSphereIsectVec(&s, &point, &isx);
        return isx.penned <= 0.0f;
    }
    case kTriggerCylinder: {
        // From the centre point up by the height.
        const float radius = ta->p[1].x, height = ta->p[1].y;
        const float dx = point.x - ta->p[0].x, dz = point.z - ta->p[0].z, dy = point.y - ta->p[0].y;
        return dy >= 0.0f && dy <= height && dx * dx + dz * dz <= radius * radius;
    }
    default: return false;
    }
}

bool zEntTriggerHitsSphere(const zEntTrigger& trig, const xSphere& sphere, const xVec3& velocity) {
    if (!xBaseIsEnabled(&trig.ent.base)) return false;
    const xTriggerAsset* ta = zEntTriggerAsset(trig);
    if ((ta->flags & kTriggerOneWay) && velocity.dot(ta->direction) <= 0.0f) return false;
    switch (trig.ent.subtype) {
    case kTriggerBox: return xSphereHitsOBB(sphere, trig.triggerBox, trig.triggerMatrix);
    case kTriggerSphere: return xSphereHitsSphere(sphere, xSphere{ta->p[0], ta->p[1].x});
    case kTriggerCylinder: return xSphereHitsVCylinder(sphere.center, sphere.r, ta->p[0], ta->p[1].x, ta->p[1].y);
    case kTriggerDisc: return xSphereHitsVCircle(sphere.center, sphere.r, ta->p[0], ta->p[1].x);
    default: return false;
    }
}

void zEntTriggerUpdate(zEntTrigger* trig, xScene*, float) {
    if (!xBaseIsEnabled(&trig->ent.base) || !trig->ent.base.links) return;
    for (uint32_t i = 0; i < trig->ent.base.linkCount; ++i) {
        // The link records the watched entity's state in its source event.
        xLinkAsset& link = const_cast<xLinkAsset&>(trig->ent.base.links[i]);
        if (!link.senderId) continue;
        if (link.sourceEvent < kEnterEntity || link.sourceEvent > kExitFlagged) continue;
        const xBase* watched = zSceneFindObject(link.senderId);
        const xVec3* p = watched ? testPoint(watched) : nullptr;
        const bool inside = p && zEntTriggerHitsPoint(*trig, *p);
        if (inside) {
            if (link.sourceEvent == kEnterEntity) {
                link.sourceEvent = kEnterFlagged;
                fire(trig, link, kEnterEntity);
            }
            if (link.sourceEvent == kExitEntity) link.sourceEvent = kExitFlagged;
        } else {
            if (link.sourceEvent == kExitFlagged) {
                link.sourceEvent = kExitEntity;
                fire(trig, link, kExitEntity);
            }
            if (link.sourceEvent == kEnterFlagged) link.sourceEvent = kEnterEntity;
        }
    }
}

int32_t zEntTriggerEventCB(xBase*, xBase* to, uint32_t toEvent, const float*, xBase*) {
    if (toEvent == kReset) zEntTriggerReset(reinterpret_cast<zEntTrigger*>(to));
    return 1;
}

void zEntTriggerReset(zEntTrigger* trig) {
    trig->entered = 0;
    zEntReset(&trig->ent);
}

// The entity bits only: enabled and visible.
void zEntTriggerSave(zEntTrigger* o, xSerial* s) { xEntSave(&o->ent, s); }
void zEntTriggerLoad(zEntTrigger* o, xSerial* s) { xEntLoad(&o->ent, s); }
