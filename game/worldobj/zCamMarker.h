#pragma once
// Camera markers placed in a level.

#include "engine/objects/xBase.h"

struct zCamMarker {
    xBase base;
    const void* asset;
};

void zCamMarkerInit(xBase* b, const xBaseAsset* asset);

class xSerial;
void zCamMarkerSave(zCamMarker* o, xSerial* s);
void zCamMarkerLoad(zCamMarker* o, xSerial* s);
