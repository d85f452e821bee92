#pragma once
// The VOLU objects, kept in an array of this module's own.

#include "engine/objects/xBase.h"

#include <cstdint>

class xSerial;

struct xVolume {
    xBase base;
    // The base bit.
    void Save(xSerial* s);
    void Load(xSerial* s);
};

void zVolumeInit();
xVolume* zVolumeGetVolume(uint16_t n);
uint16_t zVolumeCount();

struct xVec3;
// The occluders seen from the camera position, worked out once a frame.
void zVolume_OccludePrecalc(const xVec3* camPos);

// The volumes listed as occluders; the scene empties the list at init,
// reset and exit.
extern int32_t gOccludeCount;
// Set-up of the scene's volumes once every object exists.
void zVolumeSetup();
