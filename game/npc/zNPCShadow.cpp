/*
 * Supplies an empty body, so calls link but draw nothing.
 */
#include "game/npc/zNPCShadow.h"

void NPCC_RenderProjTextureFaceCamera(RwRaster*, float, xVec3*, float, float, xShadowCache*, int32_t, xEnt*) {}
