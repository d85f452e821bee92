#pragma once
// Volumes ("VOLU"): named boxes of space that gusts and lights look up, and
// that events may list as occluders. The module makes and owns the array.

#include "engine/collision/xBound.h"
#include "engine/objects/xBase.h"

#include <cstdint>

class xSerial;
struct xVec3;

// The asset's offsets: its flags, the stored bound (the quick-cull data, the
// bound type, a box's centre, upper and lower corners), the occluder's turn
// about the vertical axis and pivot x, the links.
inline constexpr uint32_t kVolumeBoundAt = 0x0C;
inline constexpr uint32_t kVolumeTypeAt = 0x2C;
inline constexpr uint32_t kVolumeCenterAt = 0x30;
inline constexpr uint32_t kVolumeUpperAt = 0x3C;
inline constexpr uint32_t kVolumeLowerAt = 0x48;
inline constexpr uint32_t kVolumeRotAt = 0x58;
inline constexpr uint32_t kVolumePivotAt = 0x5C;
inline constexpr uint32_t kVolumeLinksAt = 0x64;

struct xVolume {
    xBase base;
    const uint8_t* asset;
    xBound bound;  // from the asset's, in host form
    float rot;     // the occluder's turn, radians
    float xpivot;

    void Init(const xBaseAsset* asset);
    void Reset();
    // The base bit.
    void Save(xSerial* s);
    void Load(xSerial* s);
    xBound* GetBound() { return &bound; }
};
using zVolume = xVolume;

void zVolumeInit();
void zVolumeInit(xVolume* vol, const xBaseAsset* asset);
xVolume* zVolumeGetVolume(uint16_t n);
uint16_t zVolumeCount();
int32_t zVolumeEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

// An occluder's planes seen from one camera position: the rectangle's plane
// (normal, distance), then its four edge planes as four distances and the
// four normals' x, y and z.
struct zVolumeOccludeCalc {
    float nx, ny, nz, d;
    float edge_d[4];
    float edge_nx[4];
    float edge_ny[4];
    float edge_nz[4];
};
inline constexpr int32_t kOccludeMax = 10;

// The occluders seen from the camera position, worked out once a frame.
void zVolume_OccludePrecalc(const xVec3* camPos);

// The volumes listed as occluders; the scene empties the list at init,
// reset and exit.
extern xVolume* gOccludeList[kOccludeMax];
extern int32_t gOccludeCount;
extern zVolumeOccludeCalc gOccludeCalc[kOccludeMax];
extern int32_t gOccludeCalcCount;
// Set-up of the scene's volumes once every object exists.
void zVolumeSetup();
