#include "game/worldobj/zCamMarker.h"

void zCamMarkerInit(xBase* b, const xBaseAsset* asset) {
    xBaseInit(b, asset);
    reinterpret_cast<zCamMarker*>(b)->asset = asset;
}
