#pragma once
// Disc stand-in: a host folder is the disc. Every disc path is resolved inside
// that folder (names compare without regard to case, as on the disc) and a
// path that would leave it is refused. Reads here are synchronous; the
// asynchronous reads and the drive's states live in their own files.
#include <string>

#include "sdk/os/os_types.h"

struct DVDFileInfo;
struct DVDCommandBlock;

typedef void (*DVDCallback)(s32 result, DVDFileInfo* fileInfo);
typedef void (*DVDCBCallback)(s32 result, DVDCommandBlock* block);

// Command block states.
inline constexpr s32 DVD_STATE_FATAL_ERROR = -1;
inline constexpr s32 DVD_STATE_END = 0;
inline constexpr s32 DVD_STATE_BUSY = 1;
inline constexpr s32 DVD_STATE_CANCELED = 10;

// Results handed to callbacks and returned by reads.
inline constexpr s32 DVD_RESULT_GOOD = 0;
inline constexpr s32 DVD_RESULT_FATAL_ERROR = -1;
inline constexpr s32 DVD_RESULT_CANCELED = -3;

struct DVDCommandBlock {
    DVDCommandBlock* next;
    DVDCommandBlock* prev;
    u32 command;
    s32 state;
    u32 offset;
    u32 length;
    void* addr;
    u32 currTransferSize;
    u32 transferredSize;
    DVDCBCallback callback;
    void* userData;
};

struct DVDFileInfo {
    DVDCommandBlock cb;
    u32 startAddr;  // the file's place on the disc (non-zero while open)
    u32 length;     // bytes
    DVDCallback callback;
    int hostFd;     // host file behind it; -1 when closed
};

// Chooses the disc folder: --disc, else $HOST_DISC, else ./disc. Repeat calls
// keep the folder chosen first.
void DVDInit();

BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo);
BOOL DVDClose(DVDFileInfo* fileInfo);
inline u32 DVDGetLength(const DVDFileInfo* fileInfo) { return fileInfo->length; }

// Reads length bytes at offset into addr and returns length; bytes past the
// end of the file read as zeros, since the drive moves whole 32-byte units.
// -1 for a closed file, a negative argument or an offset past the end.
s32 DVDReadPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, s32 prio);
inline s32 DVDRead(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset) {
    return DVDReadPrio(fileInfo, addr, length, offset, 2);
}

// Relative disc paths start from the current directory ("/" at start).
BOOL DVDChangeDir(const char* dirName);
BOOL DVDGetCurrentDir(char* path, u32 maxLen);

// --- host side -------------------------------------------------------------
// Replaces the disc folder (tests, a disc change); the current directory
// goes back to "/".
void DVDSetRootDir(const char* hostDir);
// The disc folder in use ("" before DVDInit).
const std::string& DVDGetRootDir();
// True once DVDInit or DVDSetRootDir chose a disc folder (even a missing one).
bool DVDHostDiscChosen();
// The host path of an existing disc file or folder, or false when the path
// is malformed, leaves the disc or names nothing.
bool DVDResolvePath(const char* discPath, std::string* hostPath);
// DVDOpen of a disc file whose host path DVDResolvePath gave: the same
// checks, messages and record, without resolving the path again.
BOOL DVDHostOpenResolved(const char* fileName, const std::string& hostPath, DVDFileInfo* fileInfo);
// The host file behind a start address DVDOpen handed out ("" when none).
std::string DVDGetHostPathOfStartAddr(u32 startAddr);
