#pragma once
// Destructible objects: props that take a number of hits of the kinds their
// asset accepts, may show a damaged model, and break with a model swap or by
// vanishing, with debris, a particle burst, a sound and a rumble near the
// player.

#include <cstdint>

#include "engine/game_services.h"
#include "game/entity/zEnt.h"

struct xSFXAsset;
struct xParEmitter;

// The object's part of its asset (bytes 84 to 140; the links follow).
struct zEntDestructObjAsset {
    uint32_t unused0[2];
    uint32_t hitPoints;
    uint32_t unused1;
    uint32_t hitMask;       // the hit kinds that damage it
    uint8_t collFlags;      // bit 1: solid
    uint8_t fxKind;         // 0 none, 1 dust, 2 explosion, 3 web
    uint8_t unused2[10];
    uint32_t destroyShrapnelID;
    uint32_t hitShrapnelID;
    uint32_t destroySfxID;
    uint32_t hitSfxID;
    uint32_t hitModelID;
    uint32_t destroyModelID;
};
static_assert(sizeof(zEntDestructObjAsset) == 56, "destructible part as stored");

inline constexpr uint32_t kDestructPartAt = 84;
inline constexpr uint32_t kDestructLinksAt = 140;

enum : uint32_t { ZDESTRUCT_ALIVE = 0, ZDESTRUCT_INTACT = 1, ZDESTRUCT_DESTROYED = 2 };
// Hit kinds.
enum : uint32_t {
    ZDESTRUCT_HIT_PLAYER = 0x200,
    ZDESTRUCT_HIT_SLAM = 0x400,
    ZDESTRUCT_HIT_THROWN = 0x800,
    ZDESTRUCT_HIT_MELEE = 0x1000,
    ZDESTRUCT_HIT_BOUNCE = 0x2000,
    ZDESTRUCT_HIT_BASH = 0x4000,
    ZDESTRUCT_HIT_BOULDER = 0x8000,
    ZDESTRUCT_HIT_MISSILE = 0x10000,
    ZDESTRUCT_HIT_LASER = 0x40000,
};

struct zEntDestructObj : zEnt {
    const zEntDestructObjAsset* dasset;
    uint32_t state;
    uint32_t healthCnt;
    float fx_timer;        // seconds of the burst still to emit
    xParEmitter* fx_emitter;
    uint32_t throw_target;  // the second character may aim a throw at it
    void* destroyShrapnel;  // debris assets, or null
    void* hitShrapnel;
    xModelInstance* base_model;
    xModelInstance* hitModel;  // null for none
    xModelInstance* destroyModel;
    // Called with the object and the data when it is destroyed.
    zEntDestructObjNotify destroy_notify;
    void* notify_context;
    const xSFXAsset* sfx_destroy;
    const xSFXAsset* sfx_hit;
};

void zEntDestructObj_Init(void* object, void* asset);
void zEntDestructObj_Init(zEntDestructObj* obj, xEntAsset* asset);
// The shared emitters and the default debris, once per scene.
void zEntDestructObj_FindFX();
void zEntDestructObj_Setup(zEntDestructObj* obj);
void zEntDestructObj_Reset(zEntDestructObj* obj, xScene* sc);
void zEntDestructObj_Update(zEntDestructObj* obj, xScene* sc, float dt);
void zEntDestructObj_Move(zEntDestructObj* obj, xScene* sc, float dt, xEntFrame* frame);
// An attacker hits the object with a kind (one bit).
void zEntDestructObj_Hit(zEntDestructObj* obj, uint32_t kind);
// The object takes a hit of one of those kinds (bits of its hit mask).
bool zEntDestructObj_GetHit(zEntDestructObj* obj, uint32_t kinds);
bool zEntDestructObj_isDestroyed(const zEntDestructObj* obj);
// The sound, burst and rumble of a destruction.
void zEntDestructObj_DestroyFX(zEntDestructObj* obj);
int32_t zEntDestructObjEventCB(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget);
// The object stops a bubble bash that lands on it (it does not let the
// player pass through).
bool zEntDestructObj_PassesBash(const xEnt* obj);

class xSerial;
void zEntDestructObj_Save(zEntDestructObj* o, xSerial* s);
void zEntDestructObj_Load(zEntDestructObj* o, xSerial* s);
