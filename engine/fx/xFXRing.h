#pragma once
// Expanding rings: flat textured bands that grow around a point on the
// ground and fade away. Eight slots; callers start rings from presets.
#include <cstdint>

#include "engine/math/xMath3.h"

struct RwTexture;

struct xFXRing {
    uint32_t tex_id;  // every preset names "rainbowfilm_smooth32"; drawing uses the scene's ring texture
    float lifetime;
    xVec3 pos;
    float time;  // age; a slot is live while above 0
    float ring_radius;
    float ring_radius_delta;  // per unit of normalised age once started
    float ring_tilt;
    float ring_tilt_delta;
    float ring_height;
    float ring_height_delta;
    uint8_t ring_color[4];  // R, G, B, A
    uint16_t ring_segs;
    uint8_t u_repeat;
    uint8_t unused;
    uint32_t* done_flag;  // set to 0 when the ring ends
};

inline constexpr int kFXRingSlots = 8;

// Null when either argument is null or all eight slots are live.
xFXRing* xFXRingCreate(const xVec3* pos, const xFXRing* preset);
void xFXRingUpdate(float dt);
void xFXRingRender();
void DrawRingSetup();
void DrawRingSceneExit();
void DrawRing(xFXRing* ring);
// The slots, for the scene's tests and tools.
xFXRing* xFXRingList();
RwTexture* xFXRingTexture();
