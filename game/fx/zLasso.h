#pragma once
// The third character's rope: a loop with a knot through which the rope runs
// to the hand. Positions are relative to the player unless said otherwise.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "platform/model/iModel.h"

struct xEnt;
struct xModelInstance;

enum : uint32_t {
    ZLASSO_TIMED_CENTER = 0x2,
    ZLASSO_TIMED_NORMAL = 0x4,
    ZLASSO_TIMED_RADIUS = 0x8,
    ZLASSO_TIMED_HONDA = 0x10,
    ZLASSO_TIMED_SLACK = 0x20,
    ZLASSO_AFTER_CENTER = 0x40,
    ZLASSO_AFTER_NORMAL = 0x80,
    ZLASSO_AFTER_RADIUS = 0x100,
    ZLASSO_AFTER_HONDA = 0x200,
    ZLASSO_AFTER_SLACK = 0x400,
    ZLASSO_MOVE_ENDED = 0x800,
    ZLASSO_GUIDE_TIMED = 0x2000,
    ZLASSO_GUIDE_AFTER = 0x4000,
};

struct zLasso {
    uint32_t flags;
    float secs_total, secs_left;
    float radius0, radius1, radius;
    xVec3 center0, center1;  // world space
    xVec3 center;
    xVec3 normal0, normal1, normal;
    xVec3 honda;
    float slack0, slack1, slack;
    float hand_dist, hand_dist_prev;
    xVec3 hand_hist[5];
    uint8_t hist_index[5];
    xVec3 player_pos;  // world space
    xModelTag tag;
    xModelInstance* model;
};

// The rope's texture on first use, the hand tag at model point (x, y, z).
void zLasso_Init(zLasso* lasso, xModelInstance* model, float x, float y, float z);
// Once a frame while a rope move runs.
void zLasso_Update(zLasso* lasso, xEnt* player, float dt);
// A new move of seconds from scratch: the loop closed at the hand.
void zLasso_InitTimer(zLasso* lasso, float seconds);
// A new move of seconds from the rope's current shape; the caller sets the
// end values and the flags it needs.
void zLasso_ResetTimer(zLasso* lasso, float seconds);
struct xAnimState;
// The guide the loop follows: the entity's guide for that state (none when
// either is null); the move's end shape taken from the current guide.
void zLasso_SetGuide(xEnt* ent, xAnimState* state);
void zLasso_InterpToGuide(zLasso* lasso);
// The current guide's entity, or null.
xEnt* zLasso_GuideEntity();
// The rope's texture (null when the scene has none).
RwRaster* zLasso_Raster();

struct xAnimState;
// Registers a guide model part of the NPC with the state it shows while
// roped; the rope follows no guide until the lasso's guides are built.
void zLasso_AddGuide(xEnt* ent, xAnimState* state, xModelInstance* part);
