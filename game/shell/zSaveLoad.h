#pragma once
// The save and load menus and the autosave. The menus run as loops of their
// own that keep drawing the scene (zSaveLoad_Tick) and talk to the player
// through the menu packages' interface objects: the code shows, focuses and
// selects them by name, and their links answer through a dispatcher with
// "Back", "Cancel", "Retry", "Select Card", "Select Slot" and "OK"
// (zSaveLoad_DispatchCB). Each card holds three game slots.
#include <cstdint>
#include <functional>

// One game slot of the chosen card.
struct zSaveLoadGame {
    char label[64];  // the save's label (level name), "Empty" for an empty slot
    char date[32];   // modification date text, "Empty" for an empty slot
    int32_t progress;
    int32_t size;  // in 8192-byte blocks, rounded up, plus 3
    int8_t thumb;  // thumbnail index, -1 none
};

constexpr int32_t ZSAVELOAD_GAME_SLOTS = 3;
// Bytes a save needs on the card.
constexpr int32_t ZSAVELOAD_SAVE_BYTES = 52224;
extern zSaveLoadGame zSaveLoadGameTable[ZSAVELOAD_GAME_SLOTS];

// Hashes the interface names and empties the slot table.
void zSaveLoadInit();

int32_t zSaveLoad_getgame();  // chosen game slot 0 to 2, -1 none
int32_t zSaveLoad_getcard();  // chosen card slot 0 or 1, -1 none
int32_t zSaveLoad_getMCavailable();
int32_t zSaveLoad_getMCneeded();
// 0 idle, 1 loading, 2 saving, 3 formatting.
int32_t zSaveLoad_getMCAccessType();
int32_t zSaveLoadGetAutoSaveCard();  // -1 without an autosave card
// True when the slot holds no game (its label empty or "Empty").
bool zSaveLoad_slotIsEmpty(int32_t slot);

// The slot's line, " (n)" added when n earlier slots carry the same label;
// at most 63 characters and a NUL, into text (64 bytes).
void zSaveLoad_BuildName(char* text, int32_t slot);

// The dispatcher's menu events (168 "Back" to 173 "OK") with their parameters.
void zSaveLoad_DispatchCB(uint32_t event, const float* params);

// The load menu run to its end; the loaded scene id, "0000" for none.
uint32_t zSaveLoad_LoadLoop();
// The save menu run to its end; 1 after a save that worked.
uint32_t zSaveLoad_SaveLoop();
// One save or load of the chosen slot on the chosen card. Save: 1 done, 7
// the card is damaged, 8 the card was removed, 10 not enough room, -1 other
// failures. Load: 1 done, 7 a damaged save, -1 other failures.
int32_t zSaveLoad_SaveGame();
int32_t zSaveLoad_LoadGame();
// One menu frame: the scene updated and drawn.
void zSaveLoad_Tick();

// Autosave: marks an autosave as about to run (true: the reset button is
// disabled) or over (false: enabled again).
void zSaveLoadPreAutoSave(bool imminent);
bool zSaveLoadGetPreAutoSave();
// Saves to the card and slot of the last save or load; 1, or -1 on failure
// (autosaving is then off).
int32_t zSaveLoad_DoAutoSave();
// The game loop's watch over the autosave card while an autosave is imminent.
void zSaveLoadAutoSaveUpdate();

// Replaces the menu frame (tests drive the menus frame by frame); empty
// restores zSaveLoad_Tick's own frame.
void zSaveLoad_SetFrameHook(std::function<void()> frame);
