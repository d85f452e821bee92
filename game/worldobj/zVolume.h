#pragma once
// The VOLU objects, kept in an array of this module's own.

#include "engine/objects/xBase.h"

#include <cstdint>

struct xVolume {
    xBase base;
};

void zVolumeInit();
xVolume* zVolumeGetVolume(uint16_t n);
uint16_t zVolumeCount();

struct xVec3;
// The occluders seen from the camera position, worked out once a frame.
void zVolume_OccludePrecalc(const xVec3* camPos);
