#include "game/npc/zNPCShadow.h"

#include <cmath>

#include "engine/entity/xEnt.h"
#include "engine/math/xMath3.h"
#include "game/shell/zGlobals.h"

xShadowCache g_shadCaches[kNPCShadowCaches];
uint8_t g_shadCachesInUseFlags[kNPCShadowCaches];

namespace {
constexpr uint8_t kBaseNPC = 43;
// The steepest ground that still takes a projection (sin 5 degrees).
constexpr float kProjMinNormalY = 0.0871557f;
}  // namespace

void NPCC_ShadowCacheReset() {
    for (uint8_t& f : g_shadCachesInUseFlags) f = 0;
}

xShadowCache* NPCC_ShadowCacheReserve() {
    for (int32_t i = 0; i < kNPCShadowCaches; ++i) {
        if (g_shadCachesInUseFlags[i]) continue;
        g_shadCachesInUseFlags[i] = 1;
        xShadowCache* c = &g_shadCaches[i];
        c->entCount = 0;
        c->polyCount = 0;
        c->hasEnts = 0;
        c->hasPolys = 0;
        return c;
    }
    return nullptr;
}

void NPCC_ShadowCacheRelease(xShadowCache* cache) {
    for (int32_t i = 0; i < kNPCShadowCaches; ++i)
        if (cache == &g_shadCaches[i]) g_shadCachesInUseFlags[i] = 0;
}

void NPCC_RenderProjTexture(RwRaster* raster, float strength, xMat4x3* frame, float radius, float depth,
                            xShadowCache* cache, int32_t refill, xEnt* self) {
    if (!cache || !frame) return;
    if (refill) xShadowVertical_FillCache(cache, &frame->pos, radius, depth, kProjMinNormalY);
    gShadowObjectRadius = radius;
    xShadowVertical_DrawCache(cache, strength, 0.0f, 1, frame, raster);
    const uint32_t n = cache->entCount < uint32_t(kShadowCacheEnts) ? cache->entCount : uint32_t(kShadowCacheEnts);
    for (uint32_t i = 0; i < n; ++i) {
        xEnt* ent = cache->ent[i];
        if (!ent || ent == self || ent->base.baseType == kBaseNPC) continue;
        if (xShadowReceiveShadowSetup(ent)) xShadowReceiveShadow(ent, strength, 1, frame, raster);
    }
}

void NPCC_RenderProjTextureFaceCamera(RwRaster* raster, float strength, xVec3* pos, float radius, float depth,
                                      xShadowCache* cache, int32_t refill, xEnt* self) {
    if (!pos) return;
    xVec3 right = globals.camera.mat.right;
    if (std::fabs(right.y) > 0.0001f) {
        right.y = 0.0f;
        const float len = right.length();
        right = len < 0.0001f ? xVec3{1.0f, 0.0f, 0.0f} : right * (1.0f / len);
    }
    xMat4x3 frame{};
    frame.right = right;
    frame.at = {0.0f, -1.0f, 0.0f};
    frame.up = {-right.z, 0.0f, right.x};
    frame.pos = *pos;
    NPCC_RenderProjTexture(raster, strength, &frame, radius, depth, cache, refill, self);
}
