#pragma once
// What the save and load menus' files share.
#include <cstdint>

#include "engine/save/xSaveGame.h"

namespace zsaveload {

// Answers of the prompts and results of the checks.
constexpr int32_t kAnswerOK = 3;    // "OK" or "Retry"
constexpr int32_t kAnswerBack = 4;  // "Back"

// Rows of the interface table used by name below.
enum Row : int32_t {
    kLdGameslotGroup = 0, kLdMemcardsGroup = 1, kLdFormatPromptGroup = 2, kLdMcMissingGroup = 3,
    kMnu3LdMc1 = 4, kLdGameslot0 = 6, kLdMcMissing = 17, kLdNogames = 18, kLdNogamesSlot = 19,
    kMnu3StartGroup = 20, kSvGameslotGroup = 21, kSvMemcardsGroup = 22, kSvMc1 = 23, kSvGameslot0 = 25,
    kSvOverwrite = 34, kSvOverwriteDamaged = 35, kSvMcMissing = 36, kSvNospace = 37, kLdMcDontremove = 39,
    kSvMcDontremove = 40, kLdBadload = 42, kSvBadsave = 43, kMnu3Badformat = 44, kMnu3BadformatNocard = 45,
    kMnu4Badformat = 46, kMnu4BadformatNocard = 47, kSvFormatGroup = 50, kMnu3DiskFree = 51, kMnu4DiskFree = 52,
    kSvCardDamaged = 53, kSvBadsaveNocard = 54, kLdDamagedCard = 55, kSvDamagedCard = 56, kLdWrongDevice = 57,
    kSvWrongDevice = 58, kLdDamagedSave = 59, kLdDamagedSaveGame = 60, kRowCount = 61,
};

// Interface events.
constexpr uint32_t kEnable = 1, kDisable = 2, kVisible = 3, kInvisible = 4, kSelect = 79, kUnselect = 80,
                   kFocusOn = 81, kFocusOff = 82, kFocusOnSelect = 94, kFocusOffUnselect = 95, kChangeTexture = 501;

extern int32_t currentCard;
extern int32_t currentGame;
extern int32_t promptSel;
extern int32_t badCard;
extern int32_t sNeeded;
extern int32_t sAvailable;
extern int32_t sAccessType;
extern float dontPoll;
extern int32_t saveSuccess;
extern int32_t autoSaveCard;
extern char currSceneStr[32];
extern char sceneRead[32];
extern bool loadMenu;  // the load menu runs (else the save menu)
extern int32_t menuState;

// A label the slot list shows as it is: not empty, and only blanks,
// apostrophes, digits and the characters 'A' to 'z'.
bool IsValidName(const char* label);
// The slot's line: progress, short date, size in blocks and label, or
// "Corrupt Save File" for an invalid label; at most 127 characters (text
// holds 128).
void BuildIt(char* text, int32_t slot);
// Blocks the slot list shows for a save of that many bytes.
int32_t SlotBlocks(int64_t bytes);

void zSaveLoad_UIEvent(int32_t row, uint32_t event);
// The row of the load or save menu.
inline int32_t row(int32_t loadRow, int32_t saveRow) { return loadMenu ? loadRow : saveRow; }
// Shows the rows, ticks (polling the card with `pollCode` when not 0) until
// an answer comes, hides them and returns the answer.
int32_t Prompt(int32_t first, int32_t second, int32_t pollCode);
void zSaveLoad_poll(int32_t code);
void zSendEventToThumbIcon(uint32_t event);

// The target index of card slot c among the cards present, -1 none.
int32_t CardtoTgt(st_XSAVEGAME_DATA* xsg, int32_t c);
// Opens a save or load with the notice not to remove the card, after five frames.
st_XSAVEGAME_DATA* zSaveLoadSGInit(en_SAVEGAME_MODE mode);
void zSaveLoadSGDone(st_XSAVEGAME_DATA* xsg, en_SAVEGAME_MODE mode);

int32_t zSaveLoad_CardCheck(int32_t c);
int32_t zSaveLoad_CardCheckFormatted(int32_t c);
int32_t zSaveLoad_CardCheckValid(int32_t c);
int32_t zSaveLoad_CardCheckGameSlot(int32_t c, int32_t g);
int32_t zSaveLoad_CardPick();
int32_t zSaveLoad_GameSelect();

// The save and load clients of the room and the preferences.
void AddSaveClients(st_XSAVEGAME_DATA* xsg);
void AddLoadClients(st_XSAVEGAME_DATA* xsg);
// Applies what a load that worked read; false when the save named no scene
// the disc holds.
bool ApplyLoaded();
// The level label, progress and thumbnail of the current scene, then setup,
// process and wrap-up of a save; the failure reason, XSG_ASTAT_NOERR on success.
bool WriteSave(st_XSAVEGAME_DATA* xsg, int32_t game, en_XSGASYNC_ERR* reason);

}  // namespace zsaveload
