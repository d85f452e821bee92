#pragma once
// Hangables: hooks, rope ends and chandeliers the player grabs and swings
// on. Each is a point pendulum (a pivot, an end held at the length from it,
// and the end's velocity) swung by gravity, its model laid along the rope;
// while the player hangs on it the player's code moves it instead. It can
// follow another entity and says when it starts and stops moving; the
// chandelier's candles go out when it swings too hard.

#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/entity/zEnt.h"

// The hangable's part of its asset (bytes 84 to 116; the links follow).
struct zEntHangableAsset {
    uint32_t flags;  // bit 31 set once the length has been shortened
    float pivot;     // the pivot's height above the asset position
    float endg;      // the length from the pivot to the end
    float gravity;
    float unused0[2];
    float grabDelay;  // seconds the player cannot grab it after a knock
    float unused1;
};
static_assert(sizeof(zEntHangableAsset) == 32, "hangable part as stored");

inline constexpr uint32_t kHangablePartAt = 84;
inline constexpr uint32_t kHangableLinksAt = 116;
inline constexpr uint32_t kHangableShortened = 0x80000000u;

enum : uint32_t { ZHANG_CANDLE_LIT = 0, ZHANG_CANDLE_GOING_OUT = 1, ZHANG_CANDLE_OUT = 2 };

struct zEntHangable : zEnt {
    zEntHangableAsset* hangInfo;
    xVec3 pivot;
    xVec3 endpos;
    xVec3 vel;
    xVec3 swingplane;  // the first row of the asset's rotation
    float grabTimer;   // counted down here, set by the player's code
    float spin;        // the model's turn about the rope
    uint32_t state;
    xEnt* shaggy;      // the entity hanging on it
    int32_t enabled;   // 1 grabbable, 0 not, below 0 not for that many updates
    xEnt* follow;
    uint32_t moving;
    float candle_timer;
    uint32_t candle_state;
};

void zEntHangable_Init(void* object, void* asset);
void zEntHangable_Init(zEntHangable* hang, xEntAsset* asset);
void zEntHangable_Update(zEntHangable* hang, xScene* sc, float dt);
// Lays the model along the rope and says whether it moved.
void zEntHangable_SetMatrix(zEntHangable* hang, float dt);
void zEntHangable_SetFollow(zEntHangable* hang, xEnt* target);
void zEntHangable_FollowUpdate(zEntHangable* hang);
void zEntHangable_Reset(zEntHangable* hang);
int32_t zEntHangableEventCB(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget);
bool HangableIsMovingTooMuch(const xVec3* oldEuler, const xVec3* newEuler, const xVec3* oldPos, const xVec3* newPos);
// The hangers' shared effects.
void zEntHangable_SetupFX();

class xSerial;
// The entity bits only: enabled and visible.
void zEntHangable_Save(zEntHangable* o, xSerial* s);
void zEntHangable_Load(zEntHangable* o, xSerial* s);
