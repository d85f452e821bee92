#include "platform/file/iFile.h"

#include "engine/trc/xTRC.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/dvd/dvd_async.h"
#include "sdk/os/os.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

volatile int32_t iFileSyncAsyncReadActive = 0;

namespace {

constexpr uint32_t kFirstChunk = 32;
constexpr uint32_t kChunk = 32768;
constexpr int32_t kDiscPriority = 2;
constexpr int32_t kFatalDriveState = 12;

struct ReadSlot {
    tag_xFile* file;
    uint8_t* buffer;
    uint32_t size;
    uint32_t done;        // as the status reports it: the requested size once done
    uint32_t transferred; // bytes that really arrived in the buffer
    volatile int32_t status;
    iFileReadCallback callback;
    int32_t handle;
    uint32_t bounceKeep;  // >0: the chunk in flight lands in the bounce buffer
    int32_t start;        // the file position the request started from
    uint32_t filled;      // the buffer holds the file's bytes up to here
    uint32_t aheadDone;   // bytes past its chunk the read in flight moved too
};

ReadSlot file_queue[IFILE_ASYNC_SLOTS];
int32_t sSequence = 1;

// The disc moves whole words and 32-byte units, so a final chunk can be longer
// than what the caller asked for; it lands here and only the asked-for part is
// copied on, so no read ever writes past the caller's buffer.
alignas(32) uint8_t sBounce[IFILE_ASYNC_SLOTS][kChunk];

uint32_t RoundUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

void ReadHandler(int32_t result, DVDFileInfo* info);

void IssueChunk(int slot, uint32_t chunk) {
    ReadSlot& s = file_queue[slot];
    tag_xFile* f = s.file;
    uint8_t* dest = s.buffer + s.done;
    s.bounceKeep = 0;
    if (chunk > s.size - s.done) {
        s.bounceKeep = s.size - s.done;
        dest = sBounce[slot];
    }
    f->fileInfo.cb.userData = reinterpret_cast<void*>(intptr_t(slot));
    const int32_t at = int32_t(uint32_t(f->offset) + s.done);
    // The disc still takes the request chunk by chunk, but the host moves
    // the whole of it with the first one: the chunks after it find their
    // bytes in place.
    BOOL issued;
    if (s.bounceKeep == 0 && f->offset == s.start && uint64_t(s.done) + chunk <= s.filled)
        issued = DVDHostReadAsyncHeld(&f->fileInfo, dest, int32_t(chunk), at, ReadHandler, kDiscPriority);
    else if (s.bounceKeep == 0 && s.done == 0 && chunk < s.size)
        issued = DVDHostReadAsyncAhead(&f->fileInfo, dest, int32_t(chunk), at, ReadHandler, kDiscPriority,
                                       int32_t(std::min<uint32_t>(s.size - chunk, INT32_MAX)), &s.aheadDone);
    else
        issued = DVDReadAsyncPrio(&f->fileInfo, dest, int32_t(chunk), at, ReadHandler, kDiscPriority);
    if (!issued) {
        // The drive refused the command outright; report it like a failed read.
        s.status = IFILE_RDSTAT_FAIL;
        if (s.callback) s.callback(f);
    }
}

void ReadHandler(int32_t result, DVDFileInfo* info) {
    int slot = int(intptr_t(info->cb.userData)) & (IFILE_ASYNC_SLOTS - 1);
    ReadSlot& s = file_queue[slot];
    tag_xFile* f = s.file;
    // The disc-error layer takes over the screen for a fatal drive error; the
    // read itself is over, failed, so whoever waits on it goes on.
    if (result == -1) xTRCDisk(kFatalDriveState);
    if (result < 0) {
        s.status = IFILE_RDSTAT_FAIL;
        if (s.callback) s.callback(f);
        return;
    }
    const uint32_t n = uint32_t(result);
    if (s.aheadDone > 0) {
        s.filled = uint32_t(std::min<uint64_t>(uint64_t(s.done) + n + s.aheadDone, s.size));
        s.aheadDone = 0;
    }
    const uint64_t fileLen = f->fileInfo.length;
    const uint64_t from = uint64_t(uint32_t(f->offset)) + s.done;
    const uint64_t at = from + n;
    // Bytes past the end of the file arrive as zeros: they are not data.
    const uint32_t real = uint32_t(std::min<uint64_t>({n, s.size - s.done, from < fileLen ? fileLen - from : 0}));
    if (s.bounceKeep > 0) std::memcpy(s.buffer + s.done, sBounce[slot], std::min(uint32_t(std::min<uint64_t>(n, s.size - s.done)), s.bounceKeep));
    s.transferred += real;
    if (s.done + uint64_t(n) >= s.size || at >= fileLen) {
        s.status = IFILE_RDSTAT_DONE;
        s.done = s.size;
        if (s.callback) s.callback(f);
        f->asynckey = -1;
        return;
    }
    if (n == 0) {
        // Nothing arrived before the end of the file was reached: the request
        // would never finish.
        s.status = IFILE_RDSTAT_FAIL;
        if (s.callback) s.callback(f);
        return;
    }
    s.done += n;
    s.status = IFILE_RDSTAT_INPROG;
    const uint32_t remain = s.size - s.done;
    uint32_t chunk = remain < kChunk ? RoundUp(remain, 4) : kChunk;
    const uint64_t pos = uint64_t(uint32_t(f->offset)) + s.done;
    if (pos + chunk > fileLen) chunk = RoundUp(uint32_t(fileLen - pos), 32);
    // A rounded-up cut can still be longer than the request: it goes through
    // the bounce buffer, which holds one whole chunk.
    chunk = std::min(chunk, kChunk);
    IssueChunk(slot, chunk);
}

void SyncReadDone(tag_xFile*) { iFileSyncAsyncReadActive = 0; }

} // namespace

void iFileInit() {}
void iFileExit() {}
void iFileSetPath(const char*) {}

int32_t iFileFullPath(const char* name, char* out) {
    size_t n = std::strlen(name);
    if (n >= size_t(IFILE_PATH_SIZE)) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, name, n + 1);
    return 1;
}

int32_t iFileOpen(const char* name, int32_t flags, tag_xFile* file) {
    file->entrynum = -1;
    file->isOpen = 0;
    if (std::strlen(name) >= size_t(IFILE_PATH_SIZE)) {
        OSReport("iFileOpen: path too long (%zu characters): %.40s...\n", std::strlen(name), name);
        file->path[0] = '\0';
        return 1;
    }
    if (flags & IFILE_OPEN_ABSPATH) std::strcpy(file->path, name);
    else iFileFullPath(name, file->path);
    // One resolution of the path both finds the entry and opens it.
    BOOL opened = FALSE;
    file->entrynum = DVDHostOpenPath(file->path, &file->fileInfo, &opened);
    if (file->entrynum == -1) return 1;
    if (!opened) {
        file->entrynum = -1;
        return 1;
    }
    file->isOpen = 1;
    file->offset = 0;
    file->asynckey = -1;
    return 0;
}

int32_t iFileFind(const char* name, tag_xFile* file) { return iFileOpen(name, 0, file); }

int32_t iFileClose(tag_xFile* file) {
    // A read still under way must not land in a buffer its owner is about to
    // give back.
    if (DVDGetCommandBlockStatus(&file->fileInfo.cb) == DVD_STATE_BUSY) DVDCancelAsync(&file->fileInfo.cb, nullptr);
    if (!DVDClose(&file->fileInfo)) return 1;
    file->isOpen = 0;
    file->entrynum = -1;
    return 0;
}

uint32_t iFileGetSize(tag_xFile* file) { return file->fileInfo.length; }

void iFileGetInfo(tag_xFile* file, uint32_t* startAddr, uint32_t* length) {
    if (startAddr) *startAddr = file->fileInfo.startAddr;
    if (length) *length = file->fileInfo.length;
}

int32_t iFileSeek(tag_xFile* file, int32_t offset, int32_t whence) {
    int64_t pos;
    switch (whence) {
    case 1:
        if (DVDGetCommandBlockStatus(&file->fileInfo.cb) == DVD_STATE_BUSY) return -1;
        pos = int64_t(file->offset) + offset;
        break;
    case 2:
        pos = std::max<int64_t>(0, int64_t(file->fileInfo.length) - offset);
        break;
    default:
        pos = offset;
        break;
    }
    file->offset = int32_t(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX));
    return file->offset;
}

int32_t iFileReadAsync(tag_xFile* file, void* buffer, uint32_t size, iFileReadCallback callback, int32_t) {
    int slot = -1;
    for (int i = 0; i < IFILE_ASYNC_SLOTS; ++i) {
        if (file_queue[i].status != IFILE_RDSTAT_QUEUED && file_queue[i].status != IFILE_RDSTAT_INPROG) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return -1;
    ReadSlot& s = file_queue[slot];
    s.file = file;
    s.buffer = static_cast<uint8_t*>(buffer);
    s.size = size;
    s.done = 0;
    s.transferred = 0;
    s.start = file->offset;
    s.filled = 0;
    s.aheadDone = 0;
    s.status = IFILE_RDSTAT_QUEUED;
    s.callback = callback;
    s.handle = sSequence * IFILE_ASYNC_SLOTS + slot;
    ++sSequence;
    file->asynckey = s.handle;
    const int32_t handle = s.handle;
    IssueChunk(slot, size >= kFirstChunk ? kFirstChunk : RoundUp(size, 4));
    return handle;
}

int32_t iFileReadAsyncStatus(int32_t handle, int32_t* bytesDone) {
    if (handle < IFILE_ASYNC_SLOTS) return IFILE_RDSTAT_EXPIRED;
    const ReadSlot& s = file_queue[handle & (IFILE_ASYNC_SLOTS - 1)];
    if (s.handle != handle) return IFILE_RDSTAT_EXPIRED;
    if (bytesDone) *bytesDone = int32_t(s.done);
    return s.status;
}

uint32_t iFileRead(tag_xFile* file, void* buffer, uint32_t size) {
    if (size == 0) return 0;
    iFileSeek(file, 0, 1);
    int32_t handle;
    // With every slot busy the read would never be queued: let the queue drain.
    while ((iFileSyncAsyncReadActive = 1, handle = iFileReadAsync(file, buffer, size, SyncReadDone, 0)) == -1) {
        iTRCDisk::CheckDVDAndResetState();
        DVDDeliverCompletions();
    }
    while (iFileSyncAsyncReadActive) {
        iTRCDisk::CheckDVDAndResetState();
        DVDDeliverCompletions();
    }
    const ReadSlot& s = file_queue[handle & (IFILE_ASYNC_SLOTS - 1)];
    if (s.handle != handle) return 0;
    return s.transferred;
}

void iFileReadStop() { DVDCancelAllAsync(nullptr); }

void* iFileLoad(const char* name, void* buffer, uint32_t* size, uint32_t capacity) {
    tag_xFile file{};
    if (iFileOpen(name, IFILE_OPEN_ABSPATH, &file) != 0) {
        OSReport("iFileLoad: cannot open %s\n", name);
        return nullptr;
    }
    const uint32_t length = iFileGetSize(&file);
    const uint32_t rounded = RoundUp(length, 32);
    uint32_t room = rounded;
    if (buffer) {
        if (length > capacity) {
            OSReport("iFileLoad: %s holds %u bytes, more than the buffer's %u\n", name, length, capacity);
            iFileClose(&file);
            return nullptr;
        }
        room = std::min(rounded, capacity);
    } else {
        buffer = OSAllocFromHeap(OSGetCurrentHeap(), rounded);
        if (!buffer) {
            OSReport("iFileLoad: no memory for %s (%u bytes)\n", name, rounded);
            iFileClose(&file);
            return nullptr;
        }
    }
    const uint32_t got = iFileRead(&file, buffer, room);
    if (got < room) std::memset(static_cast<uint8_t*>(buffer) + got, 0, room - got);
    // The file's own length: the rounded tail is zeros, and no caller's text.
    if (size) *size = std::min(length, got);
    iFileClose(&file);
    return buffer;
}

void iFileAsyncService() { DVDDeliverCompletions(); }
