#include "game/npc/zNPCShadow.h"

xShadowCache* NPCC_ShadowCacheReserve() { return nullptr; }
void NPCC_ShadowCacheRelease(xShadowCache*) {}
void NPCC_RenderProjTexture(RwRaster*, float, xMat4x3*, float, float, xShadowCache*, int32_t, xEnt*) {}
