// Save-game sessions: the data of several clients collected into one image
// and written as one file to a memory card, or such a file read back and
// each client handed its block. One session is open at a time; every step
// runs to completion and reports through its result and the session status.
#pragma once

#include "platform/memcard/iSaveGame.h"

#include <cstdint>

enum en_SAVEGAME_MODE { XSG_MODE_LOAD = 10, XSG_MODE_SAVE = 11 };

// Failure reasons xSGAsyncStatus reports.
enum en_XSGASYNC_ERR {
    XSG_ASTAT_NOERR = 0,
    XSG_ASTAT_NOCARD = 1,
    XSG_ASTAT_NOSPACE = 2,
    XSG_ASTAT_DAMAGED = 3,
    XSG_ASTAT_WRITE = 4,
    XSG_ASTAT_OTHER = 5,
};

// xSGAsyncStatus results.
enum en_XSGASYNC_STATUS { XSG_ASTAT_UNKNOWN = 0, XSG_ASTAT_NOOP = 1, XSG_ASTAT_DONE = 2, XSG_ASTAT_FAILED = 3 };

// Session flags.
constexpr uint32_t XSG_FLAG_OPEN = 1u << 0;
constexpr uint32_t XSG_FLAG_READ_CLIENT = 1u << 1;
constexpr uint32_t XSG_FLAG_WRITE_CLIENT = 1u << 2;
constexpr uint32_t XSG_FLAG_SETUP = 1u << 3;
constexpr uint32_t XSG_FLAG_PROCESSED = 1u << 4;
constexpr uint32_t XSG_FLAG_FAILED = 1u << 30;

constexpr int XSG_MAX_CLIENTS = 127;
constexpr int XSG_MAX_GUARDS = 16;
constexpr int XSG_LABEL_SIZE = 64;
constexpr int XSG_HEADER_SIZE = 16;
constexpr int XSG_BLOCK_HEADER_SIZE = 12;
constexpr int XSG_LEADER_SIZE = 256;
constexpr int XSG_LEADER_USED = 110;
constexpr int XSG_LEADER_READ = XSG_HEADER_SIZE + XSG_BLOCK_HEADER_SIZE + 88;  // 116
constexpr int XSG_THUMB_COUNT = 15;
constexpr uint8_t XSG_FILLER = 0xBF;

constexpr uint32_t xSGTag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}
constexpr uint32_t XSG_TAG_GDAT = xSGTag("GDAT");
constexpr uint32_t XSG_TAG_LEDR = xSGTag("LEDR");
constexpr uint32_t XSG_TAG_SVID = xSGTag("SVID");

struct st_XSAVEGAME_DATA;
struct st_XSAVEGAME_CLIENT;
// The client record itself is the context its callbacks receive.
typedef st_XSAVEGAME_CLIENT st_XSAVEGAME_WRITECONTEXT;
typedef st_XSAVEGAME_CLIENT st_XSAVEGAME_READCONTEXT;

typedef int32_t (*xSGInfoCallback)(void* userData, st_XSAVEGAME_DATA* xsg, int32_t* firstSize, int32_t* blockSize);
typedef int32_t (*xSGWriteCallback)(void* userData, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx);
typedef int32_t (*xSGReadCallback)(void* userData, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx,
                                   uint32_t tag, int32_t used);

struct st_XSAVEGAME_CLIENT {
    uint32_t tag;
    xSGInfoCallback sizeCallback;
    xSGWriteCallback writeCallback;
    xSGReadCallback readCallback;
    void* userData;
    int32_t firstSize;
    int32_t blockSize;
    int32_t written;
    int32_t sizePos;  // where the block's size and used fields lie in the image
    int32_t usedPos;
    // Reading:
    int32_t found;
    int32_t used;
    int32_t size;
    int32_t start;
    int32_t cursor;
    int32_t readBytes;
    int32_t left;
};

// Live state a load's readers write into (see xSGAddLoadGuard).
struct st_XSAVEGAME_GUARD {
    void* state;
    int32_t bytes;
};

struct st_XSAVEGAME_DATA {
    uint32_t flags;
    en_SAVEGAME_MODE mode;
    int32_t slot;
    char label[XSG_LABEL_SIZE];
    int32_t progress;
    uint32_t valueHigh;
    uint32_t valueLow;
    uint8_t thumbIndex;
    // Write image.
    uint8_t* image;
    int32_t imageLength;
    int32_t writeCursor;
    int32_t totalPos;
    int32_t crcPos;
    int32_t counted;
    uint32_t writeCrc;
    int32_t counting;
    // Size sums.
    int32_t firstSum;
    int32_t blockSum;
    int32_t headerSum;
    int32_t clientCount;
    st_XSAVEGAME_CLIENT clients[XSG_MAX_CLIENTS + 1];
    st_XSAVEGAME_CLIENT catchAll;
    int32_t hasCatchAll;
    st_XSAVEGAME_GUARD guards[XSG_MAX_GUARDS];
    int32_t guardCount;
    // Read image.
    uint8_t* readBuffer;
    int32_t readLength;
    int32_t readCursor;
    int32_t readLeft;
    uint32_t storedCrc;
    uint32_t readCrc;
    int32_t storedTotal;
    st_ISGSESSION* isg;
};

// Leader record as kept for each slot of the selected card.
struct st_XSG_LEADER {
    char label[XSG_LABEL_SIZE];  // always terminated
    int32_t progress;
    uint32_t valueHigh;
    uint32_t valueLow;
    int32_t thumbIndex;  // 0 to XSG_THUMB_COUNT - 1, or -1
};

// Service.
int32_t xSGStartup();
int32_t xSGShutdown();

// Session.
st_XSAVEGAME_DATA* xSGInit(en_SAVEGAME_MODE mode);
int32_t xSGDone(st_XSAVEGAME_DATA* xsg);
int32_t xSGSetup(st_XSAVEGAME_DATA* xsg, int32_t slot, const char* label, int32_t progress, int64_t value,
                 int32_t thumbIndex);
int32_t xSGSetup(st_XSAVEGAME_DATA* xsg);
int32_t xSGProcess(st_XSAVEGAME_DATA* xsg);
int32_t xSGWrapup(st_XSAVEGAME_DATA* xsg);
en_XSGASYNC_STATUS xSGAsyncStatus(st_XSAVEGAME_DATA* xsg, int32_t wait, en_XSGASYNC_ERR* reason, char* message);

// Clients; tag 0 makes the catch-all read client.
int32_t xSGAddSaveClient(st_XSAVEGAME_DATA* xsg, uint32_t tag, void* userData, xSGInfoCallback sizeCallback,
                         xSGWriteCallback writeCallback);
int32_t xSGAddLoadClient(st_XSAVEGAME_DATA* xsg, uint32_t tag, void* userData, xSGReadCallback readCallback);
// Marks `bytes` of live state at `state` that a load's readers write into. It
// is kept before the first block is handed out and put back as it was when
// any reader fails, so a load applies every block or none. Readers must change
// nothing outside guarded state. Zero bytes guard nothing.
int32_t xSGAddLoadGuard(st_XSAVEGAME_DATA* xsg, void* state, int32_t bytes);

// Data access for callbacks. Integers and floats are stored big-endian.
int32_t xSGWriteData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const void* data, int32_t elesize,
                     int32_t n);
int32_t xSGWriteData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const char* data, int32_t n);
int32_t xSGWriteData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const int32_t* data, int32_t n);
int32_t xSGWriteData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const uint32_t* data, int32_t n);
int32_t xSGWriteData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx, const float* data, int32_t n);
int32_t xSGReadData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, void* data, int32_t elesize, int32_t n);
int32_t xSGReadData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, char* data, int32_t n);
int32_t xSGReadData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, int32_t* data, int32_t n);
int32_t xSGReadData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t* data, int32_t n);
int32_t xSGReadData(st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, float* data, int32_t n);
int32_t xSGWriteStrLen(const char* text);

// Targets and slots.
int32_t xSGTgtCount(st_XSAVEGAME_DATA* xsg, int32_t* slotCount);
int32_t xSGTgtPhysSlotIdx(st_XSAVEGAME_DATA* xsg, int32_t target);
int32_t xSGTgtIsFormat(st_XSAVEGAME_DATA* xsg, int32_t target, int32_t* otherMarket);
int32_t xSGTgtFormatTgt(st_XSAVEGAME_DATA* xsg, int32_t target, int32_t* out);
int32_t xSGTgtSelect(st_XSAVEGAME_DATA* xsg, int32_t target);
int32_t xSGTgtHasGameDir(st_XSAVEGAME_DATA* xsg, int32_t target);
int32_t xSGTgtHaveRoom(st_XSAVEGAME_DATA* xsg, int32_t target, int32_t dataSize, int32_t slot, int32_t* blocksNeeded,
                       int32_t* blocksFree, int32_t* filesNeeded);
int32_t xSGTgtHaveRoomStartup(st_XSAVEGAME_DATA* xsg, int32_t target, int32_t dataSize, int32_t slot,
                              int32_t* blocksNeeded, int32_t* blocksFree, int32_t* filesNeeded);
int32_t xSGCheckMemoryCard(st_XSAVEGAME_DATA* xsg, int32_t index);
int32_t xSGCheckForCorruptFiles(st_XSAVEGAME_DATA* xsg, char names[][64]);
void xSGGameSet(st_XSAVEGAME_DATA* xsg, int32_t slot);
int32_t xSGGameIsEmpty(st_XSAVEGAME_DATA* xsg, int32_t slot);
int32_t xSGGameSize(st_XSAVEGAME_DATA* xsg, int32_t slot);
const char* xSGGameModDate(st_XSAVEGAME_DATA* xsg, int32_t slot);
const char* xSGGameLabel(st_XSAVEGAME_DATA* xsg, int32_t slot);
int32_t xSGGameThumbIndex(st_XSAVEGAME_DATA* xsg, int32_t slot);
int32_t xSGGameProgress(st_XSAVEGAME_DATA* xsg, int32_t slot);

// Autosave cache: the card the last save or load used, watched for removal.
class XSGAutoData {
public:
    int32_t IsValid();
    void MarkInvalid();
    int32_t SetCache(int32_t target, int32_t slot, int32_t physicalSlot);
    void Discard();
    int32_t LastTarget() const { return lastTarget; }
    int32_t LastGame() const { return lastGame; }
    int32_t LastPhysicalSlot() const { return lastPhysicalSlot; }

    int32_t valid = 0;
    int32_t lastTarget = -1;
    int32_t lastGame = -1;
    int32_t lastPhysicalSlot = -1;
    st_ISGSESSION* watch = nullptr;
};

XSGAutoData* xSGAutoSave_GetCache();
void xSGAutoSave_Startup();
