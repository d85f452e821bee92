#pragma once
// Load-info: a typed reader over one open disc file, with a sticky error, a
// remaining-byte count and an optional block buffer underneath.

#include "engine/file/xFile.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

constexpr int XBINIO_SLOTS = 8;

enum {
    FIOERR_NONE = 0,
    FIOERR_READFAIL = 1,
    FIOERR_SEEKFAIL = 3,
};

// Device context: the block buffer and the one background read.
struct st_BINIO_XTRADATA {
    char* dbl_buf;
    int32_t dblbuf_size;
    int32_t dbl_beg; // file offset of the buffer's first byte
    int32_t dbl_end; // offset just past it
    int32_t dbl_amt; // valid bytes in the buffer
    int32_t fpos;    // device position
    void* asyn_data;
    int32_t asyn_amt;
    int32_t asyn_elesize;
    int32_t asyn_ismot;
    int32_t asyn_status; // 0 idle, 1 in flight, 2 done, -1 failed
    int32_t asyn_handle;
};

struct st_FILELOADINFO {
    void (*destroy)(st_FILELOADINFO* fli);
    int32_t (*readBytes)(st_FILELOADINFO* fli, char* data, int32_t count);
    int32_t (*readMShorts)(st_FILELOADINFO* fli, int16_t* data, int32_t count);
    int32_t (*readMLongs)(st_FILELOADINFO* fli, int32_t* data, int32_t count);
    int32_t (*readMFloats)(st_FILELOADINFO* fli, float* data, int32_t count);
    int32_t (*readMDoubles)(st_FILELOADINFO* fli, double* data, int32_t count);
    int32_t (*readIShorts)(st_FILELOADINFO* fli, int16_t* data, int32_t count);
    int32_t (*readILongs)(st_FILELOADINFO* fli, int32_t* data, int32_t count);
    int32_t (*readIFloats)(st_FILELOADINFO* fli, float* data, int32_t count);
    int32_t (*readIDoubles)(st_FILELOADINFO* fli, double* data, int32_t count);
    int32_t (*skipBytes)(st_FILELOADINFO* fli, int32_t count);
    int32_t (*seekSpot)(st_FILELOADINFO* fli, int32_t position);
    void (*setBuffer)(st_FILELOADINFO* fli, char* buffer, int32_t size);
    void (*discardBuffer)(st_FILELOADINFO* fli);
    int32_t (*asyncIRead)(st_FILELOADINFO* fli, int32_t offset, char* data, int32_t elesize, int32_t count);
    int32_t (*asyncMRead)(st_FILELOADINFO* fli, int32_t offset, char* data, int32_t elesize, int32_t count);
    int32_t (*asyncReadStatus)(st_FILELOADINFO* fli);
    uint32_t lockid;
    int32_t error;
    uint32_t basesector;
    tag_xFile* privdata;
    st_BINIO_XTRADATA* xtradata;
    int32_t length;
    int32_t remain;
    int32_t position;
};

st_FILELOADINFO* xBinioLoadCreate(const char* name);

// Bytes of the block already held from the load-info's position on, that a
// read may take without reaching the device: none after an error, and never
// more than the file has left. Reading them through the load-info's functions
// would come to the same copy, through three calls per field.
inline int32_t xBinioHeldBytes(const st_FILELOADINFO* fli) {
    const st_BINIO_XTRADATA* x = fli->xtradata;
    if (fli->error != FIOERR_NONE || !x->dbl_buf || x->fpos < x->dbl_beg || x->fpos >= x->dbl_end) return 0;
    const int32_t held = x->dbl_amt - (x->fpos - x->dbl_beg);
    return held < fli->remain ? (held > 0 ? held : 0) : (fli->remain > 0 ? fli->remain : 0);
}
inline const char* xBinioHeldData(const st_FILELOADINFO* fli) {
    return fli->xtradata->dbl_buf + (fli->xtradata->fpos - fli->xtradata->dbl_beg);
}
// Moves the load-info past `bytes` of what xBinioHeldBytes reported.
inline void xBinioHeldTake(st_FILELOADINFO* fli, int32_t bytes) {
    fli->xtradata->fpos += bytes;
    fli->remain -= bytes;
    fli->position += bytes;
}

// Copies count big-endian elements of Size bytes from `from` into host
// order at `to` in one pass; `to` may be `from` (a swap in place).
template <int Size>
inline void xBinioCopyBig(void* to, const void* from, int32_t count) {
    static_assert(Size == 1 || Size == 2 || Size == 4 || Size == 8, "an element is 1, 2, 4 or 8 bytes");
    if constexpr (Size == 1) {
        if (to != from && count > 0) std::memmove(to, from, size_t(count));
    } else {
        using Word = std::conditional_t<Size == 2, uint16_t, std::conditional_t<Size == 4, uint32_t, uint64_t>>;
        const char* in = static_cast<const char*>(from);
        char* out = static_cast<char*>(to);
        for (int32_t i = 0; i < count; ++i, in += Size, out += Size) {
            Word v;
            std::memcpy(&v, in, Size);
            if constexpr (Size == 2) v = __builtin_bswap16(v);
            else if constexpr (Size == 4) v = __builtin_bswap32(v);
            else v = __builtin_bswap64(v);
            std::memcpy(out, &v, Size);
        }
    }
}

void Swap2(void* data, int32_t count);
void Swap4(void* data, int32_t count);
void Swap8(void* data, int32_t count);

// The buffered device under the load-infos.
enum { XBIO_MODE_READ = 1, XBIO_MODE_WRITE = 2 };
tag_xFile* BFD_open(const char* name, int32_t mode, uint32_t slot, void* unused, st_BINIO_XTRADATA* ctx);
void BFD_close(tag_xFile* file, st_BINIO_XTRADATA* ctx);
int32_t BFD_read(void* dest, int32_t elesize, int32_t count, tag_xFile* file, st_BINIO_XTRADATA* ctx);
int32_t BFD_seek(tag_xFile* file, int32_t offset, int32_t whence, st_BINIO_XTRADATA* ctx);
int32_t BFD_getLength(tag_xFile* file);
uint32_t BFD_startSector(const char* name);
int32_t BFD_AsyncRead(st_FILELOADINFO* fli, int32_t offset, void* dest, int32_t elesize, int32_t count);
int32_t BFD_AsyncReadStatus(st_FILELOADINFO* fli);
void BFD_cb_GCP2_readasync(tag_xFile* file);
