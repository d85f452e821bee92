#pragma once
// The game's effects: goo, poppers, entrails, the lasso, lightning, particle
// commands and tanks, and shrapnel.

#include <cstdint>

#include "game/fx/zParCmd.h"
#include "game/fx/zParPTank.h"
#include "game/fx/zLightning.h"
#include "game/fx/zShrapnel.h"

struct zScene;

void zFXUpdate(float dt);
void zFX_SceneReset();
void zFX_SceneExit(zScene* scene);
// Spawns bubbles into the menu bubble tank (which also runs while paused).
void zFX_SpawnBubbleMenuTrail(const float* pos, unsigned int count, const float* posRnd, const float* velRnd);








struct RpWorld;
// The game effects enter a scene whose world is given.
void zFX_SceneEnter(RpWorld* world);
// The loading screen's wall of rising bubbles.
void zFX_SpawnBubbleWall();

struct xVec3;
struct xParEmitter;
// Bubbles into the bubble tank: bursts outward, drifting trails (at a point,
// along a line, along a moving segment), a flat ring and a sphere. Null
// spreads take the family's defaults.
void zFX_SpawnBubbleHit(const xVec3* pos, uint32_t count);
void zFX_SpawnBubbleHit(const xVec3* pos, uint32_t count, const xVec3* posRnd, const xVec3* velRnd, float speed);
void zFX_SpawnBubbleTrail(const xVec3* pos, uint32_t count);
void zFX_SpawnBubbleTrail(const xVec3* pos, uint32_t count, const xVec3* posRnd, const xVec3* velRnd);
void zFX_SpawnBubbleTrailNoNegRandVel(const xVec3* pos, uint32_t count, const xVec3* posRnd, const xVec3* velRnd);
void zFX_SpawnBubbleTrail(const xVec3* start, const xVec3* end, uint32_t count, const xVec3* posRnd,
                          const xVec3* velRnd);
void zFX_SpawnBubbleTrail(const xVec3* start, const xVec3* end, const xVec3* startVel, const xVec3* endVel,
                          uint32_t count, const xVec3* posRnd, const xVec3* velRnd, float size);
void zFX_SpawnBubbleSlam(const xVec3* pos, uint32_t count, float angleJitter, float speed, float velJitter);
void zFX_SpawnBubbleBlast(const xVec3* pos, uint32_t count, float radius, float speed, float jitter);
extern xVec3 bubblehit_pos_rnd, bubblehit_vel_rnd, bubbletrail_pos_rnd, bubbletrail_vel_rnd;
extern xVec3 bubblewall_scale, bubblewall_velscale;
extern float bubblehit_vel_scale;
// Ring presets: the second character's three stun rings, the hammer's ring
// with a bubble slam, a teleporting enemy's two rings, the boss's stomp.
void zFXOrlupStun(const xVec3* pos);
void zFXHammer(const xVec3* pos);
void zFXPorterWave(const xVec3* pos);
void zFXMuscleArmWave(const xVec3* pos);
// One custom emission of the spin-bubble emitter at a position: velocity,
// birth and death size, rate, life and angle variation.
void zFX_EmitSpinBubbles(xParEmitter* emitter, const xVec3& pos, const xVec3& vel, float birthSize, float deathSize,
                         float rate, float life, float angleVariation, float dt);
struct xModelInstance;
// One custom emission of the emitter's own particles at a position.
void zParEmitterEmitAt(xParEmitter* emitter, const xVec3& pos, float dt);

#include "game/fx/zFXGoo.h"
#include "game/fx/zFXPopper.h"
