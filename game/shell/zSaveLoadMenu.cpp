// The load and save menus' own loops.
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zSaveLoad.h"
#include "game/shell/zSaveLoadInternal.h"

#include <cstring>

using namespace zsaveload;

namespace {

// Four '0' characters, not the number zero; zSaveLoad_LoadLoop returns it when no save was loaded.
constexpr uint32_t kZeroes = 0x30303030;  // "0000"

uint32_t packed(const char* c) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

// Compares by value, so a result can be tested against a short list in one condition.
bool oneOf(int32_t v, std::initializer_list<int32_t> set) {
    for (int32_t s : set)
        if (v == s) return true;
    return false;
}

// Back from the save menu's card choice: to the pause menu in a game, else
// to the title's new-game question; the mode changes without telling the
// dispatchers.
void backFromSave() {
    if (zGameStateGet() != 0) {
        gGameMode = eGameMode_Pause;
        zEntEvent("PAUSE OPTIONS BKG GROUP", kFocusOnSelect);
        zEntEvent("PAUSE OPTIONS GROUP", kFocusOn);
        zEntEvent("PAUSE OPTION MGR UIF", kFocusOnSelect);
        zEntEvent("PAUSE OPTION SAVE UIF", kFocusOnSelect);
    } else {
        gGameMode = eGameMode_Title;
        zEntEvent("MNU3 START CREATE NEW GAME NO", kFocusOn);
        zEntEvent("MNU3 START CREATE NEW GAME NO", kUnselect);
        zEntEvent("MNU3 START CREATE NEW GAME YES", kFocusOnSelect);
        zEntEvent("MNU3 START CREATE NEW GAME", kFocusOn);
        zEntEvent("BLUE ALPHA 1 UI", kInvisible);
    }
}

}  // namespace

// Runs the load menu as a state machine: 0 resets the start group, 1 picks a card, 2 picks a game,
// 9 loads it and 8 goes back to the title. It returns the loaded scene's id packed into 32 bits,
// and ends only by a load that worked or by Back.
uint32_t zSaveLoad_LoadLoop() {
    loadMenu = true;
    sAccessType = 1;
    // Marks that nothing is loaded. ApplyLoaded overwrites it only when a load succeeds, so the
    // comparison at the end tells Back from a loaded scene.
    std::strcpy(sceneRead, "0000");
    menuState = 0;
    bool running = true;
    while (running) {
        switch (menuState) {
        case 0:
            zSaveLoad_UIEvent(kMnu3StartGroup, kFocusOffUnselect);
            menuState = 1;
            break;
        case 1: {
            // A result not handled below leaves menuState at 1, so the card choice simply runs
            // again.
            const int32_t r = zSaveLoad_CardPick();
            if (r == 1) menuState = 2;
            else if (r == -1) menuState = 0;
            else if (r == kAnswerBack) menuState = 8;
            break;
        }
        case 2: {
            // Here too an unlisted result repeats the state. The listed ones go back to the card
            // choice without a prompt, while -1 first shows the bad-load message.
            const int32_t r = zSaveLoad_GameSelect();
            if (r == 1) {
                menuState = 9;
            } else if (r == -1) {
                Prompt(kLdBadload, -1, 0);
                menuState = 1;
            } else if (oneOf(r, {2, 4, 5, 6, 7, 9})) {
                menuState = 1;
            }
            break;
        }
        case 8:
            zGameModeSwitch(eGameMode_Title);
            zGameStateSwitch(0);
            running = false;
            break;
        case 9: {
            const int32_t r = zSaveLoad_LoadGame();
            if (r == 1) {
                zGameModeSwitch(eGameMode_Game);
                zGameStateSwitch(0);
                globals.autoSaveEnabled = 1;
                running = false;
                break;
            }
            // Only 7 names the save as damaged; other failures get the general message. Either way
            // the player chooses a card again.
            Prompt(r == 7 ? kLdDamagedSaveGame : kLdBadload, -1, 0);
            menuState = 1;
            break;
        }
        default: menuState = 1; break;
        }
    }
    zSendEventToThumbIcon(kInvisible);
    return std::strcmp(sceneRead, "0000") == 0 ? kZeroes : packed(sceneRead);
}

// The save menu's counterpart: 1 picks a card, 2 picks a game and 10 saves. It returns 1 after a
// completed save and 0 when the player backs out, through saveSuccess, which is cleared on entry.
uint32_t zSaveLoad_SaveLoop() {
    loadMenu = false;
    saveSuccess = 0;
    menuState = 0;
    bool running = true;
    while (running) {
        switch (menuState) {
        case 0: menuState = 1; break;
        case 1: {
            const int32_t r = zSaveLoad_CardPick();
            if (r == 1) {
                menuState = 2;
            } else if (r == 11) {
                currentGame = 0;  // a card formatted now saves in its first slot
                // Goes straight to the save, past the game choice of state 2.
                menuState = 10;
            } else if (r == kAnswerBack) {
                backFromSave();
                running = false;
            } else {
                // Other results start over by way of state 0, which leads back to the card choice.
                menuState = 0;
            }
            break;
        }
        case 2: {
            sAccessType = 2;
            const int32_t r = zSaveLoad_GameSelect();
            if (r == 1) {
                menuState = 10;
            } else if (r == -1) {
                Prompt(kSvBadsave, -1, 0);
                menuState = 1;
            } else if (oneOf(r, {2, 4, 5, 6, 7, 9})) {
                menuState = 1;
            }
            break;
        }
        case 10: {
            const int32_t r = zSaveLoad_SaveGame();
            if (r == 1) {
                // The mode switches back to play before the completed message is shown, and the
                // loop ends without another prompt.
                zGameModeSwitch(eGameMode_Game);
                zGameStateSwitch(1);
                saveSuccess = 1;
                zEntEvent("MNU4 SAVE COMPLETED", kVisible);
                running = false;
                break;
            }
            // Maps the answers of zSaveLoad_SaveGame: 7 damaged card, 8 no card, 10 no space,
            // others the general failure. For instance, a card pulled out while saving gives 8 and
            // so the no-card message.
            Prompt(r == 7 ? kSvCardDamaged : r == 8 ? kSvBadsaveNocard : r == 10 ? kSvNospace : kSvBadsave, -1, 0);
            menuState = 1;
            break;
        }
        case 11:
            zGameModeSwitch(eGameMode_Game);
            zGameStateSwitch(1);
            running = false;
            break;
        default: menuState = 1; break;
        }
    }
    sAccessType = 0;
    return uint32_t(saveSuccess);
}
