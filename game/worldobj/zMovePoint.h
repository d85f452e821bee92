#pragma once
// Move points: the scene takes them from a pool of its own.

#include "engine/objects/xMovePoint.h"

#include <cstdint>

struct zMovePoint : xMovePoint {
    // The asset's zone radius and delay (not the live delay), as NPC code reads them.
    float RadiusZone() const { return asset->zoneRadius; }
    float Delay() const { return asset->delay; }
    xVec3* PosGet() const { return pos; }
    bool HasSpline() const { return spline != nullptr; }
    // Whether the point may be chosen now.
    bool IsOn() const { return on != 0; }
    float RadiusArena() const { return asset->arenaRadius; }
    int32_t NumNodes() const { return asset->numPoints; }
    // The linked point i (below NumNodes); null for one not found at set-up.
    zMovePoint* NodeByIndex(int32_t i) const {
        return nodes && i >= 0 && i < nodeCount ? static_cast<zMovePoint*>(nodes[i]) : nullptr;
    }
};

zMovePoint* zMovePoint_GetMemPool(int32_t count);
zMovePoint* zMovePoint_GetInst(int32_t n);
void zMovePointInit(zMovePoint* m, xMovePointAsset* asset);
void zMovePointSetup(zMovePoint* m, xScene* sc);
void zMovePointReset(zMovePoint* m);
void zMovePointSave(zMovePoint* m, xSerial* s);
void zMovePointLoad(zMovePoint* m, xSerial* s);
// The first point of the pool with that asset id, or null.
zMovePoint* zMovePoint_From_xAssetID(uint32_t id);
// The next point by weight after current, coming from previous; the
// distance to it when a heading is asked for, else 0.
float zMovePointGetNext(const zMovePoint* current, const zMovePoint* previous, xMovePoint** next, xVec3* heading);
xVec3* zMovePointGetPos(const zMovePoint* m);
float zMovePointGetDelay(const zMovePoint* m);
int32_t zMovePointEventCB(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget);
