#include "game/shell/zSaveLoad.h"

#include <cstdio>

zSaveLoadGame zSaveLoadGameTable[ZSAVELOAD_GAME_SLOTS];

namespace {
int32_t currentCard = -1;
int32_t currentGame = -1;
int32_t sNeeded = 0;
int32_t sAvailable = 0;
int32_t sAccessType = 0;
int32_t autoSaveCard = -1;
}  // namespace

int32_t zSaveLoad_getgame() { return currentGame; }
int32_t zSaveLoad_getcard() { return currentCard; }
int32_t zSaveLoad_getMCavailable() { return sAvailable; }
int32_t zSaveLoad_getMCneeded() { return sNeeded; }
int32_t zSaveLoad_getMCAccessType() { return sAccessType; }
int32_t zSaveLoadGetAutoSaveCard() { return autoSaveCard; }

void zSaveLoad_BuildName(char* text, int32_t slot) {
    if (!text) return;
    text[0] = 0;
    if (slot < 0 || slot >= ZSAVELOAD_GAME_SLOTS) return;
    std::snprintf(text, 64, "%.63s", zSaveLoadGameTable[slot].label);
}

void zSaveLoadAutoSaveUpdate() {}
void zSaveLoadPreAutoSave(bool) {}
int32_t zSaveLoad_DoAutoSave() { return 0; }
uint32_t zSaveLoad_SaveLoop() { return 0; }
uint32_t zSaveLoad_LoadLoop() { return 0x30303030; }
