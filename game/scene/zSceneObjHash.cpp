/*
 * Maps object ids to objects through an open-addressed table with linear probing. Init has to come
 * before adds and lookups, which do nothing without a table, and Exit forgets the table without
 * freeing it. An id of 0 marks an empty slot, so the allocation has to arrive zeroed. Of two
 * objects with the same id, the lookup finds the one added first.
 */
#include "engine/memory/xMemMgr.h"
#include "game/scene/zScene.h"
#include "sdk/os/os.h"

namespace {
struct IDBasePair {
    uint32_t id;
    xBase* base;
};
IDBasePair* scobj_idbps = nullptr;
}  // namespace

int32_t scobj_size = -1;
int32_t nidbps = -1;

void zSceneObjHashtableInit(int32_t count) {
    scobj_idbps = static_cast<IDBasePair*>(xMemAlloc(gActiveHeap, count * sizeof(IDBasePair), 0));
    scobj_size = scobj_idbps ? count : -1;
    nidbps = 0;
}

void zSceneObjHashtableExit() {
    scobj_idbps = nullptr;
    scobj_size = -1;
    nidbps = -1;
}

int32_t zSceneObjHashtableUsage() { return nidbps; }

void zSceneObjHashtableAdd(uint32_t id, xBase* base) {
    if (!scobj_idbps || id == 0) return;
    // The mask acts as a modulo only when the size is a power of two: with 8 slots, id 0x0F starts
    // at slot 7 and probes on to slot 0.
    uint32_t mask = static_cast<uint32_t>(scobj_size) - 1;
    for (int32_t probe = 0; probe < scobj_size; ++probe) {
        IDBasePair& slot = scobj_idbps[(id + probe) & mask];
        if (slot.id == 0) {
            slot = {id, base};
            ++nidbps;
            return;
        }
    }
    OSReport("zScene: id hash full, object 0x%08X cannot be found by id\n", id);
}

xBase* zSceneObjHashtableGet(uint32_t id) {
    if (!scobj_idbps || id == 0) return nullptr;
    uint32_t mask = static_cast<uint32_t>(scobj_size) - 1;
    for (int32_t probe = 0; probe < scobj_size; ++probe) {
        const IDBasePair& slot = scobj_idbps[(id + probe) & mask];
        if (slot.id == id) return slot.base;
        if (slot.id == 0) return nullptr;
    }
    return nullptr;
}
