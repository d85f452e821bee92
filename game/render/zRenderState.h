#pragma once
// The fixed sets of render states the scene's draw order switches between.
#include <cstdint>

enum _SDRenderState : int32_t {
    SDRS_Unknown = 0,
    SDRS_Default = 1,
    SDRS_OpaqueModels = 2,
    SDRS_AlphaModels = 3,
    SDRS_Bubble = 4,
    SDRS_Projectile = 5,
    SDRS_Font = 6,
    SDRS_HUD = 7,
    SDRS_Particles = 8,
    SDRS_Lightning = 9,
    SDRS_Streak = 10,
    SDRS_SkyBack = 11,
    SDRS_Environment = 12,
    SDRS_Fill = 13,
    SDRS_NPCVisual = 14,
    SDRS_OOBFade = 15,
    SDRS_OOBPlayerZ = 16,
    SDRS_OOBPlayerAlpha = 17,
    SDRS_OOBHand = 18,
    SDRS_Glare = 19,
    SDRS_Newsfish = 20,
    SDRS_CruiseHUD = 21,
    SDRS_DiscoFloorGlow = 22,
    SDRS_Total = 23,
};

void zRenderStateInit();
_SDRenderState zRenderStateCurrent();
// Nothing when the state is current; otherwise the defaults, then the state's changes.
void zRenderState(_SDRenderState state);
