#pragma once
// Effects of fixed looks NPCs, hazards and cutscene effects start by number:
// lightning descriptions, streaks, a dome-shaped burst of bubbles, a splash
// hazard sized by a number, and the player's slip on oil.
#include <cstdint>

#include "platform/math/iColor.h"

struct xVec3;
struct _tagLightningAdd;
class zNPCCommon;

enum en_npclyt : int32_t {
    NPC_LYT_TYPICAL = 0,
    NPC_LYT_JELLYPINK = 1,
    NPC_LYT_JELLYBLUE = 2,
    NPC_LYT_CATTLEPROD = 3,
    NPC_LYT_TIKITHUNDER = 4,
    NPC_LYT_STORMBIG = 5,
    NPC_LYT_STORMSMALL = 6,
    NPC_LYT_FINEBLUE = 7,
    NPC_LYT_NOMORE = 8,
};

enum en_npcstreak : int32_t {
    NPC_STRK_YELLOW = 0,
    NPC_STRK_OILBUB = 1,
    NPC_STRK_HAMMERSMASH_VERT = 2,
    NPC_STRK_HAMMERSMASH_HORZ = 3,
    NPC_STRK_ARFMELEE = 4,
    NPC_STRK_KNOCKBACK = 5,
    NPC_STRK_JELLYPINK = 6,
    NPC_STRK_JELLYBLUE = 7,
    NPC_STRK_NOMORE = 8,
};

enum en_npcburst : int32_t {
    NPC_BURST_OILSHIELD = 0,
    NPC_BURST_BUBBLES = 1,
};

struct StreakInfo {
    float freq;
    float alf_fade;
    float alf_start;
    uint32_t textureID;
    iColor_tag color_a;
    iColor_tag color_b;
    int32_t taper;

    void Defaults();
};

void NPCC_MakeLightningInfo(en_npclyt preset, _tagLightningAdd* out);
void NPCC_MakeStreakInfo(en_npcstreak preset, StreakInfo* out);
// Starts a streak of the preset; its handle.
uint32_t NPCC_StreakCreate(en_npcstreak preset);
uint32_t xFXStreakStart(const StreakInfo* info);
// 16 rings of 20 particles (oil-shield pops, else bubbles) in a dome above
// the centre.
void NPCC_BurstBubble(en_npcburst kind, const xVec3* centre);
// A splash at the position, of the size (negative: the preset's own).
void NPCC_MakeASplash(const xVec3* pos, float size);
// The size and life a splash request becomes; the life goes to outLife.
float NPCC_SplashSizeLife(float size, float* outLife);
// The player slips on oil for at least 4 seconds; the NPC given owns the effect.
void NPCC_Slick_MakePlayerSlip(zNPCCommon* slick);
// The NPC that owns the slip effect, or null.
zNPCCommon* NPCC_SlipFXOwner();
