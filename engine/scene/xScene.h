#pragma once
// The engine's half of a scene: entity lists by collision type, physics
// constants, the world and the id-lookup callbacks.

#include "engine/memory/xMemMgr.h"

#include <cstdint>

struct xBase;
struct xEnt;
struct xEnv;

typedef xBase* (*xSceneResolvIDCallback)(uint32_t id);
typedef const char* (*xSceneBase2NameCallback)(xBase* b);
typedef const char* (*xSceneID2NameCallback)(uint32_t id);
typedef xEnt* (*xSceneEntCallback)(xEnt* ent, struct xScene* sc, void* data);

struct xScene {
    uint32_t id;
    uint16_t physicsFlags;
    uint16_t unusedCount;
    uint16_t triggerCount;
    uint16_t staticCount;
    uint16_t dynamicCount;
    uint16_t npcCount;
    uint16_t entityCount;
    uint16_t inactiveCount;
    float gravity;
    float drag;
    float damping;
    uint16_t entityCapacity;
    uint16_t triggerCapacity;
    uint16_t staticCapacity;
    uint16_t dynamicCapacity;
    uint16_t npcCapacity;
    xEnt** triggers;
    xEnt** statics;
    xEnt** dynamics;
    xEnt** npcs;
    xEnt** entities;
    xEnt** inactiveEntities;
    xEnv* env;
    xMemPool animPool;  // filled by the animation system
    xSceneResolvIDCallback resolveId;
    xSceneBase2NameCallback baseToName;
    xSceneID2NameCallback idToName;
};

extern xScene* g_xSceneCur;

void xSceneInit(xScene* sc, uint16_t triggerCount, uint16_t staticCount, uint16_t dynamicCount, uint16_t npcCount);
void xSceneSetup(xScene* sc);
void xSceneExit(xScene* sc);
void xSceneSave(xScene* sc, class xSerial* s);
void xSceneLoad(xScene* sc, class xSerial* s);

// Files the entity under its collision type and in the all-entity list;
// an entity that does not fit is dropped from that list with a message.
void xSceneAddEnt(xScene* sc, xEnt* ent);

xBase* xSceneResolvID(xScene* sc, uint32_t id);
const char* xSceneID2Name(xScene* sc, uint32_t id);

void xSceneForAllEnts(xScene* sc, xSceneEntCallback func, void* data);
void xSceneForAllStatics(xScene* sc, xSceneEntCallback func, void* data);
void xSceneForAllDynamics(xScene* sc, xSceneEntCallback func, void* data);
void xSceneForAllNPCs(xScene* sc, xSceneEntCallback func, void* data);

float range_limit(float v, float lo, float hi);
