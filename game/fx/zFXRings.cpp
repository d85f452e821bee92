// The ring presets the game starts: the stun rings, the hammer's shock wave,
// a teleporting enemy's wave and the boss's stomp.
#include "engine/fx/xFXRing.h"
#include "engine/math/xMath.h"
#include "game/fx/zFX.h"

namespace {
// "rainbowfilm_smooth32" hashed; drawing uses the scene's ring texture.
constexpr uint32_t kRingTex = 0;
constexpr float kUp = 1.5708f;

const xFXRing sOrlupStunRing[3] = {
    {kRingTex, 1.0f, {}, 0, 0.5f, 4, kUp, -kUp, 0.5f, -0.25f, {0xFF, 0xFF, 0xFF, 0xFF}, 32, 3, 1, nullptr},
    {kRingTex, 1.5f, {}, 0, 0.75f, 5, kUp, -kUp, 0.375f, -0.1875f, {0x7F, 0x7F, 0x7F, 0x7F}, 32, 2, 1, nullptr},
    {kRingTex, 2.0f, {}, 0, 1.0f, 6, kUp, -kUp, 0.25f, -0.125f, {0x3F, 0x3F, 0x3F, 0x3F}, 32, 1, 1, nullptr},
};
const xFXRing sHammerRing = {kRingTex, 0.75f, {}, 0, 0.4f, 2.4f, kUp, -kUp, 0.6f, -0.6f, {0xFF, 0xFF, 0xFF, 0x7F},
                             32, 2, 1, nullptr};
const xFXRing sPorterRing[2] = {
    {kRingTex, 1.2f, {}, 0.1f, 0, 3, kUp, -kUp, 0.6f, -0.6f, {0xB4, 0xB4, 0x2D, 0x7F}, 16, 2, 1, nullptr},
    {kRingTex, 0.5f, {0, 0.25f, 0}, 0, 1.5f, -3, -kUp, kUp, 1.2f, -2.4f, {0x40, 0x80, 0x80, 0x7F}, 8, 2, 1, nullptr},
};
const xFXRing sMuscleArmRing = {kRingTex, 3.0f, {}, 0, 0, 90, kUp, 0, 0.6f, 30, {0xFF, 0xFF, 0xFF, 0xA0}, 48, 1, 1,
                                nullptr};
// A preset no effect starts yet.
[[maybe_unused]] const xFXRing sThunderRing = {kRingTex, 0.5f, {}, 0, 0, 5, kUp, -kUp, 0.75f, -0.6f,
                                               {0xFF, 0xFF, 0xFF, 0xFF}, 32, 2, 1, nullptr};
}  // namespace

void zFXOrlupStun(const xVec3* pos) {
    for (const xFXRing& r : sOrlupStunRing) xFXRingCreate(pos, &r);
}

void zFXHammer(const xVec3* pos) {
    xFXRingCreate(pos, &sHammerRing);
    zFX_SpawnBubbleSlam(pos, 32 + (xrand() & 31), 0.15f, 12.0f, 2.0f);
}

void zFXPorterWave(const xVec3* pos) {
    for (const xFXRing& r : sPorterRing) xFXRingCreate(pos, &r);
}

void zFXMuscleArmWave(const xVec3* pos) { xFXRingCreate(pos, &sMuscleArmRing); }
