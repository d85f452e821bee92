#pragma once
// The fixed sets of render states the scene's draw order switches between.

#include <cstdint>

// By what they are drawn with; the scene's own uses in brackets.
enum _SDRenderState {
    SDRS_Unknown = 0,
    SDRS_Default = 1,
    SDRS_Opaque = 2,             // (disco floors, opaque objects)
    SDRS_Default3 = 3,
    SDRS_OpaqueCullNoFog = 4,
    SDRS_Default5 = 5,
    SDRS_Overlay = 6,            // no depth, no fog, opaque (text boxes and talk boxes)
    SDRS_NoFog = 7,              // (HUD)
    SDRS_FlatNoWriteNoFog = 8,   // (particle systems)
    SDRS_Additive = 9,           // (lightning, action lines)
    SDRS_NoZWrite = 10,          // (streaks, shines, ribbons, auras)
    SDRS_NoDepthNoFog = 11,      // (sky dome)
    SDRS_OpaqueCull = 12,        // (environment)
    SDRS_FlatOverlay = 13,
    SDRS_NoZWrite14 = 14,        // (NPC post-render)
    SDRS_FlatNoTestNoFog = 15,
    SDRS_FlatOpaque = 16,
    SDRS_AdditiveOpaque = 17,
    SDRS_Overlay18 = 18,
    SDRS_AdditiveNoDepth = 19,   // (glare)
    SDRS_OverlayDepthWrite = 20,
    SDRS_NoDepthNoFog21 = 21,
    SDRS_AdditiveNoFog = 22,
    SDRS_Total
};

void zRenderStateInit();
_SDRenderState zRenderStateCurrent();
// Sets the defaults and then the state's changes, unless it is current.
void zRenderState(_SDRenderState next);
