// File primitives: ownership, opening, deleting, polled transfers and the
// clean-up of saves an interruption left behind.
#include "engine/sound/xSnd.h"
#include "platform/memcard/iSGInternal.h"
#include "platform/trc/iTRCDisk.h"

#include <cstdio>
#include <cstring>

namespace isg_detail {

namespace {

// Transfers are polled on the game thread; sound is kept fed every this many passes.
constexpr long kSoundPasses = 502;

// CARD_READY for this game's file, CARD_NO_PERMISSION for another
// program's, else the card's answer.
int32_t openChecked(st_ISG_MEMCARD_DATA* mc, const char* name, CARDFileInfo* info, CARDStat* stat) {
    // The file stays open just when CARD_READY is returned. Ownership can be checked only after
    // opening, since the status is looked up by the file number the open fills in.
    int32_t chan = mc->chan;
    int32_t r = noBusy([&] { return CARDOpen(chan, name, info); });
    if (r != CARD_READY) return r;
    r = noBusy([&] { return CARDGetStatus(chan, info->fileNo, stat); });
    if (r == CARD_READY && !ownedByGame(*stat)) r = CARD_NO_PERMISSION;
    // The close result is dropped so that r still tells why the file was refused.
    if (r != CARD_READY) noBusy([&] { return CARDClose(info); });
    return r;
}

bool pollTransfer(int32_t chan) {
    int32_t code = CARD_BUSY;
    // Pass 0 polls at once, then every 502nd pass does; the disc is checked on all of them. The
    // loop has no time limit and ends on the first code other than busy.
    for (long pass = 0; code == CARD_BUSY; ++pass) {
        checkDisc();
        if (pass % kSoundPasses == 0) {
            xSndUpdate();
            CARDGetXferredBytes(chan);
            code = CARDGetResultCode(chan);
        }
    }
    return code == CARD_READY;
}

// Waits out an earlier operation and also wants its result to be ready, so a leftover error stops
// a new transfer from starting.
bool channelIdle(int32_t chan) { return noBusy([&] { return CARDGetResultCode(chan); }) == CARD_READY; }

}  // namespace

bool ownedByGame(const CARDStat& stat) {
    return std::memcmp(stat.gameCode, kGameCode, 4) == 0 && std::memcmp(stat.makerCode, kMakerCode, 2) == 0;
}

bool openOwned(st_ISG_MEMCARD_DATA* mc, const char* name, CARDFileInfo* info) {
    CARDStat stat;
    if (openChecked(mc, name, info, &stat) != CARD_READY) return false;
    // The record changes only after a successful open. fstat points into the record itself, so the
    // status writeNext refreshes in lastStat shows through it.
    mc->lastInfo = *info;
    mc->lastStat = stat;
    mc->finfo = *info;
    mc->fstat = &mc->lastStat;
    return true;
}

bool deleteOwned(st_ISG_MEMCARD_DATA* mc, const char* name) {
    if (!mc || !mc->mounted || mc->damaged || mc->chan < 0 || mc->chan >= CARD_SLOTS) return false;
    CARDFileInfo info;
    CARDStat stat;
    int32_t r = openChecked(mc, name, &info, &stat);
    if (r == CARD_NO_FILE) return true;
    if (r != CARD_READY) return false;  // another program's file, or the card failed
    noBusy([&] { return CARDClose(&info); });
    int32_t chan = mc->chan;
    r = noBusy([&] { return CARDDelete(chan, name); });
    // Marks the card so that later deletes are refused before they touch it.
    if (r == CARD_IO_ERROR) mc->damaged = 1;
    return r == CARD_READY || r == CARD_NO_FILE;
}

bool asideName(const char* name, char out[CARD_NAME_MAX]) {
    int n = std::snprintf(out, CARD_NAME_MAX, "%s.new", name ? name : "");
    // snprintf returns the full length wanted, so a value of CARD_NAME_MAX or more means the name
    // was cut. An empty or null name fails too, though out is still written.
    return name && name[0] && n > 0 && n < CARD_NAME_MAX;
}

void recoverSaves(st_ISG_MEMCARD_DATA* mc) {
    // Reset stays off for the whole pass, so it cannot fall between deleting an old save and
    // renaming its replacement. The loop body leaves early only by continue, so EnableReset is
    // reached.
    ResetButton::DisableReset();
    for (int32_t n = 0; n < ISG_GAME_SLOTS; ++n) {
        const char* name = iSGMakeName(ISG_NAME_GAMEFILE, nullptr, n);
        char aside[CARD_NAME_MAX];
        CARDFileInfo info;
        CARDStat stat;
        if (!asideName(name, aside) || openChecked(mc, aside, &info, &stat) != CARD_READY) continue;
        noBusy([&] { return CARDClose(&info); });
        // Its status is set last, so a copy with a status is whole.
        bool whole = stat.iconOffset != CARD_NO_OFFSET && stat.commentOffset != CARD_NO_OFFSET;
        if (!whole) {
            // An unfinished copy is dropped and the save under the real name is left as it was.
            deleteOwned(mc, aside);
            continue;
        }
        CARDFileInfo old;
        CARDStat oldStat;
        int32_t r = openChecked(mc, name, &old, &oldStat);
        if (r == CARD_READY) {
            noBusy([&] { return CARDClose(&old); });
            // The old save goes only once a whole copy exists. If it cannot be deleted, the copy
            // stays for a later pass. If power fails before the rename, the next pass finds no old
            // file and goes on to rename.
            if (!deleteOwned(mc, name)) continue;
        } else if (r != CARD_NO_FILE) {
            continue;  // the name is held by another program's file: leave both alone
        }
        int32_t chan = mc->chan;
        noBusy([&] { return CARDRename(chan, aside, name); });
    }
    ResetButton::EnableReset();
}

bool readAt(st_ISG_MEMCARD_DATA* mc, CARDFileInfo* info, void* buffer, int32_t length, int32_t offset) {
    int32_t chan = mc->chan;
    if (!channelIdle(chan)) return false;
    // Started without a callback; pollTransfer then blocks until the result is known.
    if (noBusy([&] { return CARDReadAsync(info, buffer, length, offset, nullptr); }) != CARD_READY) return false;
    return pollTransfer(chan);
}

bool writeNext(st_ISG_MEMCARD_DATA* mc, CARDFileInfo* info, const void* buffer, int32_t length) {
    int32_t chan = mc->chan;
    if (!channelIdle(chan)) return false;
    // Writes follow one another from writeOffset: after 8192 bytes at 0, the next goes to 8192. A
    // failed transfer leaves the offset where it was.
    int32_t offset = int32_t(mc->writeOffset);
    if (noBusy([&] { return CARDWriteAsync(info, buffer, length, offset, nullptr); }) != CARD_READY) return false;
    if (!pollTransfer(chan)) return false;
    mc->writeOffset += uint32_t(length);
    // A false from here comes after the data was written and the offset moved on, so calling again
    // would write at the next position, not repeat this one.
    return noBusy([&] { return CARDGetStatus(chan, info->fileNo, &mc->lastStat); }) == CARD_READY;
}

}  // namespace isg_detail
