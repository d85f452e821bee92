#include "game/worldobj/zCamMarker.h"
#include "engine/serial/xserializer.h"
#include "engine/objects/xBase.h"

void zCamMarkerInit(xBase* b, const xBaseAsset* asset) {
    xBaseInit(b, asset);
    reinterpret_cast<zCamMarker*>(b)->asset = asset;
}

// The base bit: enabled.
void zCamMarkerSave(zCamMarker* o, xSerial* s) { xBaseSave(&o->base, s); }
void zCamMarkerLoad(zCamMarker* o, xSerial* s) { xBaseLoad(&o->base, s); }
