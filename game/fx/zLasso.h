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

// A guide: a small loop model of a creature's animation state that the
// loop follows during some moves, with its loop vertices in order.
struct zLassoGuide {
    xModelInstance* poly;
    struct xAnimState* lassoAnim;
    uint32_t vertCount;
    uint16_t* vertMap;
};
struct zLassoGuideList {
    xEnt* target;
    uint32_t numGuides;
    zLassoGuide guide[3];
};
inline constexpr int kLassoGuideLists = 64;

// The rope's texture on first use, the hand tag at model point (x, y, z).
void zLasso_Init(zLasso* lasso, xModelInstance* model, float x, float y, float z);
// Once a frame while a rope move runs.
void zLasso_Update(zLasso* lasso, xEnt* player, float dt);
void zLasso_Render(zLasso* lasso);
void zLasso_InitTimer(zLasso* lasso, float seconds);
void zLasso_ResetTimer(zLasso* lasso, float seconds);
void zLasso_InterpToGuide(zLasso* lasso);
void zLasso_AddGuide(xEnt* ent, struct xAnimState* state, xModelInstance* guide);
void zLasso_SetGuide(xEnt* ent, struct xAnimState* state);
zLassoGuide* zLasso_CurrentGuide();
// The loop's vertices in order around a closed band of triangles: one per
// step from shared vertex to shared vertex until back at the first, never
// more steps than the mesh has vertices; returns how many were written.
uint32_t zLasso_InitVertMap(const struct RpGeometry* geom, uint16_t* out, uint32_t max);
// The rope's texture (null when the scene has none).
RwRaster* zLasso_Raster();
// No guide lists, no current guide (scene initialisation).
void zLasso_scenePrepare();
