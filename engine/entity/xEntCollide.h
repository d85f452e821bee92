#pragma once
// Entity physics and collision response: velocity under the scene's gravity
// and damping, contacts gathered into the entity's collision record, one floor
// and one ceiling chosen, walls pushed out of; and stacking, by which a prop
// rests on a dynamic entity and falls when nothing holds it.

#include "engine/collision/xCollide.h"
#include "engine/scene/xScene.h"

struct xEnt;
struct xGrid;
struct zEntDestructObj;

// Contact marks of the response: used by the floor or ceiling, as floor, as ceiling.
inline constexpr uint32_t k_XENTCOLL_USED = 0x2;
inline constexpr uint32_t k_XENTCOLL_FLOOR = 0x4;
inline constexpr uint32_t k_XENTCOLL_CEILING = 0x8;

// The check and push masks' world bit beside the collision types.
inline constexpr uint8_t k_XENTCOLL_WORLD = 0x20;

void xEntApplyPhysics(xEnt* ent, xScene* sc, float dt);
void xEntCollide(xEnt* ent, xScene* sc, float dt);
void xEntBeginCollide(xEnt* ent, xScene* sc, float dt);
void xEntEndCollide(xEnt* ent, xScene* sc, float dt);

void xEntCollCheckEnv(xEnt* ent, xScene* sc);
void xEntCollCheckByGrid(xEnt* ent, xScene* sc, xSceneEntCallback hitIt);
void xEntCollCheckNPCsByGrid(xEnt* ent, xScene* sc, xSceneEntCallback hitIt);
void xEntCollCheckStats(xEnt* ent, xScene* sc, xSceneEntCallback hitIt);
void xEntCollCheckDyns(xEnt* ent, xScene* sc, xSceneEntCallback hitIt);
void xEntCollCheckNPCs(xEnt* ent, xScene* sc, xSceneEntCallback hitIt);
// The standard contact callback; data is the checking entity. Null once the
// entity contact slots are full.
xEnt* xEntCollCheckOneEntNoDepen(xEnt* other, xScene* sc, void* data);
// The cell of the entity's bound centre, its three nearest neighbours and the
// oversize list, for every member whose cell range meets the entity's.
void xEntCollCheckOneGrid(xEnt* ent, xScene* sc, xSceneEntCallback hitIt, xGrid* grid);

void xEntCollideFloor(xEnt* ent, xScene* sc, float dt);
void xEntCollideCeiling(xEnt* ent, xScene* sc, float dt);
void xEntCollideWalls(xEnt* ent, xScene* sc, float dt);

// Surfaces steeper than this (radians from straight up) are not stood or stepped on.
void xEntSetNostepNormAngle(float angle);

// Stacking.
float get_lower_extent(const xBound& bound);
bool collide_downward(xVec3& pos, xEnt*& hit, xScene& sc, xEnt& ent, float dist);
void mount_stacked_entity(xEnt& ent, xEnt& other);
void dismount_stacked_entity(xEnt& ent);
void setup_stacked_entity(xEnt& ent);
void drop_stacked_entity(xEnt& ent);
void stop_stacked_entity(xEnt& ent);
void update_stacked_entity(xScene& sc, xEnt& ent, float dt);
void stacked_owner_destroyed(zEntDestructObj& owner, void* data);
