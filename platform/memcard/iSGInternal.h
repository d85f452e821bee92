// Helpers shared by the memory-card layer's source files.
#pragma once

#include "platform/memcard/iSaveGame.h"

namespace isg_detail {

constexpr char kGameCode[4] = {'X', 'Z', 'V', 'N'};
constexpr char kMakerCode[2] = {'Z', 'Q'};
constexpr const char* kDefaultBase = "Wexley";

st_ISGSESSION& session();
// Checks the disc, as every card operation does; also used while waiting.
void checkDisc();
// Repeats a card call while it answers busy.
template <typename F>
int32_t noBusy(F call) {
    int32_t r;
    while ((r = call()) == CARD_BUSY) checkDisc();
    return r;
}

// Mounts a slot and checks the card; 1 when it counts as mounted.
int32_t mount(st_ISGSESSION* s, int32_t slot);
void unmount(st_ISGSESSION* s, int32_t slot);
// The active slot's record when a mounted card is active, else null.
st_ISG_MEMCARD_DATA* activeCard(st_ISGSESSION* s);

bool ownedByGame(const CARDStat& stat);
// Opens one of this game's files for reading; another program's file of the
// same name is closed again and counts as missing.
bool openOwned(st_ISG_MEMCARD_DATA* mc, const char* name, CARDFileInfo* info);
// Deletes a file only when it is this game's; a missing file counts as deleted.
bool deleteOwned(st_ISG_MEMCARD_DATA* mc, const char* name);
// The name a save is written under before it replaces `name`.
bool asideName(const char* name, char out[CARD_NAME_MAX]);
// Finishes or clears what an interrupted save left on the card.
void recoverSaves(st_ISG_MEMCARD_DATA* mc);

// Polled transfers; true when the final result code is 0.
bool readAt(st_ISG_MEMCARD_DATA* mc, CARDFileInfo* info, void* buffer, int32_t length, int32_t offset);
bool writeNext(st_ISG_MEMCARD_DATA* mc, CARDFileInfo* info, const void* buffer, int32_t length);

// Banner and icon frames for new saves (blank until unpacked).
const uint8_t* bannerArt();
const uint8_t* iconArt(int frame);

}  // namespace isg_detail
