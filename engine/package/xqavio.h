#pragma once
// Chunk reader over a load-info: walks the package's tree of chunks, holding
// reads to what is left of the innermost chunk; in bypass mode it reads raw
// bytes at positions the caller sets, synchronously or in the background.

#include "engine/file/xbinio.h"

#include <cstdint>

constexpr int QAVL_SLOTS = 8;
constexpr int QAVL_STACK_DEPTH = 8;

enum {
    QAVL_POLL_BUSY = 0,
    QAVL_POLL_DONE = 1,
    QAVL_POLL_FAILED = 2,
    QAVL_POLL_NOT_BYPASS = 3,
    QAVL_POLL_SYNC = 4,
};

struct st_QAVBLOCK {
    int32_t end;    // first byte after the data and its pad byte
    uint32_t id;
    int32_t remain; // unread data bytes (signed)
    uint32_t flags;
};

struct st_QAVLOADDATA {
    st_FILELOADINFO* fli;
    int32_t lockid;
    int32_t bypass;
    int32_t bypass_recover; // load-info position to return to, -1 when none
    uint32_t basesector;
    int32_t use_async;
    int32_t asyn_stat;      // -1 idle, 0 issued
    int32_t pos;
    int32_t top;            // innermost open chunk, -1 when none
    st_QAVBLOCK stk[QAVL_STACK_DEPTH];
};

struct st_QAVL_READFUNCS {
    st_QAVLOADDATA* (*create)(const char* name, char* buffer, int32_t size);
    void (*destroy)(st_QAVLOADDATA* q);
    uint32_t (*basesector)(st_QAVLOADDATA* q);
    uint32_t (*enter)(st_QAVLOADDATA* q);
    void (*exit)(st_QAVLOADDATA* q);
    int32_t (*readBytes)(st_QAVLOADDATA* q, char* data, int32_t count);
    int32_t (*readShorts)(st_QAVLOADDATA* q, int16_t* data, int32_t count);
    int32_t (*readLongs)(st_QAVLOADDATA* q, int32_t* data, int32_t count);
    int32_t (*readFloats)(st_QAVLOADDATA* q, float* data, int32_t count);
    int32_t (*readString)(st_QAVLOADDATA* q, char* dest, int32_t destSize);
    int32_t (*setBypass)(st_QAVLOADDATA* q, int32_t enable, int32_t async);
    void (*setSpot)(st_QAVLOADDATA* q, int32_t position);
    int32_t (*pollRead)(st_QAVLOADDATA* q);
};

st_QAVLOADDATA* QAVLCreate(const char* name, char* buffer, int32_t size);
void QAVLDestroy(st_QAVLOADDATA* q);
uint32_t QAVLBaseSector(st_QAVLOADDATA* q);
uint32_t QAVLBlockEnter(st_QAVLOADDATA* q);
void QAVLBlockExit(st_QAVLOADDATA* q);
int32_t QAVLReadBytes(st_QAVLOADDATA* q, char* data, int32_t count);
int32_t QAVLReadShorts(st_QAVLOADDATA* q, int16_t* data, int32_t count);
int32_t QAVLReadLongs(st_QAVLOADDATA* q, int32_t* data, int32_t count);
int32_t QAVLReadFloats(st_QAVLOADDATA* q, float* data, int32_t count);
// Reads a text field into dest (at most destSize - 1 characters kept, always
// terminated); the whole field is consumed. Returns the text length.
int32_t QAVLReadString(st_QAVLOADDATA* q, char* dest, int32_t destSize);
int32_t QAVLSetBypass(st_QAVLOADDATA* q, int32_t enable, int32_t async);
void QAVLSetSpot(st_QAVLOADDATA* q, int32_t position);
int32_t QAVLPollRead(st_QAVLOADDATA* q);

st_QAVL_READFUNCS* get_QAVLFuncs();
extern st_QAVL_READFUNCS g_map_QAVL_funcmap;
