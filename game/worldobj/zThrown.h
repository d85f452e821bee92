#pragma once
// Thrown objects: what the second character picks up and throws (rocks,
// totems, fruit). A thrown entity is put into a list of up to 32 flying
// objects; while listed its update hook is the thrown-object flight, which
// flies it with its own gravity, lets it hit enemies, destructibles and
// buttons, bounces it by kind and stacks it on other objects, and gives it
// its own hook back once it rests. Fruit stays listed after landing,
// blinks out its lifetime, bursts and grows back at its start.
#include <cstdint>

#include "engine/entity/xEntDrive.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath3.h"

struct xEnt;
struct xScene;
struct xEntCollis;
struct zScene;

enum zThrownKind : uint8_t {
    kThrownDestruct,
    kThrownTiki,
    kThrownStoneTiki,
    kThrownFruit,
    kThrownFreeze,
    kThrownBossHead,
};

struct zThrownRow {
    const char* name;
    zThrownKind kind;
    bool fruitLife;  // the shared fruit lifetime, else none
    uint32_t colour;  // RGBA, 0 none
    const char* debris;
    float stackHeight;  // how high another object sits on it
    uint32_t hash, minfHash;
    const void* debrisAsset;
};

struct zThrownStruct {
    xEnt* ent;
    xEnt* restsOn;
    xEnt* stackTarget;
    xEnt* launcher;
    void (*oldUpdate)(xEnt*, xScene*, float);
    xVec3 vel;
    xVec3 prevPos;
    float colDelay;
    float lifetime;
    const zThrownRow* row;
    uint16_t baseFlag10;
    xEntDrive drive;
    int32_t platCount;
    xEnt* lastPlat;
    xEntFrame tempFrame;
};

inline constexpr uint32_t kThrownMax = 32;

void zThrown_Setup(zScene* s);
// The throws; null when the list is full (the object stays where it is).
zThrownStruct* zThrown_LaunchVel(xEnt* ent, const xVec3* velocity);
// 1 when launched.
int32_t zThrown_LaunchDir(xEnt* ent, const xVec3* dir);
// True when the throw lands on the target; false when the target lies above
// the throw's top (the fixed throw is used then) or the list is full.
bool zThrown_LaunchPos(xEnt* ent, const xVec3* target, const xVec3* dir);
zThrownStruct* zThrown_LaunchStack(xEnt* ent, xEnt* target);
void zThrown_OrlupLauncher(xEnt* thrown, xEnt* launcher);
void zThrown_AddFruit(xEnt* ent);
// 1 when the entity was listed fruit (it bursts next frame).
int32_t zThrown_KillFruit(xEnt* ent);
void zThrown_Remove(xEnt* ent);
// Scene reset: every thrown object is given back and the list emptied.
void zThrown_Reset();
// Non-zero when the object is throwable fruit; its stack height out.
int32_t zThrown_IsFruit(xEnt* ent, float* stackHeight);
int32_t zThrown_IsStacked(xEnt* ent);
void zThrown_Update(xEnt* ent, xScene* sc, float dt);
void zFruit_Update(xEnt* ent, xScene* sc, float dt);

// The collide functions of the kinds: bounce and friction out.
void zThrownCollide_DestructObj(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction);
void zThrownCollide_Tiki(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction);
void zThrownCollide_StoneTiki(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction);
void zThrownCollide_ThrowFruit(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction);
void zThrownCollide_ThrowFreeze(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction);
void zThrownCollide_BKessraHead(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction);
bool zThrownCollide_CauseDamage(zThrownStruct* t, xEntCollis* c);

// The list (for tests and the player's carry code).
uint32_t zThrown_Count();
zThrownStruct* zThrown_Find(const xEnt* ent);
// The fruit blink: remaining lifetime to the colour factor.
float zThrown_BlinkFactor(float lifetime);
// The launch speeds computed at set-up.
float zThrown_HorizontalSpeed();
float zThrown_VerticalSpeed();
