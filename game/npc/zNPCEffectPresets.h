#pragma once
// Effect presets NPCs and world objects ask for by name.
#include <cstdint>

struct xVec3;

// A splash at the position, of the size (negative: the preset's own);
// makes nothing until the splash preset exists.
void NPCC_MakeASplash(const xVec3* pos, float size);

// Streak presets NPCs start; the handle of a started streak, 0xDEAD none.
enum en_npcstreak : int32_t {
    NPC_STRK_TOSSEDROBOT = 5,
};
uint32_t NPCC_StreakCreate(en_npcstreak preset);
// One tube confetti particle of the NPC particle parties at the position with the velocity.
void NPAR_EmitTubeConfetti(const xVec3* pos, const xVec3* vel);
