#pragma once
// Effect presets NPCs and world objects ask for by name.
#include <cstdint>

struct xVec3;
struct _tagLightningAdd;

// A splash at the position, of the size (negative: the preset's own);
// makes nothing until the splash preset exists.
void NPCC_MakeASplash(const xVec3* pos, float size);

// Lightning looks 0 to 7.
enum en_npclyt : int32_t {
    NPC_LYT_DEFAULT = 0,
    NPC_LYT_JELLY_PINK = 1,
    NPC_LYT_JELLY_BLUE = 2,
    NPC_LYT_CATTLEPROD = 3,
    NPC_LYT_TIKI_THUNDER = 4,
};
// Fills a bolt's description with the look; the endpoints are the
// caller's. Least entry point: leaves it as it is until the presets exist.
void NPCC_MakeLightningInfo(en_npclyt preset, _tagLightningAdd* out);
// Starts a streak of the look (0 to 7); its handle, 10 when none is free.
// Least entry point: no streak until the presets exist.
uint32_t NPCC_StreakCreate(int32_t preset);
