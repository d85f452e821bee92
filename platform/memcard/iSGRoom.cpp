// Room checks before a save. A save is written beside the file it replaces,
// so it always needs its own blocks and a free directory entry.
#include "platform/memcard/iSGInternal.h"

using namespace isg_detail;

namespace {

// The defaults are also the answer when the card cannot be asked: every count is zero and `fits`
// is false, so haveRoom falls through to its last line and returns 0.
struct Space {
    int32_t blocksNeeded = 0;
    int32_t blocksFree = 0;
    bool fits = false;
    bool directoryFull = false;
};

// Counts the header area along with the data and rounds up to whole sectors. With 8192-byte
// sectors, 10000 bytes of data plus a 24576-byte header area need 5 blocks; a negative size counts
// as 0 and still needs 3. The sum is 64-bit so that a large size cannot wrap.
Space spaceForFile(st_ISG_MEMCARD_DATA* mc, int32_t dataSize) {
    Space sp;
    int32_t chan = mc->chan;
    uint32_t sector = mc->sectorSize ? mc->sectorSize : ISG_SECTOR_SIZE;
    int32_t bytesFree = 0, filesFree = 0;
    if (noBusy([&] { return CARDFreeBlocks(chan, &bytesFree, &filesFree); }) != CARD_READY) return sp;
    uint64_t needed = (uint64_t(dataSize < 0 ? 0 : dataSize) + iSGHeaderAreaSize(sector) + sector - 1) / sector * sector;
    sp.blocksFree = int32_t(uint32_t(bytesFree) / sector);
    sp.blocksNeeded = int32_t(needed / sector);
    sp.directoryFull = filesFree < 1;
    sp.fits = uint64_t(bytesFree) >= needed && !sp.directoryFull;
    return sp;
}

int32_t countSaves(st_ISG_MEMCARD_DATA* mc) {
    int32_t n = 0;
    for (int32_t i = 0; i < ISG_GAME_SLOTS; ++i) {
        CARDFileInfo info;
        if (!openOwned(mc, iSGMakeName(ISG_NAME_GAMEFILE, nullptr, i), &info)) continue;
        noBusy([&] { return CARDClose(&info); });
        ++n;
    }
    return n;
}

// Without a usable active card this returns before any output is written, so callers must preset
// theirs.
int32_t haveRoom(st_ISGSESSION* s, int32_t dataSize, bool startup, int32_t* blocksNeeded, int32_t* blocksFree,
                 int32_t* filesNeeded) {
    st_ISG_MEMCARD_DATA* mc = activeCard(s);
    if (!mc || mc->damaged) return 0;
    int32_t saves = countSaves(mc);
    Space sp = spaceForFile(mc, dataSize);
    if (blocksNeeded) *blocksNeeded = sp.blocksNeeded;
    if (blocksFree) *blocksFree = sp.blocksFree;
    if (filesNeeded) *filesNeeded = 1;
    // With saves present, a block shortage is answered ahead of a full directory, leaving
    // `filesNeeded` at 1. With none, the directory test comes first and start-up gets -1 even if
    // blocks are short too.
    if (saves > 0 && sp.blocksNeeded > sp.blocksFree) return 0;
    if (sp.directoryFull) {
        if (startup && filesNeeded) *filesNeeded = saves > 0 ? 0 : -1;
        return 0;
    }
    if (sp.blocksNeeded > sp.blocksFree) return 0;
    // At start-up, three existing saves give 0 even when another file would fit.
    if (startup && saves == ISG_GAME_SLOTS) return 0;
    return sp.fits ? 1 : 0;
}

}  // namespace

int32_t iSGTgtHaveRoom(st_ISGSESSION* s, int32_t, int32_t dataSize, const char*, int32_t* blocksNeeded,
                       int32_t* blocksFree, int32_t* filesNeeded) {
    return haveRoom(s, dataSize, false, blocksNeeded, blocksFree, filesNeeded);
}

int32_t iSGTgtHaveRoomStartup(st_ISGSESSION* s, int32_t, int32_t dataSize, const char*, int32_t* blocksNeeded,
                              int32_t* blocksFree, int32_t* filesNeeded) {
    return haveRoom(s, dataSize, true, blocksNeeded, blocksFree, filesNeeded);
}
