#pragma once
// Disc files by path, positions and sizes, a whole-file load, and the small
// queue of background disc reads that every read of the game goes through.

#include "sdk/dvd/dvd.h"

#include <cstdint>

constexpr int IFILE_RELNAME_SIZE = 32;
constexpr int IFILE_PATH_SIZE = 128;

// Open flag bit: use the name unchanged as the path.
constexpr uint32_t IFILE_OPEN_ABSPATH = 4;

// Request status values.
enum {
    IFILE_RDSTAT_NOOP = 0,
    IFILE_RDSTAT_INPROG = 1,
    IFILE_RDSTAT_DONE = 2,
    IFILE_RDSTAT_FAIL = 3,
    IFILE_RDSTAT_QUEUED = 4,
    IFILE_RDSTAT_EXPIRED = 5,
};

constexpr int IFILE_ASYNC_SLOTS = 4;

// One disc file; the caller owns it, the layer never allocates one.
struct tag_xFile {
    char relname[IFILE_RELNAME_SIZE];
    int32_t isOpen;
    char path[IFILE_PATH_SIZE];
    int32_t entrynum; // -1 when not open
    DVDFileInfo fileInfo;
    int32_t asynckey; // handle of the request in flight, -1 once finished
    int32_t offset;   // current position
    void* user_data;
};

typedef void (*iFileReadCallback)(tag_xFile* file);

void iFileInit();
void iFileExit();
void iFileSetPath(const char* path);
// Copies name into out (at most IFILE_PATH_SIZE bytes with the terminator);
// returns 0 when the name does not fit.
int32_t iFileFullPath(const char* name, char* out);

int32_t iFileOpen(const char* name, int32_t flags, tag_xFile* file); // 0 success, 1 failure
int32_t iFileFind(const char* name, tag_xFile* file);
int32_t iFileClose(tag_xFile* file);
uint32_t iFileGetSize(tag_xFile* file);
void iFileGetInfo(tag_xFile* file, uint32_t* startAddr, uint32_t* length);
int32_t iFileSeek(tag_xFile* file, int32_t offset, int32_t whence);

int32_t iFileReadAsync(tag_xFile* file, void* buffer, uint32_t size, iFileReadCallback callback, int32_t priority);
int32_t iFileReadAsyncStatus(int32_t handle, int32_t* bytesDone);
// Synchronous read at the current position; returns the bytes actually
// transferred (0 when the read failed).
uint32_t iFileRead(tag_xFile* file, void* buffer, uint32_t size);
void iFileReadStop();

// Whole file into buffer (or a new one when buffer is null). capacity is the
// room of a given buffer in bytes. The read is rounded up to 32 bytes and the
// tail past the file cleared; size gets the bytes the file holds.
void* iFileLoad(const char* name, void* buffer, uint32_t* size, uint32_t capacity = 0xFFFFFFFFu);

void iFileAsyncService();

extern volatile int32_t iFileSyncAsyncReadActive;
