// The memory-card layer under the save sessions: finds and mounts the cards
// in the two slots, reports their state and free space, and creates, writes,
// reads and deletes the game's three save files with their comment, banner
// and icons. Only files that carry this game's codes are ever opened,
// replaced or deleted.
#pragma once

#include "sdk/card/card.h"

#include <cstddef>
#include <cstdint>

// Last-error codes; iSGOpError gives each one's message.
enum en_ASYNC_OPERR {
    ISG_ERR_NONE = 0,
    ISG_ERR_NO_OPERATION = 1,
    ISG_ERR_TOO_MANY_OPS = 2,
    ISG_ERR_INIT_FAILED = 3,
    ISG_ERR_NO_GAME_DIR = 4,
    ISG_ERR_NO_CARD = 5,
    ISG_ERR_NO_ROOM = 6,
    ISG_ERR_DAMAGED = 7,
    ISG_ERR_CORRUPT_FILE = 8,
    ISG_ERR_GENERAL = 9,
    ISG_ERR_SAVE_SPACE = 10,
    ISG_ERR_SAVE_INIT = 11,
    ISG_ERR_SAVE_WRITE = 12,
    ISG_ERR_SAVE_OPEN = 13,
    ISG_ERR_LOAD_INIT = 14,
    ISG_ERR_LOAD_READ = 15,
    ISG_ERR_LOAD_OPEN = 16,
    ISG_ERR_TARGET = 17,
    ISG_ERR_TARGET_REMOVED = 18,
    ISG_ERR_TARGET_NOT_READY = 19,
    ISG_ERR_UNKNOWN = 20,
};

// Kinds of name iSGMakeName composes.
enum en_NAMEGEN_TYPE { ISG_NAME_GAMEFILE = 1 };

// Codes handed to a session's change callback.
enum en_CHGCODE { ISG_CHG_NONE = 0, ISG_CHG_TARGET_REMOVED = 1, ISG_CHG_TARGET_CHANGED = 2 };

using iSGChangeCallback = void (*)(void* userData, en_CHGCODE code);

struct st_ISG_MEMCARD_DATA {
    int32_t mounted;
    int32_t chan;
    uint32_t sectorSize;
    CARDFileInfo finfo;
    CARDStat* fstat;
    uint32_t writeOffset;
    CARDFileInfo lastInfo;  // the last file opened: its length and time are read from here
    CARDStat lastStat;
    int32_t damaged;
};

struct st_ISGSESSION {
    st_ISG_MEMCARD_DATA mcdata[CARD_SLOTS];
    int32_t slot;  // active slot, -1 when none
    en_ASYNC_OPERR lastError;
    int32_t status;  // 0 none, 1 succeeded, -1 failed
    iSGChangeCallback changeCallback;
    void* userData;
};

// Card geometry the game accepts, and the header area in front of a save.
constexpr uint32_t ISG_SECTOR_SIZE = 8192;
constexpr uint32_t ISG_COMMENT_LINE = 32;
constexpr uint32_t ISG_BANNER_OFFSET = 64;
constexpr uint32_t ISG_BANNER_BYTES = 96 * 32 * 2;
constexpr uint32_t ISG_ICON_OFFSET = ISG_BANNER_OFFSET + ISG_BANNER_BYTES;  // 6208
constexpr uint32_t ISG_ICON_BYTES = 32 * 32 * 2;
constexpr int ISG_ICON_FRAMES = 8;
constexpr uint32_t ISG_SIGNATURE_OFFSET = 23104;
constexpr uint32_t ISG_SIGNATURE_LENGTH = 39;
constexpr uint32_t ISG_HEADER_USED = 23616;
constexpr uint32_t ISG_KOSHER_READ = 24064;  // bytes read by the ownership check
constexpr int ISG_GAME_SLOTS = 3;
constexpr uint32_t ISG_TPL_MAGIC = 0x0020AF30;

extern const char* const iSGSubtitle;   // first comment line
extern const char* const iSGSignature;  // ownership signature, ISG_SIGNATURE_LENGTH characters

// Service.
int32_t iSGStartup();
int32_t iSGShutdown();
char* iSGMakeName(en_NAMEGEN_TYPE kind, const char* base, int32_t index);
uint32_t iSGHeaderAreaSize(uint32_t sectorSize);

// Sessions.
st_ISGSESSION* iSGSessionBegin(void* userData, iSGChangeCallback changeCallback, int32_t flag);
void iSGSessionEnd(st_ISGSESSION* session);

// Targets.
int32_t iSGTgtCount(st_ISGSESSION* session, int32_t* slotCount);
int32_t iSGTgtPhysSlotIdx(st_ISGSESSION* session, int32_t target);
int32_t iSGTgtSetActive(st_ISGSESSION* session, int32_t target);
int32_t iSGTgtState(st_ISGSESSION* session, int32_t target);
int32_t iSGTgtFormat(st_ISGSESSION* session, int32_t target, int32_t* out);
int32_t iSGTgtHaveRoom(st_ISGSESSION* session, int32_t target, int32_t dataSize, const char* fileName,
                       int32_t* blocksNeeded, int32_t* blocksFree, int32_t* filesNeeded);
int32_t iSGTgtHaveRoomStartup(st_ISGSESSION* session, int32_t target, int32_t dataSize, const char* fileName,
                              int32_t* blocksNeeded, int32_t* blocksFree, int32_t* filesNeeded);
int32_t iSGCheckMemoryCard(st_ISGSESSION* session, int32_t slot);
int32_t iSGCheckForWrongDevice();
int32_t iSGCheckForCorruptFiles(st_ISGSESSION* session, char names[][64]);

// Card state bits (iSGTgtState).
constexpr int32_t ISG_STATE_ANSWERED = 0x1;
constexpr int32_t ISG_STATE_FORMATTED = 0x2;
constexpr int32_t ISG_STATE_USABLE = 0x4;
constexpr int32_t ISG_STATE_NO_CARD = 0x1000000;
constexpr int32_t ISG_STATE_IO_ERROR = 0x2000000;
constexpr int32_t ISG_STATE_FOREIGN = 0x4000000;
constexpr int32_t ISG_STATE_BAD_SECTOR = 0x8000000;

// Files.
int32_t iSGSelectGameDir(st_ISGSESSION* session, const char* name);
int32_t iSGSetupGameDir(st_ISGSESSION* session, const char* name, int32_t force);
int32_t iSGFileSize(st_ISGSESSION* session, const char* name);
char* iSGFileModDate(st_ISGSESSION* session, const char* name, int32_t* sec = nullptr, int32_t* min = nullptr,
                     int32_t* hour = nullptr, int32_t* day = nullptr, int32_t* month = nullptr, int32_t* year = nullptr);
char* iSGMakeTimeStamp(char* buffer);
int32_t iSGSaveFile(st_ISGSESSION* session, const char* name, const void* data, int32_t length, int32_t flag,
                    const char* secondComment);
// Reads the whole data part; a data part larger than `capacity` (when not
// negative) fails rather than overrun the buffer.
int32_t iSGLoadFile(st_ISGSESSION* session, const char* name, void* buffer, int32_t flag, int32_t capacity = -1);
int32_t iSGReadLeader(st_ISGSESSION* session, const char* name, void* buffer, int32_t length, int32_t flag);

// Status.
int32_t iSGPollStatus(st_ISGSESSION* session);
en_ASYNC_OPERR iSGOpError(st_ISGSESSION* session, char* message);
const char* iSGErrorMessage(int32_t code);

// Autosave watch.
st_ISGSESSION* iSGAutoSave_Connect(int32_t target, void* userData, iSGChangeCallback callback);
void iSGAutoSave_Disconnect(st_ISGSESSION* session);
int32_t iSGAutoSave_Monitor(st_ISGSESSION* session, int32_t target);

// Icon and banner art for new saves, from texture-palette files. Each is
// checked (magic, every offset and size inside the file) before use; art
// that does not check is left blank.
bool iSGUnpackIcons(const uint8_t* data, size_t size);
bool iSGUnpackBanner(const uint8_t* data, size_t size);
