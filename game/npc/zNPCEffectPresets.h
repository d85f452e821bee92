#pragma once
// Effect presets NPCs and world objects ask for by name.
#include <cstdint>

struct xVec3;

// A splash at the position, of the size (negative: the preset's own);
// makes nothing until the splash preset exists.
void NPCC_MakeASplash(const xVec3* pos, float size);

class zNPCCommon;
struct _tagLightningAdd;

// Fills the lightning description of the preset; leaves it as it is until
// the presets exist.
void NPCC_MakeLightningInfo(int32_t preset, _tagLightningAdd* out);
// Starts a streak of the preset; its handle, or the no-streak value 0xDEAD
// until the presets exist.
uint32_t NPCC_StreakCreate(int32_t preset);
// Makes the player slip (in the name of the oil robot when given); nothing
// until the slip effect exists.
void NPCC_Slick_MakePlayerSlip(zNPCCommon* slick);
