#pragma once
// The buffered disc files behind the graphics middleware's file interface.
// Files open for reading only; each keeps a 10,240-byte read buffer and
// knows which part of the file that buffer holds.
#include <cstddef>

#include "sdk/dvd/dvd.h"
#include "sdk/rw/rw_engine.h"

inline constexpr u32 kDlBufferSize = 10240;

struct DlFile {
    alignas(32) u8 buffer[kDlBufferSize];
    DVDFileInfo info;
    u32 position;   // next byte the caller reads
    u32 length;     // of the file
    u32 bufStart;   // file offset of buffer[0]
    u32 bufValid;   // bytes of the buffer that hold file data (0: empty)
    u32 readMode;
};

// Registers the disc file system as an engine plug-in: while the engine is
// open, its files are the functions below. False when registering fails.
bool ConsoleInstallFileSystem();
void* _rwConsoleFSOpen(void* object, RwInt32 offset, RwInt32 size);
void* _rwConsoleFSClose(void* object, RwInt32 offset, RwInt32 size);
// Files open through the plug-in (0 while it is not running).
int dlOpenFileCount();

RwBool dlFexist(const RwChar* name);
void* dlFopen(const RwChar* name, const RwChar* access);
int dlFclose(void* file);
size_t dlFread(void* addr, size_t size, size_t count, void* file);
size_t dlFwrite(const void* addr, size_t size, size_t count, void* file);
RwChar* dlFgets(RwChar* buffer, int maxLen, void* file);
int dlFputs(const RwChar* buffer, void* file);
int dlFeof(void* file);
int dlFseek(void* file, long offset, int whence);
int dlFflush(void* file);
int dlFtell(void* file);
