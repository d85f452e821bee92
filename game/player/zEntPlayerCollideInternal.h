#pragma once
// The player's contact gathering and depenetration, shared by the frame,
// the minimal update and the ledge grab.
#include <cstdint>

struct xBox;
struct xCollis;
struct xEnt;
struct xScene;
struct xSphere;
struct xVec3;

// The contact callbacks add nothing once this many slots are in use.
inline constexpr uint8_t kPlayerCollSlotsMax = 15;

// World contacts into the direction slots 0-5.
void PlayerCollCheckEnv(xEnt* ent, xScene* sc);
// Contact callbacks of the grid and scene walkers; data is the player. Each
// returns the entity it was given, or null once the record is full.
xEnt* PlayerCollCheckOneEnt(xEnt* other, xScene* sc, void* data);
xEnt* PlayerCollCheckOneVillain(xEnt* npc, xScene* sc, void* data);
// 1 and the contact filled when the sphere touches the four-sided roof
// rising height above the box's top.
int32_t CollidePyramidBoxTop(xCollis* c, const xBox* box, float height, const xSphere* s);
// Completes a contact from its depenetration vector alone.
void PlayerCollisBuildFromDepen(xCollis* c);
// Re-evaluates stored contacts after the player moved by (dx, dy, dz).
void PlayerCollisTranslate(xCollis* c, float dx, float dy, float dz);
void PlayerCollsAllTranslate(xCollis* slots, float dx, float dy, float dz);
void PlayerCollsWallsTranslate(xCollis* slots, float dx, float dy, float dz);
void PlayerCollsWallsTranslate(xCollis* slots, const xVec3& d);
void PlayerCollsSidesTranslate(xCollis* slots, float dx, float dy, float dz);
// Two walls: how far the corner solution counts (by the to-hit heights), and
// the push that blends the average of the two pushes into the corner.
float ComputeFudge(float a, float b);
void CalcCombinedDepen(float& outX, float& outZ, float ax, float az, float bx, float bz, float fudge);
// Sorting into the direction slots and the push out.
void PlayerCollsSelectDepen(xEnt* ent, xScene* sc, float dt);
// Contact gathering at the present position without the push (ledge grab).
void PlayerBeginCollideNoBupdate(xEnt* ent, xScene* sc, float dt);
void PlayerCollsDetect(xEnt* ent, xScene* sc, float dt);
