// Cards, slots and the leaders shown in the slot list.
#include "engine/save/xSGImage.h"
#include "engine/save/xSGInternal.h"

#include <cstring>

namespace {

// One entry per slot of the card last read by xSGTgtSelect. An entry without its valid flag is
// zeroed, apart from a thumbnail of -1 where parsing failed.
st_XSG_LEADER sLeaders[ISG_GAME_SLOTS];
int32_t sLeaderValid[ISG_GAME_SLOTS];
int32_t sHasGameDir = 0;

using xsg_detail::open;

const char* slotName(int32_t slot) { return iSGMakeName(ISG_NAME_GAMEFILE, nullptr, slot); }
bool validSlot(int32_t slot) { return slot >= 0 && slot < ISG_GAME_SLOTS; }

}  // namespace

// Runs when a session begins or ends and before a card is selected, so leaders of an earlier card
// are not shown.
void xsg_detail::clearLeaders() {
    std::memset(sLeaders, 0, sizeof sLeaders);
    std::memset(sLeaderValid, 0, sizeof sLeaderValid);
    sHasGameDir = 0;
}

// Like the other target queries here, gives a fixed failure value without an open session and
// otherwise passes the card layer's answer on.
int32_t xSGTgtCount(st_XSAVEGAME_DATA* xsg, int32_t* slotCount) {
    return open(xsg) ? iSGTgtCount(xsg->isg, slotCount) : -1;
}

int32_t xSGTgtPhysSlotIdx(st_XSAVEGAME_DATA* xsg, int32_t target) {
    return open(xsg) ? iSGTgtPhysSlotIdx(xsg->isg, target) : -1;
}

// Returns 1 for formatted, 0 for not formatted and -1 for no usable card. A usable card of another
// market counts as 0. `otherMarket` is written only in that foreign case, so the caller must clear
// it first.
int32_t xSGTgtIsFormat(st_XSAVEGAME_DATA* xsg, int32_t target, int32_t* otherMarket) {
    if (!open(xsg)) return -1;
    int32_t state = iSGTgtState(xsg->isg, target);
    bool usable = (state & ISG_STATE_USABLE) && !(state & ISG_STATE_NO_CARD);
    if (state & ISG_STATE_FOREIGN) {
        if (otherMarket) *otherMarket = 1;
        return usable ? 0 : -1;
    }
    if (!usable) return -1;
    return (state & ISG_STATE_FORMATTED) ? 1 : 0;
}

int32_t xSGTgtFormatTgt(st_XSAVEGAME_DATA* xsg, int32_t target, int32_t* out) {
    return open(xsg) ? iSGTgtFormat(xsg->isg, target, out) : 0;
}

// Makes the card active and reads the leader of each occupied slot. Returns how many were
// readable; 0 can also mean that the card or the game directory could not be selected.
int32_t xSGTgtSelect(st_XSAVEGAME_DATA* xsg, int32_t target) {
    xsg_detail::clearLeaders();
    if (!open(xsg) || !iSGTgtSetActive(xsg->isg, target)) return 0;
    sHasGameDir = iSGSelectGameDir(xsg->isg, nullptr);
    if (!sHasGameDir) return 0;
    int32_t read = 0;
    for (int32_t slot = 0; slot < ISG_GAME_SLOTS; ++slot) {
        if (iSGFileSize(xsg->isg, slotName(slot)) <= 0) continue;
        uint8_t head[XSG_LEADER_READ];
        if (!iSGReadLeader(xsg->isg, slotName(slot), head, XSG_LEADER_READ, 0)) continue;
        // A file whose start is not a leader keeps an empty label and progress 0, and the other
        // slots are still read.
        if (!xSGLeaderParse(head, sizeof head, &sLeaders[slot])) {
            std::memset(&sLeaders[slot], 0, sizeof sLeaders[slot]);
            sLeaders[slot].thumbIndex = -1;
            continue;
        }
        sLeaderValid[slot] = 1;
        ++read;
    }
    return read;
}

// Also makes `target` the active card, but leaves the cached leaders as they were.
int32_t xSGTgtHasGameDir(st_XSAVEGAME_DATA* xsg, int32_t target) {
    if (!open(xsg) || !iSGTgtSetActive(xsg->isg, target)) return 0;
    return iSGSelectGameDir(xsg->isg, nullptr);
}

int32_t xSGTgtHaveRoom(st_XSAVEGAME_DATA* xsg, int32_t target, int32_t dataSize, int32_t slot, int32_t* blocksNeeded,
                       int32_t* blocksFree, int32_t* filesNeeded) {
    if (!open(xsg)) return 0;
    // A negative slot asks about room without naming an existing file.
    return iSGTgtHaveRoom(xsg->isg, target, dataSize, slot >= 0 ? slotName(slot) : nullptr, blocksNeeded, blocksFree,
                          filesNeeded);
}

int32_t xSGTgtHaveRoomStartup(st_XSAVEGAME_DATA* xsg, int32_t target, int32_t dataSize, int32_t slot,
                              int32_t* blocksNeeded, int32_t* blocksFree, int32_t* filesNeeded) {
    if (!open(xsg)) return 0;
    return iSGTgtHaveRoomStartup(xsg->isg, target, dataSize, slot >= 0 ? slotName(slot) : nullptr, blocksNeeded,
                                 blocksFree, filesNeeded);
}

int32_t xSGCheckMemoryCard(st_XSAVEGAME_DATA* xsg, int32_t index) {
    return open(xsg) ? iSGCheckMemoryCard(xsg->isg, index) : 0;
}

int32_t xSGCheckForCorruptFiles(st_XSAVEGAME_DATA* xsg, char names[][64]) {
    return open(xsg) ? iSGCheckForCorruptFiles(xsg->isg, names) : 0;
}

// The slot is not checked here; the load's xSGSetup rejects one out of range.
void xSGGameSet(st_XSAVEGAME_DATA* xsg, int32_t slot) {
    if (open(xsg)) xsg->slot = slot;
}

int32_t xSGGameSize(st_XSAVEGAME_DATA* xsg, int32_t slot) {
    if (!open(xsg) || !validSlot(slot) || !iSGSelectGameDir(xsg->isg, nullptr)) return 0;
    return iSGFileSize(xsg->isg, slotName(slot));
}

// Also true when the size can't be found, as with a bad slot or no game directory.
int32_t xSGGameIsEmpty(st_XSAVEGAME_DATA* xsg, int32_t slot) { return xSGGameSize(xsg, slot) <= 0; }

const char* xSGGameModDate(st_XSAVEGAME_DATA* xsg, int32_t slot) {
    if (!open(xsg) || !validSlot(slot) || !iSGSelectGameDir(xsg->isg, nullptr)) return "";
    return iSGFileModDate(xsg->isg, slotName(slot));
}

// Points into the leader cache, so the text changes with the next xSGTgtSelect, xSGInit or
// xSGDone; copy it to keep it.
const char* xSGGameLabel(st_XSAVEGAME_DATA* xsg, int32_t slot) {
    if (!open(xsg) || !validSlot(slot) || !sHasGameDir) return nullptr;
    return sLeaders[slot].label;
}

int32_t xSGGameThumbIndex(st_XSAVEGAME_DATA* xsg, int32_t slot) {
    if (!open(xsg) || !validSlot(slot) || !sHasGameDir || !sLeaderValid[slot]) return -1;
    return sLeaders[slot].thumbIndex;
}

// A slot with no readable leader gives 0; -1 means a bad slot, no open session or no game
// directory.
int32_t xSGGameProgress(st_XSAVEGAME_DATA* xsg, int32_t slot) {
    if (!open(xsg) || !validSlot(slot) || !sHasGameDir) return -1;
    return sLeaders[slot].progress;
}
