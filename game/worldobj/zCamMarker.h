#pragma once
// Camera markers ("CAM "): placed camera views that events switch the game
// camera to, and that start and end its conversation mode.

#include "engine/objects/xBase.h"

struct xCamAsset;

struct zCamMarker {
    xBase base;
    const xCamAsset* asset;
};

// The links follow the 136-byte camera asset.
inline constexpr uint32_t kCamMarkerLinksAt = 136;

void zCamMarkerInit(xBase* b, const xBaseAsset* asset);
int32_t zCamMarkerEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

class xSerial;
void zCamMarkerSave(zCamMarker* o, xSerial* s);
void zCamMarkerLoad(zCamMarker* o, xSerial* s);
