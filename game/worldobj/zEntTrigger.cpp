#include "game/worldobj/zEntTrigger.h"

#include "engine/entity/xEnt.h"
#include "engine/objects/xBase.h"
#include "engine/serial/xserializer.h"
#include "platform/math/iMath3.h"

namespace {
constexpr uint32_t kTrigType = 0x54524947;  // 'TRIG'
constexpr uint8_t kBaseTrigger = 1;
constexpr uint32_t kEventReset = 10;

const zEntTriggerAssetData* partOf(const xEntAsset* a)
{
    return reinterpret_cast<const zEntTriggerAssetData*>(a + 1);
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
        const zEntTriggerAssetData* t = partOf(asset);
        xMat3x3Euler(&trig->triggerMatrix, &asset->ang);
        const xVec3 a = t->p[1] - asset->pos;
        const xVec3 b = t->p[0] - asset->pos;
        const xVec3 mid = (a + b) * 0.5f;
        xVec3 centre;
        xMat3x3RMulVec(&centre, &trig->triggerMatrix, &mid);
        trig->triggerMatrix.pos = centre + asset->pos;
        const xVec3 h = (a - b) * -0.5f;
        trig->triggerBox.upper = h;
        trig->triggerBox.lower = -h;
    }
    trig->move = nullptr;
    trig->base.eventHandler = zEntTriggerEventCB;
    trig->base.links = asset->base.linkCount
                           ? reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(asset) + kTriggerLinksAt)
                           : nullptr;
    trig->entered = 0;
}

void zEntTriggerReset(zEntTrigger* trig)
{
    trig->entered = 0;
    zEntReset(trig);
}

int32_t zEntTriggerEventCB(xBase*, xBase* to, uint32_t event, const float*, xBase*)
{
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
    return isx.penned <= 0.0f;
}

// The entity bits: enabled and visible; nothing of the trigger's own.
void zEntTriggerSave(zEntTrigger* o, xSerial* s) { xEntSave(o, s); }
void zEntTriggerLoad(zEntTrigger* o, xSerial* s) { xEntLoad(o, s); }
