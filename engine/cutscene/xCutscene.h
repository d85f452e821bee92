#pragma once
// The active cutscene. So far only what the game camera reads of it and the
// camera pose it hands over, which come with cutscene playback.

#include <cstdint>

struct xCamera;

struct xCutscene {
    uint32_t Ready;    // loaded and able to play
    uint32_t Playing;  // playback under way
};

// Poses the camera on the cutscene's camera track (nothing yet).
void xCutscene_SetCamera(xCutscene* csn, xCamera* cam);
