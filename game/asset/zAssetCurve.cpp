#include "game/asset/zAssetCurve.h"

#include "engine/curve/xCurveAsset.h"
#include "engine/memory/xMemMgr.h"

void* Curve_Read(void*, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize) {
    xCurveAsset* curve = xCurveAssetLoad(indata, insize, aid);
    if (!curve) return nullptr;
    *outsize = insize;
    return curve;
}

// The copy lives outside the package's memory, so it goes with the package.
void Curve_Unload(void* object, uint32_t) {
    if (object) xMemPopTemp(object);
}
