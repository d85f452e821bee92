#include "game/worldobj/zEntSimpleObj.h"

#include "engine/env/xEnv.h"
#include "engine/light/xLightKit.h"
#include "engine/model/xModel.h"
#include "platform/env/iEnv.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/sky/xSkyDome.h"
#include "game/scene/zScene.h"

namespace {

constexpr uint32_t kSimpleType = 0x53494D50;  // 'SIMP'
constexpr uint8_t kTrackBaseType = 63;
constexpr uint8_t kSolidBit = 0x2;
constexpr uint8_t kCheckedBySolid = 0x18;
constexpr uint8_t kPenetratedBy = 0x10;

enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kDestroy = 22,
    kCollisionOn = 83,
    kCollisionOff = 84,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kAnimFirst = 195,
    kAnimLast = 202,
    kSetAsSkydome = 306,
    kFastVisible = 503,
    kFastInvisible = 504,
};

// The manager's objects: every simple object of the scene is on the custom
// list until the batched draw is built.
xEnt** sCustom = nullptr;
uint32_t sCustomCount = 0;

bool solid(const zEntSimpleObj* o) { return o->sasset && (o->sasset[8] & kSolidBit); }

void updateBound(xEnt* ent) {
    if (ent->bupdate && ent->model) ent->bupdate(ent, &xModelGetFrame(ent->model)->pos);
}

void setCollision(xEnt* ent, bool on) {
    ent->chkby = on ? kCheckedBySolid : 0;
    updateBound(ent);
}

void updateHook(xEnt* ent, xScene* sc, float dt) { zEntSimpleObj_Update(reinterpret_cast<zEntSimpleObj*>(ent), sc, dt); }

}  // namespace

void zEntSimpleObj_Init(void* object, void* asset) {
    zEntSimpleObj_Init(static_cast<zEntSimpleObj*>(object), static_cast<xEntAsset*>(asset), false);
}

void zEntSimpleObj_Init(zEntSimpleObj* obj, xEntAsset* asset, bool track) {
    zEntInit(&obj->ent, asset, kSimpleType);
    if (track) obj->ent.base.baseType = kTrackBaseType;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(asset);
    obj->sasset = bytes + kSimpleAssetOwnPart;
    obj->sflags = 0;
    obj->ent.pflags = 0;
    obj->ent.penby = kPenetratedBy;
    obj->ent.chkby = solid(obj) ? kCheckedBySolid : 0;
    obj->ent.move = nullptr;
    obj->ent.update = updateHook;
    obj->ent.render = zEntSimpleObj_Render;
    obj->ent.base.eventHandler = zEntSimpleObjEventCB;
    obj->ent.base.links =
        obj->ent.base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + (track ? 156 : kSimpleAssetLinks)) : nullptr;
    // The props' own bone animations come with the batched draw.
    obj->animTime = 0.0f;
    zEntReset(&obj->ent);
}

void zEntSimpleObj_Reset(zEntSimpleObj* obj, xScene*) {
    zEntReset(&obj->ent);
    obj->animTime = 0.0f;
    obj->ent.chkby = static_cast<uint8_t>(obj->ent.chkby & ~0x1C);
    if (solid(obj)) obj->ent.chkby |= kCheckedBySolid;
    updateBound(&obj->ent);
}

void zEntSimpleObj_Update(zEntSimpleObj* obj, xScene* sc, float dt) { zEntUpdate(&obj->ent, sc, dt); }

void zEntSimpleObj_Render(xEnt* ent) {
    if (ent->model && xEntIsVisible(ent)) xModelRender(ent->model);
}

int32_t zEntSimpleObjEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase*) {
    zEntSimpleObj* obj = reinterpret_cast<zEntSimpleObj*>(to);
    xEnt* ent = &obj->ent;
    switch (toEvent) {
    case kVisible:
    case kFastVisible: xEntShow(ent); break;
    case kInvisible:
    case kFastInvisible:
    case kDestroy: xEntHide(ent); break;
    case kReset: zEntSimpleObj_Reset(obj, zSceneGetCurrent()); break;
    case kCollisionOn: setCollision(ent, true); break;
    case kCollisionOff: setCollision(ent, false); break;
    case kCollisionVisibleOn:
        xEntShow(ent);
        setCollision(ent, true);
        break;
    case kCollisionVisibleOff:
        xEntHide(ent);
        setCollision(ent, false);
        break;
    case kSetAsSkydome:
        xSkyDome_AddEntity(ent, toParam ? int32_t(toParam[0]) : 0, toParam ? int32_t(toParam[1]) : 0);
        break;
    default:
        if (toEvent >= kAnimFirst && toEvent <= kAnimLast) zEntAnimEvent(&obj->ent, toEvent, toParam);
        break;
    }
    return 1;
}

void zEntSimpleObj_MgrInit(xEnt** entList, uint32_t entCount) {
    sCustom = entList;
    sCustomCount = entList ? entCount : 0;
}

void zEntSimpleObj_MgrCustomUpdate(float dt) {
    zScene* s = zSceneGetCurrent();
    for (uint32_t i = 0; i < sCustomCount; ++i) {
        xEnt* ent = sCustom[i];
        if (ent->update && !(ent->base.flags & XBASE_CULLED)) ent->update(ent, s, dt);
    }
}

// Nothing is batched yet: every simple object is drawn from the custom list.
void zEntSimpleObj_MgrUpdateRender(RpWorld*, float) {}

void zEntSimpleObj_MgrCustomRender() {
    zScene* s = zSceneGetCurrent();
    RpWorld* world = s && s->env && s->env->geom ? s->env->geom->world : nullptr;
    for (uint32_t i = 0; i < sCustomCount; ++i) {
        xEnt* ent = sCustom[i];
        if (!ent->render) continue;
        xLightKit_Enable(ent->lightKit, world);
        ent->render(ent);
    }
    xLightKit_Enable(nullptr, world);
}

// The entity bits: enabled and visible.
void zEntSimpleObj_Save(zEntSimpleObj* o, xSerial* s) { xEntSave(&o->ent, s); }
void zEntSimpleObj_Load(zEntSimpleObj* o, xSerial* s) { xEntLoad(&o->ent, s); }
void zEntSimpleObj_Setup(zEntSimpleObj* obj) { zEntSetup(&obj->ent); }
