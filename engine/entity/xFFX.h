#pragma once
// Frame effects: callbacks attached to one entity and run inside its update
// between the move and the collision steps, so that they add to the frame's
// motion. Effects and their state records come from small pools made at
// scene start.

#include <cstdint>

#include "engine/math/xMath3.h"

struct xEnt;
struct xScene;

typedef void (*xFFXDoEffect)(xEnt* ent, xScene* sc, float dt, void* fdata);

enum : uint32_t {
    XFFX_ON = 0x1,
};

struct xFFX {
    uint32_t flags;
    xFFXDoEffect doEffect;
    void* fdata;
    xFFX* next;  // the entity's list, or the free list
};

struct xFFXShakeState {
    xVec3 disp;   // displacement at full swing
    float dur;    // the shake may end after this time
    float freq;   // angular frequency
    float tmr;    // time since the start
    float alpha;  // exponent factor: below 0 dies away, above 0 grows
    float lval;   // swing factor applied so far
    xFFXShakeState* next;
};

// The player's rotation-match state; its fields are the player's, only the
// pool is kept here.
struct xFFXRotMatchState {
    int32_t wasMatching;
    float timer;
    float matchTime;
    float relaxTime;
    float maxAngle;  // radians
    xFFXRotMatchState* next;
};

void xFFXPoolInit(uint32_t num_ffx);
xFFX* xFFXAlloc();
void xFFXFree(xFFX* ffx);
void xFFXTurnOn(xFFX* ffx);
void xFFXTurnOff(xFFX* ffx);
// Puts the effect at the front of the entity's list, on; returns the previous count.
int16_t xFFXAddEffect(xEnt* ent, xFFX* ffx);
// From the pool; -1 when it is empty.
int16_t xFFXAddEffect(xEnt* ent, xFFXDoEffect doEffect, void* fdata);
// The first effect whose data is fdata goes back to the pool: 1, or 0 when none matched.
uint32_t xFFXRemoveEffectByFData(xEnt* ent, void* fdata);
// The last effect added runs last.
void xFFXApply(xEnt* ent, xScene* sc, float dt);
void xFFXApplyOne(xFFX* ffx, xEnt* ent, xScene* sc, float dt);

void xFFXShakeUpdateEnt(xEnt* ent, xScene* sc, float dt, void* fdata);
void xFFXShakePoolInit(uint32_t num);
xFFXShakeState* xFFXShakeAlloc();
void xFFXShakeFree(xFFXShakeState* s);
void xFFXRotMatchPoolInit(uint32_t num);
xFFXRotMatchState* xFFXRotMatchAlloc();
