#pragma once
// Update culling: entities far from the camera skip their per-frame update.
// Entities that must act together (an authored group, or an entity and
// everything riding on it) wake and sleep as one. Each frame only a share of
// the entries is tested again.
#include <cstdint>

struct xEnt;
struct xGroup;

// 1 when the entity should update.
typedef uint32_t (*xUpdateCullEntCallback)(xEnt* ent, void* cbdata);
typedef void (*xUpdateCullGroupCallback)(xEnt* ent);

struct xUpdateCullEnt {
    uint16_t index;      // the entity's position in xUpdateCullMgr::ent
    int16_t groupIndex;  // -1: in no group
    xUpdateCullEntCallback cb;
    void* cbdata;
    // The next entry of the same entity: a ring when the entity is in several
    // groups, null when it has one entry.
    xUpdateCullEnt* nextInGroup;
};

struct xUpdateCullGroup {
    uint32_t active;
    uint16_t startIndex;  // first and last entry in mgrList, inclusive
    uint16_t endIndex;
    xGroup* group;
};

struct xUpdateCullMgr {
    uint32_t entCount;
    uint32_t entActive;  // the first entActive entities of ent are active
    xEnt** ent;
    xUpdateCullEnt** mgr;  // per position in ent, the entity's last entry
    uint32_t mgrCount;
    uint32_t mgrCurr;
    xUpdateCullEnt* mgrList;
    uint32_t grpCount;
    xUpdateCullGroup* grpList;
    xUpdateCullGroupCallback activateCB;
    xUpdateCullGroupCallback deactivateCB;
};

// Builds a manager over the entities (those with base flag 0x80 are left
// out) and the groups whose members must wake and sleep together. One block
// from the engine heap; null when there is nothing to manage or no memory.
xUpdateCullMgr* xUpdateCull_Init(xEnt** ents, uint32_t entCount, xGroup** groups, uint32_t groupCount);
// Tests max(1, mgrCount * percent / 100) entries from the round-robin position.
void xUpdateCull_Update(xUpdateCullMgr* mgr, uint32_t percent);
// Sets the callback and data of every entry of the entity.
void xUpdateCull_SetCB(xUpdateCullMgr* mgr, xEnt* ent, xUpdateCullEntCallback cb, void* cbdata);
// Makes every inactive entity active; the groups keep their state.
void xUpdateCull_Reset(xUpdateCullMgr* mgr);
void xUpdateCull_MakeActive(xUpdateCullMgr* mgr, xUpdateCullEnt* entry);
void xUpdateCull_MakeInactive(xUpdateCullMgr* mgr, xUpdateCullEnt* entry);
// Exchanges two positions of ent (and of mgr) and renumbers both rings.
void xUpdateCull_Swap(xUpdateCullMgr* mgr, uint32_t a, uint32_t b);

uint32_t xUpdateCull_AlwaysTrueCB(xEnt* ent, void* cbdata);
// 1 for an entity with base flag 0x80; otherwise 1 while its model is nearer
// the main camera than the squared distance carried in cbdata.
uint32_t xUpdateCull_DistanceSquaredCB(xEnt* ent, void* cbdata);
// The callback data that carries a squared distance, and back.
void* xUpdateCull_FloatData(float value);
float xUpdateCull_DataFloat(const void* cbdata);
