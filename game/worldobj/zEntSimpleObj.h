#pragma once
// Simple objects: scenery props with a model that events show, hide, make
// solid or not, or turn into the sky dome. The manager keeps the scene's
// simple objects and updates and draws them itself.

#include "engine/entity/xEnt.h"
#include "game/entity/zEnt.h"

struct zEntSimpleObj {
    zEnt ent;
    const uint8_t* sasset;  // the asset past its entity part
    uint32_t sflags;
    void* anim;  // a bone animation of its own, or null
    float animTime;
};

// Collision flags bit 1 of the asset's own part: the object is solid.
inline constexpr uint32_t kSimpleAssetOwnPart = 84;
inline constexpr uint32_t kSimpleAssetLinks = 96;

void zEntSimpleObj_Init(void* object, void* asset);
void zEntSimpleObj_Init(zEntSimpleObj* obj, xEntAsset* asset, bool track);
void zEntSimpleObj_Reset(zEntSimpleObj* obj, xScene* sc);
void zEntSimpleObj_Update(zEntSimpleObj* obj, xScene* sc, float dt);
void zEntSimpleObj_Render(xEnt* ent);
struct xEntFrame;
// The do-nothing move hook of driven props.
void zEntSimpleObj_Move(xEnt* ent, xScene* sc, float dt, xEntFrame* frame);
int32_t zEntSimpleObjEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

struct RpWorld;
void zEntSimpleObj_MgrCustomUpdate(float dt);
void zEntSimpleObj_MgrUpdateRender(RpWorld* world, float dt);
void zEntSimpleObj_MgrCustomRender();

class xSerial;
void zEntSimpleObj_Save(zEntSimpleObj* o, xSerial* s);
void zEntSimpleObj_Load(zEntSimpleObj* o, xSerial* s);
void zEntSimpleObj_Setup(zEntSimpleObj* obj);
// The simple objects' manager over the scene's simple objects (a slice of
// the all-entity list).
void zEntSimpleObj_MgrInit(xEnt** entList, uint32_t entCount);
// How many props the manager batched and how many keep their own hooks.
uint32_t zEntSimpleObj_MgrBatchedCount();
uint32_t zEntSimpleObj_MgrCustomCount();
