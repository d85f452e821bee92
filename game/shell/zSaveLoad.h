#pragma once
// The save and load menus' state that other parts read.
#include <cstdint>

// One game slot of the chosen card.
struct zSaveLoadGame {
    char label[64];  // the save's label (level name), "Empty" for an empty slot
    char date[32];   // modification date text, "Empty" for an empty slot
    int32_t progress;
    int32_t size;
    int8_t thumb;
};

constexpr int32_t ZSAVELOAD_GAME_SLOTS = 3;
extern zSaveLoadGame zSaveLoadGameTable[ZSAVELOAD_GAME_SLOTS];

int32_t zSaveLoad_getgame();  // chosen game slot 0 to 2, -1 none
int32_t zSaveLoad_getcard();  // chosen card slot 0 or 1, -1 none
int32_t zSaveLoad_getMCavailable();
int32_t zSaveLoad_getMCneeded();
// 0 idle, 1 loading, 2 saving, 3 formatting.
int32_t zSaveLoad_getMCAccessType();
int32_t zSaveLoadGetAutoSaveCard();  // -1 without an autosave card
// The slot's label line, at most 63 characters and a NUL, into text (64 bytes).
void zSaveLoad_BuildName(char* text, int32_t slot);

// One frame of the autosave: saves when a save is due and the card allows.
void zSaveLoadAutoSaveUpdate();
// Marks an autosave as about to run (true) or over (false).
void zSaveLoadPreAutoSave(bool imminent);
// Saves to the autosave card and slot; negative on failure.
int32_t zSaveLoad_DoAutoSave();
// The save menu opened from the pause screen, run to its end; the scene id to go on with.
uint32_t zSaveLoad_SaveLoop();
// The load menu run to its end; the scene id of the loaded game, "0000" for none.
uint32_t zSaveLoad_LoadLoop();
