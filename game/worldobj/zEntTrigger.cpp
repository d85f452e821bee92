/*
 * Turns a volume into events and answers hit tests against it. Initialisation reads the shape from
 * the asset and, for a box, builds the matrix and half extents that both the point test and the
 * sphere test rely on. The update walks the links, finds the object a link watches, asks the point
 * test whether it is inside and sends the link when the answer has changed. That memory lives in
 * the link's source event, not in the trigger, so the link data must stay writable.
 */
#include "game/worldobj/zEntTrigger.h"

#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "platform/math/iMath3.h"

namespace {
constexpr uint32_t kTrigType = 0x54524947;  // 'TRIG'
constexpr uint8_t kBaseTrigger = 1;
constexpr uint32_t kEventReset = 10;

const zEntTriggerAssetData* partOf(const xEntAsset* a)
{
    return reinterpret_cast<const zEntTriggerAssetData*>(reinterpret_cast<const uint8_t*>(a) + kTriggerPartAt);
}

void updateHook(xEnt* ent, xScene* sc, float dt) { zEntTriggerUpdate(static_cast<zEntTrigger*>(ent), sc, dt); }

// Where a watched object stands: the centre of its bound sphere, else its
// model's frame. Anything else (not an entity, or neither) is nowhere and
// so never inside.
const xVec3* testPoint(xBase* b)
{
    // The flag has to be checked before the cast, since a plain base object has no bound or model
    // to read.
    if (!(b->flags & XBASE_ENTITY)) return nullptr;
    xEnt* e = reinterpret_cast<xEnt*>(b);
    if (e->bound.type == k_XBOUNDTYPE_SPHERE) return &e->bound.sph.center;
    if (e->model && e->model->mat) return &xModelGetFrame(e->model)->pos;
    return nullptr;
}

// Sends a watching link by hand, under the source event it stands for.
void fire(zEntTrigger* trig, const xLinkAsset& link, uint32_t sourceEvent)
{
    // A target that cannot be found means nothing is sent, although the caller has already changed
    // the link's state. A missing widget does not stop the event; it goes out with null.
    xBase* target = zSceneFindObject(link.targetId);
    if (!target) return;
    xBase* widget = link.paramObjectId ? zSceneFindObject(link.paramObjectId) : nullptr;
    zEntEvent(&trig->base, sourceEvent, target, link.targetEvent, link.params, widget, 0);
}
}  // namespace

void zEntTriggerInit(void* object, void* asset)
{
    zEntTriggerInit(static_cast<zEntTrigger*>(object), static_cast<xEntAsset*>(asset));
}

void zEntTriggerInit(zEntTrigger* trig, xEntAsset* asset)
{
    zEntInit(trig, asset, kTrigType);
    trig->triggerMatrix = {};
    trig->triggerBox = {};
    if (asset->subtype == kTriggerBox) {
        // The corners are given around the position in the unrotated frame.
        const zEntTriggerAssetData* t = partOf(asset);
        xMat3x3Euler(&trig->triggerMatrix, &asset->ang);
        // The box turns about the entity's position, so the middle is rotated as an offset and the
        // position added back. The half extents come out as (p[0] - p[1]) / 2, so p[0] must be the
        // larger corner on each axis: p[0] = (4,2,6) and p[1] = (0,0,0) give upper (2,1,3) and
        // lower (-2,-1,-3).
        const xVec3 a = t->p[1] - asset->pos;
        const xVec3 b = t->p[0] - asset->pos;
        xVec3 mid;
        xVec3Lerp(&mid, &a, &b, 0.5f);
        xVec3 centre;
        xMat3x3RMulVec(&centre, &trig->triggerMatrix, &mid);
        trig->triggerMatrix.pos = centre + asset->pos;
        const xVec3 h = (a - b) * -0.5f;
        trig->triggerBox.upper = h;
        trig->triggerBox.lower = -h;
    }
    trig->update = updateHook;
    trig->move = nullptr;
    trig->base.eventHandler = zEntTriggerEventCB;
    trig->base.links = asset->base.linkCount
                           ? reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(asset) + kTriggerLinksAt)
                           : nullptr;
    trig->entered = 0;
    trig->stateFlags = 0;
}

void zEntTriggerUpdate(zEntTrigger* trig, xScene*, float)
{
    // While disabled, the links keep their last state, so a crossing made meanwhile is noticed at
    // the first update after enabling.
    if (!xBaseIsEnabled(&trig->base) || !trig->base.links) return;
    for (uint32_t i = 0; i < trig->base.linkCount; ++i) {
        // The link keeps the watched entity's state in its source event, in
        // the loaded asset.
        xLinkAsset& link = const_cast<xLinkAsset&>(trig->base.links[i]);
        if (!link.senderId) continue;
        // Relies on the four watching events being consecutive, 212 to 215; links with other
        // source events are left to ordinary dispatch.
        if (link.sourceEvent < kTriggerEnterEntity || link.sourceEvent > kTriggerExitFlagged) continue;
        xBase* watched = zSceneFindObject(link.senderId);
        const xVec3* p = watched ? testPoint(watched) : nullptr;
        // An object that is not found or has no test point takes the outside branch, so one that
        // disappears while inside still fires its exit link.
        if (p && zEntTriggerPointInside(*trig, *p)) {
            if (link.sourceEvent == kTriggerEnterEntity) {
                // The state is stored before sending, so a handler that runs during the call
                // already sees the entity as inside and cannot make this link fire twice. The
                // plain event is passed by hand because the link now holds the flagged one.
                link.sourceEvent = kTriggerEnterFlagged;
                fire(trig, link, kTriggerEnterEntity);
            }
            // An exit link is armed silently and needs to have seen the entity inside first: 213
            // becomes 215 on entry, then returns to 213 and fires on leaving. An entity that
            // starts outside therefore sends no exit.
            if (link.sourceEvent == kTriggerExitEntity) link.sourceEvent = kTriggerExitFlagged;
        } else {
            if (link.sourceEvent == kTriggerExitFlagged) {
                link.sourceEvent = kTriggerExitEntity;
                fire(trig, link, kTriggerExitEntity);
            }
            // Rearms the enter link without sending anything, so the next entry fires again.
            if (link.sourceEvent == kTriggerEnterFlagged) link.sourceEvent = kTriggerEnterEntity;
        }
    }
}

void zEntTriggerReset(zEntTrigger* trig)
{
    // Clears the inside flags before the entity reset. The links' source events are not rewritten
    // here.
    trig->entered = 0;
    trig->stateFlags = 0;
    zEntReset(trig);
}

int32_t zEntTriggerEventCB(xBase*, xBase* to, uint32_t event, const float*, xBase*)
{
    // The type is checked before the downcast. The result is 1 whether or not the event was
    // handled.
    if (event == kEventReset && to && to->baseType == kBaseTrigger)
        zEntTriggerReset(static_cast<zEntTrigger*>(reinterpret_cast<xEnt*>(to)));
    return 1;
}

const zEntTriggerAssetData* zEntTriggerAsset(const zEntTrigger& trig)
{
    return trig.asset ? partOf(trig.asset) : nullptr;
}

zEntTrigger* zEntTriggerFromEnt(xEnt* ent)
{
    // Requiring an asset means zEntTriggerAsset gives a non-null part for the trigger returned.
    if (!ent || ent->base.baseType != kBaseTrigger || !ent->asset) return nullptr;
    return static_cast<zEntTrigger*>(ent);
}

bool zEntTriggerPointInside(const zEntTrigger& trig, const xVec3& point)
{
    const zEntTriggerAssetData* t = zEntTriggerAsset(trig);
    if (!t) return false;
    xIsect isx = {};
    switch (trig.subtype) {
    case kTriggerBox: {
        xVec3 local;
        // The matrix sits at the box centre, so in local space the box is symmetric about the
        // origin and an axis-aligned test is enough.
        xMat4x3Tolocal(&local, &trig.triggerMatrix, &point);
        iBoxIsectVec(&trig.triggerBox, &local, &isx);
        break;
    }
    case kTriggerSphere:
    case kTriggerDisc: {
        const xSphere s = {t->p[0], t->p[1].x};
        iSphereIsectVec(&s, &point, &isx);
        break;
    }
    case kTriggerCylinder: {
        const xCylinder c = {t->p[0], t->p[1].x, t->p[1].y};
        iCylinderIsectVec(&c, &point, &isx);
        break;
    }
    default:
        return false;
    }
    // A point exactly on the surface has distance 0 and counts as inside.
    return isx.penned <= 0.0f;
}

bool zEntTriggerHitsSphere(const zEntTrigger& trig, const xSphere& sphere, const xVec3& velocity)
{
    const zEntTriggerAssetData* t = zEntTriggerAsset(trig);
    if (!t || !xBaseIsEnabled(&trig.base)) return false;
    // A velocity at right angles to the direction, or none at all, is refused too: with direction
    // (0,0,1), velocity (3,0,0) gives 0 and fails, while (3,0,1) gives 1 and goes on to the shape
    // test.
    if ((t->flags & kTriggerOneWay) && velocity.dot(t->direction) <= 0.0f) return false;
    switch (trig.subtype) {
    case kTriggerBox: return xSphereHitsOBB(sphere, trig.triggerBox, trig.triggerMatrix);
    case kTriggerSphere: return xSphereHitsSphere(sphere.center, sphere.r, t->p[0], t->p[1].x);
    case kTriggerCylinder: return xSphereHitsVCylinder(sphere.center, sphere.r, t->p[0], t->p[1].x, t->p[1].y);
    case kTriggerDisc: return xSphereHitsVCircle(sphere.center, sphere.r, t->p[0], t->p[1].x);
    default: return false;
    }
}

// The entity's bits: enabled and visible; nothing of the trigger's own.
void zEntTriggerSave(zEntTrigger* o, xSerial* s) { xEntSave(o, s); }
void zEntTriggerLoad(zEntTrigger* o, xSerial* s) { xEntLoad(o, s); }
