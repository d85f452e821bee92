/*
 * Sets up a scene's entity lists and the pools it uses, files entities into those lists and walks
 * them with callbacks. xSceneInit allocates each list at a fixed capacity; xSceneAddEnt then puts
 * an entity in the list for its collision type and in the all-entity list, through the shared
 * append helper. The walks go through forAll, which lets the callback stop early. Two file-level
 * list heads link xSceneInit to xSceneExit, so the model pools listed before the scene can be put
 * back when it ends.
 */
#include "engine/scene/xScene.h"

#include "engine/anim/xAnim.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/model/xModel.h"
#include "engine/memory/xMemMgr.h"
#include "sdk/os/os.h"

xScene* g_xSceneCur = nullptr;

namespace {
// The scene's model pools live in its memory: when it ends, the pools listed
// before them (the boot pools) are listed again. Only the list heads are
// compared, never read: the scene's memory may be gone already.
xModelPool* sPoolsBeforeScene = nullptr;
// Head of the pool list once xSceneInit has added its pools; null again after xSceneExit.
xModelPool* sScenePools = nullptr;

xEnt** allocList(uint16_t count) {
    if (count == 0) return nullptr;
    return static_cast<xEnt**>(xMemAlloc(gActiveHeap, count * sizeof(xEnt*), 0));
}

// `used` refers to the scene's own counter, so a successful append also advances the count that
// the walks read. A list with capacity 0 is null and takes the message path.
void append(xEnt** list, uint16_t& used, uint16_t capacity, xEnt* ent, const char* what) {
    if (!list || used >= capacity) {
        OSReport("xSceneAddEnt: %s list full (%u), entity 0x%08X dropped from it\n", what, capacity, ent->base.id);
        return;
    }
    list[used++] = ent;
}

// A callback returning null ends the walk; any other entity pointer lets it go on.
void forAll(xEnt** list, uint16_t count, xScene* sc, xSceneEntCallback func, void* data) {
    for (uint16_t i = 0; i < count; ++i)
        if (!func(list[i], sc, data)) return;
}
}  // namespace

void xSceneInit(xScene* sc, uint16_t triggerCount, uint16_t staticCount, uint16_t dynamicCount, uint16_t npcCount) {
    sc->physicsFlags = 0;
    sc->unusedCount = 0;
    sc->triggerCount = sc->staticCount = sc->dynamicCount = sc->npcCount = 0;
    sc->entityCount = sc->inactiveCount = 0;
    sc->triggerCapacity = triggerCount;
    sc->staticCapacity = staticCount;
    sc->dynamicCapacity = dynamicCount;
    sc->npcCapacity = npcCount;
    // Summed in 32 bits because four 16-bit counts can overflow: 40000 statics and 30000 dynamics
    // give 70000, which is capped at 65535.
    uint32_t total = uint32_t(triggerCount) + staticCount + dynamicCount + npcCount;
    sc->entityCapacity = static_cast<uint16_t>(total > 0xFFFF ? 0xFFFF : total);
    sc->triggers = allocList(triggerCount);
    sc->statics = allocList(staticCount);
    sc->dynamics = allocList(dynamicCount);
    sc->npcs = allocList(npcCount);
    sc->entities = allocList(sc->entityCapacity);
    sc->inactiveEntities = allocList(sc->entityCapacity);
    sc->resolveId = nullptr;
    xAnimInit();
    // A scene that never ended left its own pools listed: what came before it stands.
    xModelPool* listed = xModelPoolListGet();
    // Must be read before this scene adds its pools. If the head is still the previous scene's,
    // that scene never ended, and taking it here would make xSceneExit restore pools of a dead
    // scene.
    if (!sScenePools || listed != sScenePools) sPoolsBeforeScene = listed;
    xModelInit();
    xAnimPoolInit(&sc->animPool, 50, 1, 1, 4);
    xModelPoolInit(49, 64);
    xModelPoolInit(74, 8);
    xModelPoolInit(164, 1);
    sScenePools = xModelPoolListGet();
    xAnimTempTransitionInit(16);
    xCollideInit(sc);
    xCollideFastInit(sc);
}

void xSceneSetup(xScene* sc) { xEnvSetup(sc->env); }
void xSceneExit(xScene*) {
    // The old head goes back only while the scene's own head is still current; a list changed
    // since then is left alone.
    if (sScenePools && xModelPoolListGet() == sScenePools) xModelPoolListSet(sPoolsBeforeScene);
    sScenePools = nullptr;
}
void xSceneSave(xScene*, xSerial*) {}
void xSceneLoad(xScene*, xSerial*) {}

void xSceneAddEnt(xScene* sc, xEnt* ent) {
    switch (ent->collType) {
    case XENT_COLLTYPE_TRIG:
        append(sc->triggers, sc->triggerCount, sc->triggerCapacity, ent, "trigger");
        break;
    case XENT_COLLTYPE_STAT:
        append(sc->statics, sc->staticCount, sc->staticCapacity, ent, "static");
        break;
    case XENT_COLLTYPE_DYN:
        append(sc->dynamics, sc->dynamicCount, sc->dynamicCapacity, ent, "dynamic");
        break;
    case XENT_COLLTYPE_NPC:
        append(sc->npcs, sc->npcCount, sc->npcCapacity, ent, "NPC");
        break;
    default:
        break;
    }
    // Independent of the switch: an entity of another collision type, or one dropped from a full
    // typed list, is still filed here.
    append(sc->entities, sc->entityCount, sc->entityCapacity, ent, "entity");
}

xBase* xSceneResolvID(xScene* sc, uint32_t id) { return sc->resolveId ? sc->resolveId(id) : nullptr; }
const char* xSceneID2Name(xScene* sc, uint32_t id) { return sc->idToName ? sc->idToName(id) : nullptr; }

void xSceneForAllEnts(xScene* sc, xSceneEntCallback func, void* data) {
    forAll(sc->entities, sc->entityCount, sc, func, data);
}
void xSceneForAllStatics(xScene* sc, xSceneEntCallback func, void* data) {
    forAll(sc->statics, sc->staticCount, sc, func, data);
}
void xSceneForAllDynamics(xScene* sc, xSceneEntCallback func, void* data) {
    forAll(sc->dynamics, sc->dynamicCount, sc, func, data);
}
void xSceneForAllNPCs(xScene* sc, xSceneEntCallback func, void* data) {
    forAll(sc->npcs, sc->npcCount, sc, func, data);
}

// The lower limit is tested first, so it wins for a low value even if lo exceeds hi. A NaN fails
// both comparisons and comes back unchanged.
float range_limit(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
