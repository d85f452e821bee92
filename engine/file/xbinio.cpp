/*
 * Reads typed values from binary files through a fixed set of load records, whose function
 * pointers are the caller's interface. xBinioLoadCreate claims a slot and opens the file; typed
 * reads then pass through ReadRaw to BFD_read, which may serve them from a block buffer the caller
 * lends, and are swapped into host order. Asynchronous reads go round that buffer and are polled
 * for their end. The first error sticks: reads, skips and seeks after it return 0 until the record
 * is destroyed.
 */
#include "engine/file/xbinio.h"

#include <algorithm>
#include <cstring>

namespace {

// Slot i uses entry i of all three arrays, and bit i of g_loadlock marks it as taken.
st_FILELOADINFO g_loadinst[XBINIO_SLOTS];
st_BINIO_XTRADATA g_xtrainst[XBINIO_SLOTS];
tag_xFile g_bfdfiles[XBINIO_SLOTS];
uint32_t g_loadlock = 0;
// At most one device read is in flight across all load-infos.
st_BINIO_XTRADATA* g_async_context = nullptr;

// Swaps in place; a size other than 2, 4 or 8 leaves the data as it is.
void SwapN(void* data, int32_t count, int size) {
    switch (size) {
    case 2: xBinioCopyBig<2>(data, data, count); break;
    case 4: xBinioCopyBig<4>(data, data, count); break;
    case 8: xBinioCopyBig<8>(data, data, count); break;
    default: break;
    }
}

// The host is little-endian: big-endian file data is swapped into host order,
// little-endian data is already in it.
constexpr bool kHostLittleEndian = true;

// Cuts the request down to the whole elements that remain: with 10 bytes left, five 4-byte
// elements become two, and 2 bytes stay unread. A short read shows in the record's error, not in
// the returned count, so callers must look at both.
int32_t ReadRaw(st_FILELOADINFO* fli, void* data, int32_t elesize, int32_t count) {
    if (fli->error != FIOERR_NONE || count <= 0) return 0;
    // The product is taken in 64 bits, so a large count cannot overflow before it is cut down.
    if (int64_t(elesize) * count > fli->remain) count = std::max(0, fli->remain) / elesize;
    if (count == 0) return 0;
    int32_t got = BFD_read(data, elesize, count, fli->privdata, fli->xtradata);
    if (got < count) fli->error = FIOERR_READFAIL;
    fli->remain -= elesize * count;
    fli->position += elesize * count;
    return count;
}

template <int Size>
int32_t ReadBig(st_FILELOADINFO* fli, void* data, int32_t count) {
    int32_t n = ReadRaw(fli, data, Size, count);
    // Swaps only the n elements that ReadRaw reports, not all that were asked for.
    if (kHostLittleEndian && Size > 1) SwapN(data, n, Size);
    return n;
}

template <int Size>
int32_t ReadLittle(st_FILELOADINFO* fli, void* data, int32_t count) {
    int32_t n = ReadRaw(fli, data, Size, count);
    if (!kHostLittleEndian && Size > 1) SwapN(data, n, Size);
    return n;
}

void LoadDestroy(st_FILELOADINFO* fli) {
    // Kept now because the memset below wipes it, and the slot's bit is released last.
    uint32_t slot = fli->lockid;
    if (fli->privdata) BFD_close(fli->privdata, fli->xtradata);
    // Without this, a record destroyed during its read would block every later asynchronous read.
    if (g_async_context == fli->xtradata) g_async_context = nullptr;
    std::memset(fli, 0, sizeof *fli);
    if (slot < XBINIO_SLOTS) g_loadlock &= ~(1u << slot);
}

int32_t ReadBytes(st_FILELOADINFO* f, char* d, int32_t n) { return ReadRaw(f, d, 1, n); }
int32_t ReadMShorts(st_FILELOADINFO* f, int16_t* d, int32_t n) { return ReadBig<2>(f, d, n); }
int32_t ReadMLongs(st_FILELOADINFO* f, int32_t* d, int32_t n) { return ReadBig<4>(f, d, n); }
int32_t ReadMFloats(st_FILELOADINFO* f, float* d, int32_t n) { return ReadBig<4>(f, d, n); }
int32_t ReadMDoubles(st_FILELOADINFO* f, double* d, int32_t n) { return ReadBig<8>(f, d, n); }
int32_t ReadIShorts(st_FILELOADINFO* f, int16_t* d, int32_t n) { return ReadLittle<2>(f, d, n); }
int32_t ReadILongs(st_FILELOADINFO* f, int32_t* d, int32_t n) { return ReadLittle<4>(f, d, n); }
int32_t ReadIFloats(st_FILELOADINFO* f, float* d, int32_t n) { return ReadLittle<4>(f, d, n); }
int32_t ReadIDoubles(st_FILELOADINFO* f, double* d, int32_t n) { return ReadLittle<8>(f, d, n); }

int32_t SkipBytes(st_FILELOADINFO* fli, int32_t n) {
    if (fli->error != FIOERR_NONE) return 0;
    // Skipping nothing counts as a success.
    if (n <= 0) return 1;
    // Skipping past the end stops at the end, so remaining never goes below 0.
    n = std::min(n, std::max(0, fli->remain));
    if (BFD_seek(fli->privdata, fli->position + n, 0, fli->xtradata) != 0) {
        fli->error = FIOERR_SEEKFAIL;
    } else {
        fli->remain -= n;
        fli->position += n;
    }
    return fli->error == FIOERR_NONE;
}

int32_t ReadSeek(st_FILELOADINFO* fli, int32_t pos) {
    if (fli->error != FIOERR_NONE) return 0;
    // A position below 0 goes to the start and one past the length to the end, where nothing
    // remains.
    pos = std::clamp(pos, 0, fli->length);
    if (BFD_seek(fli->privdata, pos, 0, fli->xtradata) != 0) {
        fli->error = FIOERR_SEEKFAIL;
    } else {
        fli->position = pos;
        fli->remain = fli->length - pos;
    }
    return fli->error == FIOERR_NONE;
}

// The buffer stays the caller's and must live until it is discarded or replaced. The empty range
// makes the next read fill the block anew; a null buffer turns buffering off.
void SetBuffer(st_FILELOADINFO* fli, char* buffer, int32_t size) {
    st_BINIO_XTRADATA* x = fli->xtradata;
    x->dbl_buf = buffer;
    x->dblbuf_size = size;
    x->dbl_beg = x->dbl_end = x->dbl_amt = 0;
}

void DiscardBuffer(st_FILELOADINFO* fli) { SetBuffer(fli, nullptr, 0); }

int32_t AsyncRead(st_FILELOADINFO* f, int32_t off, char* d, int32_t es, int32_t n) {
    return BFD_AsyncRead(f, off, d, es, n);
}

} // namespace

void Swap2(void* data, int32_t count) { SwapN(data, count, 2); }
void Swap4(void* data, int32_t count) { SwapN(data, count, 4); }
void Swap8(void* data, int32_t count) { SwapN(data, count, 8); }

// Returns null when all slots are taken or the file does not open.
st_FILELOADINFO* xBinioLoadCreate(const char* name) {
    int slot = -1;
    for (int i = 0; i < XBINIO_SLOTS; ++i) {
        if (!(g_loadlock & (1u << i))) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return nullptr;
    g_loadlock |= 1u << slot;
    st_FILELOADINFO* fli = &g_loadinst[slot];
    std::memset(fli, 0, sizeof *fli);
    fli->destroy = LoadDestroy;
    fli->readBytes = ReadBytes;
    fli->readMShorts = ReadMShorts;
    fli->readMLongs = ReadMLongs;
    fli->readMFloats = ReadMFloats;
    fli->readMDoubles = ReadMDoubles;
    fli->readIShorts = ReadIShorts;
    fli->readILongs = ReadILongs;
    fli->readIFloats = ReadIFloats;
    fli->readIDoubles = ReadIDoubles;
    fli->skipBytes = SkipBytes;
    fli->seekSpot = ReadSeek;
    fli->setBuffer = SetBuffer;
    fli->discardBuffer = DiscardBuffer;
    // Both byte orders share one function that does not swap, so the caller must put the data in
    // host order once the read is done.
    fli->asyncIRead = AsyncRead;
    fli->asyncMRead = AsyncRead;
    fli->asyncReadStatus = BFD_AsyncReadStatus;
    // Set before the open, because LoadDestroy needs it when that fails: left at 0 it would
    // release slot 0 instead.
    fli->lockid = uint32_t(slot);
    fli->xtradata = &g_xtrainst[slot];
    fli->privdata = BFD_open(name, XBIO_MODE_READ, uint32_t(slot), nullptr, fli->xtradata);
    if (!fli->privdata) {
        LoadDestroy(fli);
        return nullptr;
    }
    // The file just opened knows where it starts: no second open of it.
    iFileGetInfo(fli->privdata, &fli->basesector, nullptr);
    fli->length = BFD_getLength(fli->privdata);
    fli->remain = fli->length;
    return fli;
}

tag_xFile* BFD_open(const char* name, int32_t mode, uint32_t slot, void*, st_BINIO_XTRADATA* ctx) {
    if (mode != XBIO_MODE_READ || slot >= XBINIO_SLOTS) return nullptr;
    tag_xFile* file = &g_bfdfiles[slot];
    std::memset(file, 0, sizeof *file);
    // The memset above leaves the last byte zero, so a name cut short still ends properly.
    std::strncpy(file->relname, name, sizeof file->relname - 1);
    if (iFileOpen(name, 1, file) != 0) return nullptr;
    std::memset(ctx, 0, sizeof *ctx);
    return file;
}

void BFD_close(tag_xFile* file, st_BINIO_XTRADATA* ctx) {
    iFileClose(file);
    std::memset(ctx, 0, sizeof *ctx);
}

int32_t BFD_getLength(tag_xFile* file) {
    uint32_t n = iFileGetSize(file);
    // Lengths and positions are kept in signed 32 bits, so a larger size is capped.
    return n > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(n);
}

// A result of 0 also stands for a file that was not found.
uint32_t BFD_startSector(const char* name) {
    tag_xFile scratch{};
    if (iFileFind(name, &scratch) != 0) return 0;
    uint32_t start = 0;
    iFileGetInfo(&scratch, &start, nullptr);
    iFileClose(&scratch);
    return start;
}

int32_t BFD_seek(tag_xFile* file, int32_t offset, int32_t whence, st_BINIO_XTRADATA* ctx) {
    int32_t r = iFileSeek(file, offset, whence);
    // The offset is stored as an absolute position, which holds for a whence of 0, the one the
    // callers here pass.
    ctx->fpos = offset;
    return r == -1 ? 1 : 0;
}

namespace {

// Every read that is not wholly inside the block already held.
[[gnu::noinline]] int32_t ReadThrough(void* dest, int32_t elesize, int32_t count, int32_t total, tag_xFile* file,
                                      st_BINIO_XTRADATA* ctx) {
    if (!ctx->dbl_buf || ctx->dblbuf_size < 1 || total > ctx->dblbuf_size) {
        // Block fills and asynchronous reads move the file's own position without changing fpos,
        // so each direct read seeks first. The block held is left as it is.
        iFileSeek(file, ctx->fpos, 0);
        uint32_t got = iFileRead(file, dest, uint32_t(total));
        ctx->fpos += int32_t(got);
        return int32_t(got) / elesize;
    }
    char* out = static_cast<char*>(dest);
    int32_t copied = 0;
    for (int rounds = 0; copied < total && rounds < 60001; ++rounds) {
        // Blocks start at multiples of the buffer size. With 2048 bytes and fpos at 5000 the block
        // covers 4096 to 6144; a read of 1500 bytes copies 1144 from it, then loads the next block
        // for the other 356.
        if (ctx->fpos < ctx->dbl_beg || ctx->fpos >= ctx->dbl_end) {
            ctx->dbl_beg = ctx->fpos - ctx->fpos % ctx->dblbuf_size;
            ctx->dbl_end = ctx->dbl_beg + ctx->dblbuf_size;
            iFileSeek(file, ctx->dbl_beg, 0);
            ctx->dbl_amt = int32_t(iFileRead(file, ctx->dbl_buf, uint32_t(ctx->dblbuf_size)));
        }
        // dbl_amt falls short of the block size at the end of the file, so avail reaches 0 there
        // and the loop ends.
        const int32_t avail = ctx->dbl_amt - (ctx->fpos - ctx->dbl_beg);
        if (ctx->dbl_amt < 1 || avail < 1) break;
        const int32_t n = std::min(avail, total - copied);
        std::memcpy(out + copied, ctx->dbl_buf + (ctx->fpos - ctx->dbl_beg), size_t(n));
        copied += n;
        ctx->fpos += n;
    }
    // An element read in part is not counted: 10 bytes of 4-byte elements give 2.
    return copied == total ? count : copied / elesize;
}

} // namespace

int32_t BFD_read(void* dest, int32_t elesize, int32_t count, tag_xFile* file, st_BINIO_XTRADATA* ctx) {
    const int64_t total64 = int64_t(elesize) * count;
    if (total64 <= 0 || total64 > INT32_MAX) return 0;
    const int32_t total = int32_t(total64);
    // Nearly every read of a table of contents lies inside the block already
    // held: one copy.
    if (ctx->dbl_buf && total <= ctx->dblbuf_size && ctx->fpos >= ctx->dbl_beg && ctx->fpos < ctx->dbl_end &&
        ctx->dbl_amt - (ctx->fpos - ctx->dbl_beg) >= total) {
        std::memcpy(dest, ctx->dbl_buf + (ctx->fpos - ctx->dbl_beg), size_t(total));
        ctx->fpos += total;
        return count;
    }
    return ReadThrough(dest, elesize, count, total, file, ctx);
}

// Does nothing, since the end of a read is found by polling BFD_AsyncReadStatus.
void BFD_cb_GCP2_readasync(tag_xFile*) {}

// Returns 1 when the read was started and 0 when it was not, also while any record's read is in
// flight. The offset counts from the start of the file, and the record's position and remaining
// count do not change. The destination must stay valid until the read has ended.
int32_t BFD_AsyncRead(st_FILELOADINFO* fli, int32_t offset, void* dest, int32_t elesize, int32_t count) {
    if (fli->error != FIOERR_NONE || g_async_context) return 0;
    const int64_t total = int64_t(elesize) * count;
    if (total <= 0 || total > INT32_MAX) return 0;
    st_BINIO_XTRADATA* ctx = fli->xtradata;
    g_async_context = ctx;
    ctx->asyn_status = 1;
    ctx->asyn_data = dest;
    ctx->asyn_amt = count;
    ctx->asyn_elesize = elesize;
    ctx->asyn_ismot = 1;
    iFileSeek(fli->privdata, offset, 0);
    xFileSetUserData(fli->privdata, fli);
    int32_t handle = iFileReadAsync(fli->privdata, dest, uint32_t(total), BFD_cb_GCP2_readasync, 0);
    if (handle == -1) {
        // The file queue is full: say so, so the caller tries again later
        // instead of waiting on a read that was never started.
        g_async_context = nullptr;
        ctx->asyn_status = 0;
        return 0;
    }
    ctx->asyn_handle = handle;
    return 1;
}

// Gives 0 when nothing is in flight, 1 while a read runs, 2 when this record's read is done and -1
// when it failed.
int32_t BFD_AsyncReadStatus(st_FILELOADINFO* fli) {
    if (!g_async_context) return 0;
    st_BINIO_XTRADATA* ctx = fli->xtradata;
    // Another record's read holds the device, which the caller sees as still busy.
    if (g_async_context != ctx) return 1;
    switch (xFileReadAsyncStatus(ctx->asyn_handle, nullptr)) {
    case IFILE_RDSTAT_QUEUED:
    case IFILE_RDSTAT_INPROG: ctx->asyn_status = 1; break;
    case IFILE_RDSTAT_DONE: ctx->asyn_status = 2; break;
    default: ctx->asyn_status = -1; break;
    }
    int32_t state = ctx->asyn_status;
    // An ending is reported once: this call frees the way for the next read, and asking again
    // gives 0 if none has started.
    if (state == 2 || state == -1) {
        g_async_context = nullptr;
        ctx->asyn_status = 0;
    }
    return state;
}
