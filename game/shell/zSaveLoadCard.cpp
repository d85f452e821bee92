// The card checks of the save and load menus, the card choice and the slot
// list.
#include "game/scene/zScene.h"
#include "game/shell/zSaveLoad.h"
#include "game/shell/zSaveLoadInternal.h"

#include <cstdio>
#include <cstring>

namespace zsaveload {

namespace {

constexpr uint32_t kMenuScene = 0x4D4E5533;  // 'MNU3'
constexpr uint32_t kHubScene = 0x51483031;   // 'QH01'
constexpr int32_t kBlockBytes = 8192;
constexpr int32_t kBlocksExtra = 3;

// Presence of card c: 1 there (or two cards in), 0 none, 9 a device that is
// no card, -1 an error or more than two targets.
int32_t presence(int32_t c) {
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    if (!xsg) return -1;
    const int32_t targets = xSGTgtCount(xsg, nullptr);
    int32_t r;
    // Two targets mean both card slots are filled, so c needs no check of its own. More than two
    // is treated as an error.
    if (targets < 0 || targets > 2) r = -1;
    else if (targets == 2 || xSGCheckMemoryCard(xsg, c) == 1) r = 1;
    else r = iSGCheckForWrongDevice() == c ? 9 : 0;
    xSGDone(xsg);
    return r;
}

// Formatted state of card c: 1 formatted, 0 not, 7 unusable, -1 no target.
int32_t formatted(int32_t c) {
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    if (!xsg) return -1;
    const int32_t target = CardtoTgt(xsg, c);
    int32_t r = -1;
    if (target >= 0) {
        int32_t otherMarket = 0;
        const int32_t f = xSGTgtIsFormat(xsg, target, &otherMarket);
        // When the format query gives neither 0 nor 1, a card that is still there is unusable (7)
        // and one that has gone is -1.
        r = f == 1 ? 1 : f == 0 ? 0 : xSGCheckMemoryCard(xsg, c) == 1 ? 7 : -1;
    }
    xSGDone(xsg);
    return r;
}

// Hides the slot and card lists, then waits for an answer without polling, so putting a card in
// does not end the prompt by itself.
int32_t insertPrompt() {
    zSaveLoad_UIEvent(row(kLdGameslotGroup, kSvGameslotGroup), kFocusOff);
    zSaveLoad_UIEvent(row(kLdMemcardsGroup, kSvMemcardsGroup), kFocusOff);
    const int32_t answer = Prompt(row(kLdMcMissing, kSvMcMissing), -1, 0);
    if (loadMenu) zSaveLoad_UIEvent(kLdGameslotGroup, kDisable);
    return answer;
}

// Runs the presence, formatted and valid checks of card c: 1 when all pass,
// else the first other result (after the prompt it asks for).
int32_t checkAll(int32_t c) {
    // Presence comes first, because the later checks need a target and would report a missing card
    // only as a failure.
    int32_t r = zSaveLoad_CardCheck(c);
    if (r == 9) {
        Prompt(row(kLdWrongDevice, kSvWrongDevice), -1, 0);
        return 9;
    }
    if (r != 1) return r;
    r = zSaveLoad_CardCheckFormatted(c);
    if (r == 7) {
        Prompt(row(kLdDamagedCard, kSvDamagedCard), -1, 0);
        return 7;
    }
    if (r != 1) return r;
    return zSaveLoad_CardCheckValid(c);
}

// Fills one slot record and, in the load menu, enables or disables its row. It opens a session of
// its own, so the caller must have closed its session first.
void readSlot(int32_t target, int32_t slot) {
    zSaveLoadGame& g = zSaveLoadGameTable[slot];
    std::memset(&g, 0, sizeof g);
    g.thumb = -1;
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    // The order matters: each call needs the one before it to have succeeded. No session, no
    // target or a failed select all leave the slot marked "Empty".
    const bool used = xsg && target >= 0 && xSGTgtSelect(xsg, target) >= 0 && !xSGGameIsEmpty(xsg, slot);
    if (!used) {
        std::snprintf(g.label, sizeof g.label, "%s", "Empty");
        std::snprintf(g.date, sizeof g.date, "%s", "Empty");
        if (loadMenu) zSaveLoad_UIEvent(kLdGameslot0 + slot, kDisable);
    } else {
        // A row an earlier visit disabled while its slot was empty takes the game now.
        if (loadMenu) zSaveLoad_UIEvent(kLdGameslot0 + slot, kEnable);
        const char* label = xSGGameLabel(xsg, slot);
        // A save labelled with the menu scene's level name is listed under the hub's name instead.
        if (label && std::strcmp(label, zSceneGetLevelName(kMenuScene)) == 0) label = zSceneGetLevelName(kHubScene);
        std::snprintf(g.label, sizeof g.label, "%s", label ? label : "");
        std::snprintf(g.date, sizeof g.date, "%s", xSGGameModDate(xsg, slot));
        g.progress = xSGGameProgress(xsg, slot);
        const int64_t bytes = xSGGameSize(xsg, slot);
        g.size = SlotBlocks(bytes);
        g.thumb = int8_t(xSGGameThumbIndex(xsg, slot));
        zSendEventToThumbIcon(kVisible);
        // A used slot without a label shows no thumbnail.
        if (!g.label[0]) g.thumb = -1;
    }
    if (xsg) xSGDone(xsg);
}

}  // namespace

// Rounds up to whole blocks and adds 3. For 52224 bytes that is 7 + 3 = 10 blocks; zero or
// negative sizes give 3.
int32_t SlotBlocks(int64_t bytes) {
    if (bytes < 0) bytes = 0;
    return int32_t((bytes + kBlockBytes - 1) / kBlockBytes + kBlocksExtra);
}

// Finds the target whose physical slot is c, since target numbers and card slots need not agree.
// The result is -1 when neither target sits in that slot.
int32_t CardtoTgt(st_XSAVEGAME_DATA* xsg, int32_t c) {
    for (int32_t t = 0; t < 2; ++t)
        if (xSGTgtPhysSlotIdx(xsg, t) == c) return t;
    return -1;
}

// Asks for a card until one is found or the player goes back (2). Results other than 0, including
// 9 and -1, are returned without a prompt.
int32_t zSaveLoad_CardCheck(int32_t c) {
    for (;;) {
        const int32_t r = presence(c);
        if (r != 0) return r;
        badCard = 1;
        if (insertPrompt() == kAnswerBack) return 2;
    }
}

// Offers to format an unformatted card. Returns 1 when already formatted, 11 when formatted here,
// 2 for Back, 5 when the card went before formatting, 0 when formatting failed, and 7 or -1 passed
// on from formatted.
int32_t zSaveLoad_CardCheckFormatted(int32_t c) {
    const int32_t f = formatted(c);
    if (f == 1 || f == -1 || f == 7) return f;
    badCard = 1;
    if (Prompt(kSvFormatGroup, -1, kAnswerOK) == kAnswerBack) return 2;
    // Pulling the card answers the prompt like OK, so its presence must be tested again before
    // formatting.
    if (presence(c) != 1) return 5;
    const int32_t before = sAccessType;
    // Reports formatting only while the card is being written; the earlier value is put back on
    // success and failure alike.
    sAccessType = 3;
    bool done = false;
    if (st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD)) {
        const int32_t target = CardtoTgt(xsg, c);
        int32_t out = 0;
        if (target >= 0) xSGTgtSelect(xsg, target);  // the card to format is the session's
        done = target >= 0 && xSGTgtFormatTgt(xsg, target, &out) == 1;
        xSGDone(xsg);
    }
    sAccessType = before;
    if (done) return 11;
    // Looked up after the failure, to choose between the message for a failed format and the one
    // for a removed card.
    const bool gone = presence(c) != 1;
    if (loadMenu)
        Prompt(gone ? kMnu3BadformatNocard : kMnu3Badformat, -1, 0);
    else
        Prompt(gone ? kMnu4BadformatNocard : kMnu4Badformat, -1, 0);
    return 0;
}

// Tests what the current menu needs: loading wants the game's directory on the card, saving wants
// room for ZSAVELOAD_SAVE_BYTES. A shortage prompts and tests again until it passes or the player
// goes back (2). A card without a target gives 5 and an unformatted one 6.
int32_t zSaveLoad_CardCheckValid(int32_t c) {
    for (;;) {
        st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
        if (!xsg) return -1;
        const int32_t target = CardtoTgt(xsg, c);
        int32_t r = 0;
        if (target < 0) {
            r = 5;
        } else if (xSGTgtIsFormat(xsg, target, nullptr) != 1) {
            r = 6;
        } else if (loadMenu) {
            r = xSGTgtHasGameDir(xsg, target) == 1 ? 1 : 0;
        } else {
            xSGTgtSelect(xsg, target);
            r = xSGTgtHaveRoom(xsg, target, ZSAVELOAD_SAVE_BYTES, -1, &sNeeded, &sAvailable, nullptr) == 1 ? 1 : 0;
        }
        xSGDone(xsg);
        if (r != 0) return r;
        badCard = 1;
        // A card pulled during the prompt ends it as OK, and the next pass then finds no target
        // and returns 5.
        if (Prompt(row(kLdNogames, kSvNospace), -1, kAnswerOK) == kAnswerBack) return 2;
    }
}

// The two menus read the slot in opposite ways: loading needs a game in it, while saving takes an
// empty slot at once and asks before overwriting a used one. Returns 1 to go on, 2 to choose
// again, 5 when the card is gone.
int32_t zSaveLoad_CardCheckGameSlot(int32_t c, int32_t g) {
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    if (!xsg) return -1;
    const int32_t target = CardtoTgt(xsg, c);
    const bool empty = target < 0 || xSGTgtSelect(xsg, target) < 0 || xSGGameIsEmpty(xsg, g);
    xSGDone(xsg);
    if (target < 0) return 5;
    if (loadMenu) {
        if (!empty) return 1;
        Prompt(kLdNogamesSlot, -1, 0);
        return 2;
    }
    if (empty) return 1;
    const int32_t askRow = IsValidName(zSaveLoadGameTable[g].label) ? kSvOverwrite : kSvOverwriteDamaged;
    const int32_t answer = Prompt(askRow, -1, 5);
    return answer == kAnswerBack ? 2 : answer == 5 ? 5 : 1;
}

// Waits for a card and runs the checks on it. Returns 1, or 11 for a card just formatted; -1 for
// an unusable choice; otherwise the answer given while no card was chosen.
int32_t zSaveLoad_CardPick() {
    currentCard = -1;
    promptSel = -1;
    const int32_t group = row(kLdMemcardsGroup, kSvMemcardsGroup);
    zSaveLoad_UIEvent(group, kFocusOn);
    zSaveLoad_UIEvent(row(kMnu3LdMc1, kSvMc1), kFocusOnSelect);
    int32_t result = 0;
    for (;;) {
        if (currentCard >= 0) {
            const int32_t r = checkAll(currentCard);
            if (r == 1 || r == 11) {
                result = r;
                break;
            }
            if (r == 9 || r == 7) {
                result = -1;
                break;
            }
            if (r == 5 && promptSel == kAnswerBack) {
                result = -1;
                break;
            }
            // 2 (Back at a prompt), -1, 0, 5 and 6: the card is chosen again.
            currentCard = -1;
            // Without this, an answer left from a check's prompt would be taken below as leaving
            // the card menu.
            promptSel = -1;
            continue;
        }
        if (promptSel >= 0) {
            result = promptSel;
            break;
        }
        zSaveLoad_Tick();
    }
    zSaveLoad_UIEvent(group, kFocusOff);
    return result;
}

// Lists the card's slots and waits for one that passes all checks. Returns 1 with currentGame set,
// kAnswerBack, or the card result 9, 7 or 2 that sends the player away from the list.
int32_t zSaveLoad_GameSelect() {
    currentGame = -1;
    promptSel = -1;
    int32_t target = -1;
    if (st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD)) {
        target = CardtoTgt(xsg, currentCard);
        // Closed before the slots are read, because readSlot opens its own session for each.
        xSGDone(xsg);
    }
    if (loadMenu) {
        // The group may still be disabled, since insertPrompt and the end of this function both
        // disable it in the load menu.
        zSaveLoad_UIEvent(kLdGameslotGroup, kEnable);
        zSaveLoad_UIEvent(kLdGameslotGroup, kFocusOn);
        zSaveLoad_UIEvent(kMnu3DiskFree, kFocusOn);
    } else {
        zSaveLoad_UIEvent(kMnu4DiskFree, kFocusOn);
    }
    for (int32_t slot = 0; slot < ZSAVELOAD_GAME_SLOTS; ++slot) readSlot(target, slot);
    if (loadMenu) {
        for (int32_t slot = 0; slot < ZSAVELOAD_GAME_SLOTS; ++slot)
            if (std::strcmp(zSaveLoadGameTable[slot].label, "Empty") != 0) {
                // The first slot with a game gets the focus; when all are empty, none does.
                zSaveLoad_UIEvent(kLdGameslot0 + slot, kFocusOnSelect);
                break;
            }
    } else {
        zSaveLoad_UIEvent(kSvGameslotGroup, kFocusOn);
        zSaveLoad_UIEvent(kSvGameslot0, kFocusOnSelect);
    }
    int32_t result = 0;
    for (;;) {
        if (currentGame >= 0) {
            // The card may have been changed or pulled while the list was open, so it is checked
            // again before the slot is used.
            const int32_t checks = checkAll(currentCard);
            if (checks == 9 || checks == 7 || checks == 2) {
                result = checks;  // 2: Back at a card prompt, to the card choice again
                break;
            }
            if (checks == 1) {
                const int32_t r = zSaveLoad_CardCheckGameSlot(currentCard, currentGame);
                if (r == 1) {
                    result = 1;
                    break;
                }
            }
            // Back at the slot's prompt, or a card that went: another choice.
            currentGame = -1;
            promptSel = -1;
            continue;
        }
        if (promptSel == kAnswerBack) {
            result = kAnswerBack;
            break;
        }
        // Drops answers other than Back, such as an OK left over from a prompt, so they do not
        // build up between frames.
        promptSel = -1;
        zSaveLoad_Tick();
        // A missing card sets currentGame to 0, so the next pass goes into the card checks above
        // and asks for the card.
        zSaveLoad_poll(kAnswerOK);
    }
    zSaveLoad_UIEvent(row(kLdGameslotGroup, kSvGameslotGroup), kFocusOff);
    if (loadMenu) zSaveLoad_UIEvent(kLdGameslotGroup, kDisable);
    return result;
}

}  // namespace zsaveload
