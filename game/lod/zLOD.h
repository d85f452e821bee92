#pragma once
// Level of detail of the scene's models: cheaper models as the camera moves
// away, and none beyond a maximum distance, from the scene's "LODT" tables.
// Each frame only a share of the models is looked at again.
#include <cstdint>

struct xEnt;
struct xModelBucket;
struct xModelInstance;
struct xScene;

// A table as the scene keeps it: the models as bucket pairs (null when not
// loaded) and every distance squared.
struct zLODTable {
    xModelBucket** baseBucket;
    float noRenderDist;
    xModelBucket** lodBucket[3];
    float lodDist[3];
};

// One model under level of detail.
struct zLODManager {
    uint32_t numextra;  // further instances chained to the model
    zLODTable* lod;
    xModelInstance* model;
    float adjustNoRenderDist;  // squared: (no-render distance + 10)^2
};

// Size of one table in a "LODT" asset (after its uint32 table count).
inline constexpr uint32_t kLODTableBytes = 32;
inline constexpr uint32_t kLODManagerMax = 2048;

extern zLODTable* sTableList;
extern uint32_t sTableCount;
extern zLODManager sManagerList[kLODManagerMax];
extern uint32_t sManagerCount;
extern uint32_t sManagerIndex;

// Builds the tables from every "LODT" asset and puts the scene's models under them.
void zLOD_Setup();
// Looks at max(1, count * percent / 100) models again, round robin.
void zLOD_Update(uint32_t percent);
// The table of the entity's model, or null.
zLODTable* zLOD_Get(xEnt* ent);
// Gives the entity's model another table (already in the squared form) and
// looks at it at once.
void zLOD_UseCustomTable(xEnt* ent, zLODTable* table);
// The set-up's walk over the scene's entities; returns ent to go on.
xEnt* AddToLODList(xEnt* ent, xScene* sc, void* data);
void AddToLODList(xModelInstance* model);
