/*
 * Gives the graphics engine read-only files on the disc. While the plug-in is open, the engine's
 * file table points to the dl functions, and each open file is a record from a free list with its
 * own read buffer. dlFread serves what the buffer holds and goes to the disc for the rest, dlFgets
 * is built on it, and dlFseek refills the buffer when the target lies outside it. The plug-in must
 * be open before dlFopen works, since the free list belongs to its data.
 */
#include "platform/system/iDlFile.h"

#include <cstring>

namespace {

constexpr s32 kDiscPriority = 2;

struct FsPluginData {
    RwFileFunctions saved;  // the engine's file functions before ours
    RwFreeList* records;
    int openFiles;
};

FsPluginData* sFs;

const RwFileFunctions kDlFunctions = {dlFexist, dlFopen, dlFclose, dlFread, dlFwrite, dlFgets,
                                      dlFputs,  dlFeof,  dlFseek,  dlFflush, dlFtell};

u32 Round32(u32 n) { return (n + 31) & ~31u; }

// Fills the buffer with the file data from offset on (up to a buffer-full,
// at most to the end of the file). False when the disc read fails.
bool FillBuffer(DlFile* f, u32 offset) {
    const u32 left = f->length - offset;
    const u32 n = left < kDlBufferSize ? left : kDlBufferSize;
    f->bufStart = offset;
    // Emptied first, so that a failed read leaves no stale bytes marked as valid.
    f->bufValid = 0;
    if (n == 0) return true;
    // The rounded length still fits, as the buffer size is a multiple of 32; bufValid then counts
    // the real file bytes without the padding.
    if (DVDReadPrio(&f->info, f->buffer, static_cast<s32>(Round32(n)), static_cast<s32>(offset), kDiscPriority) < 0)
        return false;
    f->bufValid = n;
    return true;
}

bool BufferHolds(const DlFile* f, u64 pos) { return f->bufValid && pos >= f->bufStart && pos < u64{f->bufStart} + f->bufValid; }

}  // namespace

bool ConsoleInstallFileSystem() {
    DVDInit();
    return RwEngineRegisterPlugin(sizeof(FsPluginData), rwID_DEVICEMODULE, _rwConsoleFSOpen, _rwConsoleFSClose) >= 0;
}

void* _rwConsoleFSOpen(void* object, RwInt32 offset, RwInt32) {
    auto* data = reinterpret_cast<FsPluginData*>(static_cast<u8*>(object) + offset);
    // Made before the engine's table is touched, so a failure here leaves the engine's own
    // functions in place.
    data->records = RwFreeListCreate(sizeof(DlFile), 5, 32, 0);
    if (!data->records) return nullptr;
    RwFileFunctions* files = RwEngineGetFileFunctions();
    data->saved = *files;
    *files = kDlFunctions;
    data->openFiles = 0;
    sFs = data;
    return object;
}

void* _rwConsoleFSClose(void* object, RwInt32 offset, RwInt32) {
    auto* data = reinterpret_cast<FsPluginData*>(static_cast<u8*>(object) + offset);
    *RwEngineGetFileFunctions() = data->saved;
    RwFreeListDestroy(data->records);
    data->records = nullptr;
    if (sFs == data) sFs = nullptr;
    return object;
}

int dlOpenFileCount() { return sFs ? sFs->openFiles : 0; }

RwBool dlFexist(const RwChar* name) {
    RwFileFunctions* files = RwEngineGetFileFunctions();
    // Goes through the engine's table, so it asks whichever open function is installed.
    void* f = files->open(name, "r");
    if (!f) return 0;
    files->close(f);
    return 1;
}

void* dlFopen(const RwChar* name, const RwChar* access) {
    // Reading only: "r" or "rb". Every writing form is refused like any other text.
    if (!sFs || !name || !access || !(std::strcmp(access, "r") == 0 || std::strcmp(access, "rb") == 0))
        return nullptr;
    auto* f = static_cast<DlFile*>(RwFreeListAlloc(sFs->records, 0));
    if (!f) return nullptr;
    if (!DVDOpen(name, &f->info)) {
        RwFreeListFree(sFs->records, f);
        return nullptr;
    }
    f->position = 0;
    f->length = DVDGetLength(&f->info);
    f->bufStart = 0;
    f->bufValid = 0;
    f->readMode = 1;
    ++sFs->openFiles;
    return f;
}

int dlFclose(void* file) {
    if (!file || !sFs || sFs->openFiles == 0) return -1;
    auto* f = static_cast<DlFile*>(file);
    // If closing fails, the record and the count stay as they are, so the file still counts as
    // open.
    if (!DVDClose(&f->info)) return -1;
    RwFreeListFree(sFs->records, f);
    --sFs->openFiles;
    return 0;
}

size_t dlFread(void* addr, size_t size, size_t count, void* file) {
    auto* f = static_cast<DlFile*>(file);
    if (!f || !addr || size == 0 || count == 0) return 0;
    // A product too large for size_t is capped here, and the next lines cut it to what the file
    // has left.
    u64 want = count > SIZE_MAX / size ? SIZE_MAX : size * count;
    const u32 left = f->position < f->length ? f->length - f->position : 0;
    if (want > left) want = left;
    u8* dst = static_cast<u8*>(addr);
    u64 done = 0;

    auto copyFromBuffer = [&] {
        const u64 pos = u64{f->position} + done;
        if (!BufferHolds(f, pos)) return;
        const u64 avail = u64{f->bufStart} + f->bufValid - pos;
        const u64 n = avail < want - done ? avail : want - done;
        std::memcpy(dst + done, f->buffer + (pos - f->bufStart), n);
        done += n;
    };

    copyFromBuffer();
    const u64 rest = want - done;
    // Disc reads need aligned memory and whole 32-byte units; other requests go through the
    // buffer. With the buffer empty, 12001 bytes from the start of a longer file come as 10240 and
    // 1761.
    if (rest >= kDlBufferSize && reinterpret_cast<uintptr_t>(dst + done) % 32 == 0 && rest % 32 == 0) {
        // Large and aligned: straight into the caller's memory.
        if (DVDReadPrio(&f->info, dst + done, static_cast<s32>(rest), static_cast<s32>(f->position + done),
                        kDiscPriority) >= 0)
            done += rest;
    } else {
        while (done < want) {
            if (!FillBuffer(f, static_cast<u32>(f->position + done)) || f->bufValid == 0) break;
            copyFromBuffer();
        }
    }
    // The position moves by bytes, the result counts whole items: 10 bytes read with size 4 return
    // 2 and advance by 10.
    f->position += static_cast<u32>(done);
    return static_cast<size_t>(done / size);
}

size_t dlFwrite(const void*, size_t, size_t, void*) { return 0; }

RwChar* dlFgets(RwChar* buffer, int maxLen, void* file) {
    if (!buffer || maxLen <= 1 || !file) return nullptr;
    // Reads as much as fits, then steps back to just after the newline. With "ab\r\ncd" left in
    // the file and room for it, the caller gets "ab\n" and the position rests on c.
    const size_t got = dlFread(buffer, 1, static_cast<size_t>(maxLen - 1), file);
    if (got == 0) return nullptr;
    size_t end = got;
    for (size_t i = 0; i < got; ++i) {
        if (buffer[i] != '\n') continue;
        end = i + 1;
        // Taken before end moves for a carriage return, or the newline would be read twice.
        const size_t unconsumed = got - end;
        if (i > 0 && buffer[i - 1] == '\r') {
            buffer[i - 1] = '\n';
            end = i;
        }
        if (unconsumed) dlFseek(file, -static_cast<long>(unconsumed), 1);
        break;
    }
    buffer[end] = '\0';
    return buffer;
}

int dlFputs(const RwChar*, void*) { return -1; }

int dlFeof(void* file) {
    const auto* f = static_cast<const DlFile*>(file);
    // True as soon as the position is at the end, without a failed read first.
    return f && f->position >= f->length;
}

int dlFseek(void* file, long offset, int whence) {
    auto* f = static_cast<DlFile*>(file);
    if (!f) return -1;
    s64 base;
    switch (whence) {
        case 0: base = 0; break;
        case 1: base = f->position; break;
        case 2: base = f->length; break;
        default: return -1;
    }
    const s64 target = base + offset;
    if (target < 0 || target > f->length) return -1;
    const u32 pos = static_cast<u32>(target);
    // Inside the data the buffer holds (or just past it): only the position moves.
    if (f->bufValid && pos >= f->bufStart && pos <= f->bufStart + f->bufValid) {
        f->position = pos;
        return 0;
    }
    // Refills from a multiple of the buffer size: position 25000 loads from 20480. If the read
    // fails, the position is unchanged but the buffer is empty.
    const u32 block = pos / kDlBufferSize * kDlBufferSize;
    if (!FillBuffer(f, block)) return -1;
    f->position = pos;
    return 0;
}

int dlFflush(void*) { return 0; }

int dlFtell(void* file) {
    const auto* f = static_cast<const DlFile*>(file);
    return f ? static_cast<int>(f->position) : -1;
}
