/*
 * Hands the engine's blend modes and texture bindings to the RenderWare render states, one call
 * per setting and with no state kept here.
 */
#include "engine/render/xRenderState.h"

#include <cstdint>

#include "sdk/rw/rw.h"

namespace {
// The middleware numbers its blend functions 1 to 11 in the engine's order.
void* blendOf(int32_t mode) { return reinterpret_cast<void*>(static_cast<intptr_t>(mode + 1)); }
}  // namespace

// Mode 4, source alpha, goes out as 5, the middleware's number for it.
void xRenderStateSetSrcBlendMode(int32_t mode) { RwRenderStateSet(rwRENDERSTATESRCBLEND, blendOf(mode)); }

void xRenderStateSetDstBlendMode(int32_t mode) { RwRenderStateSet(rwRENDERSTATEDESTBLEND, blendOf(mode)); }

void xRenderStateSetTexture(RwTexture* texture) {
    if (!texture) {
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
        return;
    }
    if (RwRaster* raster = RwTextureGetRaster(texture)) RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
}
