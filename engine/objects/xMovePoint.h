#pragma once
// Move points: nodes of the weighted graphs that platforms, NPCs and other
// movers travel along, optionally curved through control points.

#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

#include <cstdint>

class xSerial;
struct xScene;
struct xSpline3;

inline constexpr uint8_t kMovePointBaseType = 13;

// As stored, once brought to host order; the successor ids follow.
struct xMovePointAsset {
    xBaseAsset base;
    xVec3 pos;
    uint16_t wt;         // chance weight of this point as a successor
    uint8_t on;          // 1 when the point may be chosen
    uint8_t bezIndex;    // 1 when the point is a curve control point
    uint8_t flg_props;   // not read here
    uint8_t pad;
    uint16_t numPoints;  // successor ids
    float delay;         // the mover's wait at the point
    float zoneRadius;    // read by NPC code
    float arenaRadius;   // read by NPC code
};
static_assert(sizeof(xMovePointAsset) == 40, "move point header as stored");

inline const uint32_t* xMovePointAssetIds(const xMovePointAsset* a) {
    return reinterpret_cast<const uint32_t*>(a + 1);
}

struct xMovePoint {
    xBase base;
    xMovePointAsset* asset;
    xVec3* pos;            // into the asset
    xMovePoint** nodes;    // the successors found at set-up first, then nulls; null when there are none
    uint16_t nodeCount;    // successors found at set-up
    xMovePoint* prev;      // the point that lists this one (the last to set up wins)
    uint32_t weightSum;
    uint8_t on;
    float delay;
    xSpline3* spline;      // the curve through this point, or null
};

void xMovePointInit(xMovePoint* m, xMovePointAsset* asset);
void xMovePointSetup(xMovePoint* m, xScene* sc);
void xMovePointReset(xMovePoint* m);
void xMovePointSave(xMovePoint* m, xSerial* s);
void xMovePointLoad(xMovePoint* m, xSerial* s);
void xMovePointSplineSetup(xMovePoint* m);
void xMovePointSplineDestroy(xMovePoint* m);
xVec3* xMovePointGetPos(const xMovePoint* m);
float xMovePointGetDelay(const xMovePoint* m);
// Picks the next point by weight, avoiding `prev` while anything else is on;
// returns the distance to it when a heading is asked for, else 0.
float xMovePointGetNext(const xMovePoint* m, const xMovePoint* prev, xMovePoint** next, xVec3* hdng);

// The unit heading from one point to another; returns the distance.
float xVec3Hdng(xVec3* hdng, const xVec3* from, const xVec3* to);

// Asset layout for the load-time swap (see xObjAsset.h).
int32_t xMovePointAssetLayout(uint8_t* data, uint32_t size);
