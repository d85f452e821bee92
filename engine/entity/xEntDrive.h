#pragma once
// Riding: the state of one entity carried by another, moving entity. The
// rider follows its driver's motion with a strength that blends in at mount
// and out at dismount, optionally turns with the driver's heading, and on a
// driver's animated model follows the triangle it stands on.

#include "engine/collision/xCollide.h"
#include "engine/math/xMath3.h"

#include <cstdint>

struct xEnt;
struct xScene;

enum : uint32_t {
    XENTDRIVE_FOLLOW_HEADING = 0x1,  // set by the owner
    XENTDRIVE_ON_TRIANGLE = 0x2,     // set by mount
};

struct xEntDrive {
    uint32_t flags;
    float otm;   // length of the current blend-out
    float otmr;  // blend-out time remaining
    float os;    // blend-out strength
    float tm;    // length of the blend-in
    float tmr;   // blend-in time remaining
    float s;     // share of the driver's motion applied, 0 to 1
    xEnt* odriver;
    xEnt* driver;
    xEnt* driven;
    xVec3 op;    // the rider in the old driver's space
    xVec3 p;     // the rider in the driver's space
    xVec3 q;     // the rider's world position after the last update
    float yaw;   // the driver's heading at the last update
    xVec3 dloc;  // the displacement applied in the last update
    xCollis::tri_data tri;
    xVec3 tri_pos;  // the triangle's point in the driver's space
    const xCollis* coll;
};

void xEntDriveInit(xEntDrive* drv, xEnt* driven);
// A negative time follows at full strength at once.
void xEntDriveMount(xEntDrive* drv, xEnt* driver, float mt, const xCollis* coll);
void xEntDriveDismount(xEntDrive* drv, float dt0);
// Once per frame, after the drivers have moved.
void xEntDriveUpdate(xEntDrive* drv, xScene* sc, float dt, const xCollis* coll);
