#include "game/npc/zNPCShadow.h"

zShadowCache* NPCC_ShadowCacheReserve() { return nullptr; }
void NPCC_ShadowCacheRelease(zShadowCache*) {}
void NPCC_RenderProjTexture(void*, float, xMat4x3*, float, float, zShadowCache*, int32_t, xEnt*) {}
