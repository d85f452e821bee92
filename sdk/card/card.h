// Memory-card library: two card slots (channels 0 and 1), each holding a
// card with a flat directory of files made of whole sectors. Every call
// answers with a result code; transfers started asynchronously finish while
// the caller polls CARDGetResultCode.
#pragma once

#include <cstdint>

// Result codes.
enum : int32_t {
    CARD_READY = 0,
    CARD_BUSY = -1,
    CARD_WRONG_DEVICE = -2,
    CARD_NO_CARD = -3,
    CARD_NO_FILE = -4,
    CARD_IO_ERROR = -5,
    CARD_BROKEN = -6,
    CARD_EXISTS = -7,
    CARD_NO_ENTRY = -8,
    CARD_NO_SPACE = -9,
    CARD_NO_PERMISSION = -10,
    CARD_NAME_TOO_LONG = -12,
    CARD_ENCODING = -13,
    CARD_BAD_ARGUMENT = -128,
};

constexpr int CARD_SLOTS = 2;
constexpr int CARD_MAX_FILES = 127;
constexpr int CARD_NAME_MAX = 32;          // including the terminator
constexpr uint32_t CARD_WORK_AREA_SIZE = 40960;
constexpr uint32_t CARD_READ_UNIT = 512;    // reads start and end on this grain
constexpr uint32_t CARD_NO_OFFSET = 0xFFFFFFFFu;

// Texel formats of the banner and icons kept in a file's status.
constexpr uint8_t CARD_BANNER_NONE = 0;
constexpr uint8_t CARD_BANNER_RGB5A3 = 2;
constexpr uint16_t CARD_ICON_NONE = 0;
constexpr uint16_t CARD_ICON_RGB5A3 = 2;

// An open file.
struct CARDFileInfo {
    int32_t chan = -1;
    int32_t fileNo = -1;
    uint32_t length = 0;
};

// A file's status: name, owner, time and where its comment, banner and icons
// lie inside it. Icon formats and speeds hold two bits per frame (frame 0 in
// bits 0-1); a frame whose format is CARD_ICON_NONE ends the animation.
struct CARDStat {
    char fileName[CARD_NAME_MAX];
    uint32_t length;
    uint32_t time;  // seconds since 2000-01-01 00:00:00
    char gameCode[4];
    char makerCode[2];
    uint8_t attributes;
    uint8_t bannerFormat;
    uint32_t iconOffset;     // banner then icon frames start here; CARD_NO_OFFSET when none
    uint16_t iconFormats;
    uint16_t iconSpeeds;
    uint32_t commentOffset;  // two 32-byte lines; CARD_NO_OFFSET when none
};

using CARDCallback = void (*)(int32_t chan, int32_t result);

void CARDInit();
int32_t CARDProbeEx(int32_t chan, int32_t* memSize, int32_t* sectorSize);
int32_t CARDMount(int32_t chan, void* workArea, CARDCallback detachCallback);
int32_t CARDUnmount(int32_t chan);
int32_t CARDCheckEx(int32_t chan, int32_t* xferBytes);
int32_t CARDGetEncoding(int32_t chan, uint16_t* encoding);
int32_t CARDGetSectorSize(int32_t chan, uint32_t* size);
int32_t CARDFreeBlocks(int32_t chan, int32_t* bytesFree, int32_t* filesFree);
int32_t CARDFormat(int32_t chan);
// Starts formatting the mounted card; CARDGetResultCode reports CARD_BUSY
// (and CARDGetXferredBytes the bytes written) until it ends with the
// result, which the callback also gets.
int32_t CARDFormatAsync(int32_t chan, CARDCallback callback);

int32_t CARDOpen(int32_t chan, const char* fileName, CARDFileInfo* info);
int32_t CARDFastOpen(int32_t chan, int32_t fileNo, CARDFileInfo* info);
int32_t CARDCreate(int32_t chan, const char* fileName, uint32_t size, CARDFileInfo* info);
int32_t CARDClose(CARDFileInfo* info);
int32_t CARDDelete(int32_t chan, const char* fileName);
int32_t CARDRename(int32_t chan, const char* oldName, const char* newName);

int32_t CARDReadAsync(CARDFileInfo* info, void* buffer, int32_t length, int32_t offset, CARDCallback callback);
int32_t CARDWriteAsync(CARDFileInfo* info, const void* buffer, int32_t length, int32_t offset, CARDCallback callback);
int32_t CARDRead(CARDFileInfo* info, void* buffer, int32_t length, int32_t offset);
int32_t CARDGetResultCode(int32_t chan);
int32_t CARDGetXferredBytes(int32_t chan);

int32_t CARDGetStatus(int32_t chan, int32_t fileNo, CARDStat* stat);
int32_t CARDSetStatus(int32_t chan, int32_t fileNo, CARDStat* stat);
int32_t CARDSetAttributes(int32_t chan, int32_t fileNo, uint8_t attributes);
