#pragma once
// Collision and camera-collision models: the "COLL" tables of the scene's
// packages pair a visible model with a simpler model for entity collision or
// with a model that only the camera collides with.

#include <cstdint>

struct RpAtomic;
struct xEnt;

// One resolved entry: the models' first atomics (null where the table gives 0
// or the id names no loaded model).
struct zCollGeomEntry {
    RpAtomic* baseModel;
    RpAtomic* collModel;
    RpAtomic* camcollModel;
};

struct zCollGeomTable {
    uint32_t num_entries;
    zCollGeomEntry* entries;
};

// Resolves every "COLL" table of the loaded packages into tables of the
// current scene's memory; the assets themselves are only read, so a table
// kept over a reload resolves again.
void zCollGeom_Init();
// Sets the entity's collision and camera-collision models; 1 when a separate
// collision model was set, else 0.
uint32_t zCollGeom_EntSetup(xEnt* ent);
void zCollGeom_CamEnable(xEnt* ent);
void zCollGeom_CamDisable(xEnt* ent);

// The tables resolved by the last zCollGeom_Init.
uint32_t zCollGeom_TableCount();
const zCollGeomTable* zCollGeom_Table(uint32_t index);
