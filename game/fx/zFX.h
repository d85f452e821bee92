#pragma once
// The game's effects: goo, poppers, entrails, the lasso, lightning, particle
// commands and tanks, and shrapnel.

#include <cstdint>

#include "game/fx/zParCmd.h"
#include "game/fx/zParPTank.h"
#include "game/fx/zShrapnel.h"

struct zScene;

void zFXUpdate(float dt);
void zFX_SceneReset();
void zFX_SceneExit(zScene* scene);
// Spawns bubbles into the menu bubble tank (which also runs while paused).
void zFX_SpawnBubbleMenuTrail(const float* pos, unsigned int count, const float* posRnd, const float* velRnd);

void zLasso_scenePrepare();

void zLightningInit();
void zLightningUpdate(float dt);
void zLightningRender();

struct xVec3;
// What a new lightning bolt is: its kind (0 line, 1 rotating, 2 zig-zag, 3
// smooth curve), its endpoints (held by pointer), points, life, look and
// flags.
struct _tagLightningAdd {
    uint32_t type;
    float setup_degrees;
    float move_degrees;
    float rot_radius;
    xVec3* start;
    xVec3* end;
    int16_t total_points;
    int16_t end_points;
    float time;
    float arc_height;
    float thickness;
    uint8_t color[4];  // red, green, blue, alpha
    float rand_radius;
    uint32_t flags;
    float zeus_normal_offset;
    float zeus_back_offset;
    float zeus_side_offset;
};
// One live bolt of the pool.
struct zLightning {
    uint32_t type;
    uint32_t flags;  // 0x1 live, 0x40 shown
    xVec3* start;
    xVec3* end;
    float time_left;
};
// A bolt from the pool of 48, or null when all are live.
zLightning* zLightningAdd(const _tagLightningAdd* add);
// The bolt's slot is free again.
void zLightningKill(zLightning* bolt);
// The bolt now runs between these points.
void zLightningModifyEndpoints(zLightning* bolt, xVec3* start, xVec3* end);




struct RpWorld;
// The game effects enter a scene whose world is given.
void zFX_SceneEnter(RpWorld* world);
// The loading screen's wall of rising bubbles.
void zFX_SpawnBubbleWall();

struct xVec3;
struct xParEmitter;
// Bubbles into the bubble tank: a drifting trail, a burst outward, a flat ring.
void zFX_SpawnBubbleTrail(const xVec3* pos, uint32_t count);
void zFX_SpawnBubbleHit(const xVec3* pos, uint32_t count);
// Bubbles spread along the segment from start to end.
void zFX_SpawnBubbleTrail(const xVec3* start, const xVec3* end, uint32_t count, const xVec3* posRnd,
                          const xVec3* velRnd);
// A sphere of bubbles bursting out of the point.
void zFX_SpawnBubbleBlast(const xVec3* pos, uint32_t count, float radius, float speed, float velJitter);
void zFX_SpawnBubbleSlam(const xVec3* pos, uint32_t count, float angleJitter, float speed, float velJitter);
// The second character's three stun rings.
void zFXOrlupStun(const xVec3* pos);
// One custom emission of the spin-bubble emitter at a position: velocity,
// birth and death size, rate, life and angle variation.
void zFX_EmitSpinBubbles(xParEmitter* emitter, const xVec3& pos, const xVec3& vel, float birthSize, float deathSize,
                         float rate, float life, float angleVariation, float dt);
struct xModelInstance;
// One custom emission of the emitter's own particles at a position.
void zParEmitterEmitAt(xParEmitter* emitter, const xVec3& pos, float dt);

struct xEnt;
struct xModelInstance;
// An entity pops into view or out of it over the time (not built yet: the
// callers show and hide the entity themselves).
void zFXPopOn(xEnt& ent, float rate, float time);
void zFXPopOff(xEnt& ent, float rate, float time);
// Goo surface effects on an entity (not built yet).
void zFXGooEventSetWarb(xEnt* ent, const float* params);
void zFXGooEventSetFreezeDuration(xEnt* ent, float seconds);
void zFXGooEventMelt(xEnt* ent);
