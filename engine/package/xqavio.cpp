#include "engine/package/xqavio.h"

#include "sdk/os/os.h"

#include <algorithm>
#include <cstring>

st_QAVL_READFUNCS g_map_QAVL_funcmap = {QAVLCreate,    QAVLDestroy,     QAVLBaseSector, QAVLBlockEnter, QAVLBlockExit,
                                        QAVLReadBytes, QAVLReadShorts,  QAVLReadLongs,  QAVLReadFloats, QAVLReadString,
                                        QAVLSetBypass, QAVLSetSpot,     QAVLPollRead};

namespace {

st_QAVLOADDATA g_qavloadinst[QAVL_SLOTS];
uint32_t g_qavlock = 0;

template <int32_t elesize>
int32_t LoadInfoRead(st_FILELOADINFO* fli, void* data, int32_t count) {
    if constexpr (elesize == 1) return fli->readBytes(fli, static_cast<char*>(data), count);
    else if constexpr (elesize == 2) return fli->readMShorts(fli, static_cast<int16_t*>(data), count);
    else return fli->readMLongs(fli, static_cast<int32_t*>(data), count);
}

template <int32_t elesize>
int32_t BypassRead(st_QAVLOADDATA* q, void* data, int32_t count) {
    if (!q->bypass) return 0;
    if (q->use_async) {
        q->asyn_stat = -1;
        int32_t r = q->fli->asyncMRead(q->fli, q->pos, static_cast<char*>(data), elesize, count);
        q->asyn_stat = 0;
        return r;
    }
    if (count == 0) return 0;
    return LoadInfoRead<elesize>(q->fli, data, count) * elesize;
}

// Reads inside the chunk walk. A negative count -n asks for n elements and is
// unclamped outside any chunk: that is how chunk headers are read. The
// element size is fixed per call site, so the clamps divide by a constant.
template <int32_t elesize>
int32_t BlockRead(st_QAVLOADDATA* q, void* data, int32_t count) {
    if (q->bypass) return BypassRead<elesize>(q, data, count);
    if (count == 0) return 0;
    const int32_t capacity = q->top >= 0 ? std::max(0, q->stk[q->top].remain) / elesize : 0;
    if (count > 0) {
        count = std::min(count, capacity);
    } else {
        count = count == INT32_MIN ? INT32_MAX : -count;
        if (q->top >= 0) count = std::min(count, capacity);
    }
    if (count == 0) return 0;
    int32_t got;
    if (int64_t(count) * elesize <= xBinioHeldBytes(q->fli)) {
        // The fields of a table of contents nearly always lie in the block
        // held: copied and swapped here, as the load-info would.
        xBinioCopyBig<elesize>(data, xBinioHeldData(q->fli), count);
        xBinioHeldTake(q->fli, count * elesize);
        got = count;
    } else {
        got = LoadInfoRead<elesize>(q->fli, data, count);
    }
    const int32_t bytes = got * elesize;
    q->pos += bytes;
    if (q->top >= 0) q->stk[q->top].remain -= bytes;
    return got;
}

// A text field inside the innermost chunk that ends (with its pad byte, or
// with the chunk) in the block held is taken from there, with no read past it
// to give back. Returns its length, or -1 when it reaches past the block and
// the caller reads it the long way; nothing is consumed then.
int32_t HeldString(st_QAVLOADDATA* q, char* dest, int32_t destSize) {
    st_QAVBLOCK& b = q->stk[q->top];
    const int32_t room = std::max(0, b.remain);
    const int32_t held = xBinioHeldBytes(q->fli);
    const int32_t scan = std::min(room, held);
    const char* text = held > 0 ? xBinioHeldData(q->fli) : "";
    // Most texts are short: looked through here before a search is called.
    int32_t end = 0;
    const int32_t quick = std::min(scan, 16);
    while (end < quick && text[end] != '\0') ++end;
    if (end == quick && quick < scan) {
        const void* zero = std::memchr(text + quick, 0, size_t(scan - quick));
        end = zero ? int32_t(static_cast<const char*>(zero) - text) : scan;
    }
    int32_t len, taken;
    if (end < scan) {
        len = end;
        taken = len + 1;
        // An even length leaves a pad byte, when the chunk has one.
        if (len % 2 == 0 && taken < room) {
            if (taken >= scan) return -1;
            ++taken;
        }
    } else {
        // A text cut off by the end of its chunk is all of what is left.
        if (scan < room) return -1;
        len = taken = scan;
    }
    if (dest && destSize > 0) {
        const int32_t kept = std::min(len, destSize - 1);
        if (kept > 0) std::memcpy(dest, text, size_t(kept));
        dest[kept] = '\0';
    }
    xBinioHeldTake(q->fli, taken);
    q->pos += taken;
    b.remain -= taken;
    return len;
}

} // namespace

st_QAVL_READFUNCS* get_QAVLFuncs() { return &g_map_QAVL_funcmap; }

st_QAVLOADDATA* QAVLCreate(const char* name, char* buffer, int32_t size) {
    int slot = -1;
    for (int i = 0; i < QAVL_SLOTS; ++i) {
        if (!(g_qavlock & (1u << i))) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return nullptr;
    g_qavlock |= 1u << slot;
    st_QAVLOADDATA* q = &g_qavloadinst[slot];
    std::memset(q, 0, sizeof *q);
    q->lockid = slot;
    q->top = -1;
    q->asyn_stat = -1;
    q->bypass_recover = -1;
    q->fli = xBinioLoadCreate(name);
    if (!q->fli) {
        QAVLDestroy(q);
        return nullptr;
    }
    q->basesector = q->fli->basesector;
    if (buffer && size > 0) q->fli->setBuffer(q->fli, buffer, size);
    return q;
}

void QAVLDestroy(st_QAVLOADDATA* q) {
    if (!q) return;
    int32_t slot = q->lockid;
    if (q->fli) q->fli->destroy(q->fli);
    std::memset(q, 0, sizeof *q);
    if (slot >= 0 && slot < QAVL_SLOTS) g_qavlock &= ~(1u << slot);
}

uint32_t QAVLBaseSector(st_QAVLOADDATA* q) { return q->basesector; }

uint32_t QAVLBlockEnter(st_QAVLOADDATA* q) {
    if (q->bypass) return 0;
    if (q->top >= 0 && q->stk[q->top].remain <= 0) return 0;
    if (q->top + 1 >= QAVL_STACK_DEPTH) {
        OSReport("package: chunks nested deeper than %d levels at offset %d\n", QAVL_STACK_DEPTH, q->pos);
        return 0;
    }
    int32_t head[2] = {0, 0}; // id, size
    if (BlockRead<4>(q, head, -2) != 2) return 0;
    const int32_t id = head[0], size = head[1];
    const int32_t chunkStart = q->pos - 8;
    // The data must fit in what holds it: the enclosing chunk, or the file.
    const int64_t room = q->top >= 0 ? std::max(0, q->stk[q->top].remain) : std::max(0, q->fli->remain);
    int64_t data = uint32_t(size);
    if (data > room) {
        OSReport("package: chunk %08X at offset %d claims %u bytes, only %lld remain; walk stopped there\n",
                 uint32_t(id), chunkStart, uint32_t(size), (long long)room);
        data = room;
        if (q->top >= 0) q->stk[q->top].remain = int32_t(data); // nothing follows it in the parent
    }
    if (q->top >= 0) q->stk[q->top].remain -= int32_t(data);
    st_QAVBLOCK& b = q->stk[++q->top];
    b.end = int32_t(std::min<int64_t>(int64_t(q->pos) + data + (data & 1), INT32_MAX));
    b.id = uint32_t(id);
    b.remain = int32_t(data);
    b.flags = 0;
    return uint32_t(id);
}

void QAVLBlockExit(st_QAVLOADDATA* q) {
    if (q->bypass || q->top < 0) return;
    const st_QAVBLOCK& b = q->stk[q->top--];
    if (b.end > q->pos) q->fli->skipBytes(q->fli, b.end - q->pos);
    q->pos = b.end;
}

int32_t QAVLReadBytes(st_QAVLOADDATA* q, char* data, int32_t count) { return BlockRead<1>(q, data, count); }
int32_t QAVLReadShorts(st_QAVLOADDATA* q, int16_t* data, int32_t count) { return BlockRead<2>(q, data, count); }
int32_t QAVLReadLongs(st_QAVLOADDATA* q, int32_t* data, int32_t count) { return BlockRead<4>(q, data, count); }
int32_t QAVLReadFloats(st_QAVLOADDATA* q, float* data, int32_t count) { return BlockRead<4>(q, data, count); }

int32_t QAVLReadString(st_QAVLOADDATA* q, char* dest, int32_t destSize) {
    int32_t len = 0;
    bool terminated = false;
    auto keep = [&](const char* text, int32_t n) {
        for (int32_t i = 0; i < n; ++i, ++len)
            if (dest && len < destSize - 1) dest[len] = text[i];
    };
    if (!q->bypass && q->top >= 0) {
        if (const int32_t taken = HeldString(q, dest, destSize); taken >= 0) return taken;
        // Inside a chunk: take a block of it in one read and give back what
        // lies past the text, instead of a call per character.
        char block[256];
        for (;;) {
            const int32_t got = BlockRead<1>(q, block, int32_t(sizeof block));
            if (got < 1) break;
            const char* zero = static_cast<const char*>(std::memchr(block, 0, size_t(got)));
            if (!zero) {
                keep(block, got);
                continue;
            }
            keep(block, int32_t(zero - block));
            int32_t back = got - int32_t(zero - block) - 1;
            bool padDue = len % 2 == 0;
            if (padDue && back > 0) {
                --back;
                padDue = false;
            }
            if (back > 0) {
                q->pos -= back;
                q->stk[q->top].remain += back;
                q->fli->seekSpot(q->fli, q->pos);
            }
            if (padDue) {
                char scratch;
                BlockRead<1>(q, &scratch, 1);
            }
            break;
        }
        if (dest && destSize > 0) dest[std::min(len, destSize - 1)] = '\0';
        return len;
    }
    for (;;) {
        char c = 0;
        if (BlockRead<1>(q, &c, 1) < 1) break;
        if (c == '\0') {
            terminated = true;
            break;
        }
        keep(&c, 1);
    }
    if (dest && destSize > 0) dest[std::min(len, destSize - 1)] = '\0';
    if (terminated && len % 2 == 0) {
        char scratch;
        BlockRead<1>(q, &scratch, 1);
    }
    return len;
}

int32_t QAVLSetBypass(st_QAVLOADDATA* q, int32_t enable, int32_t async) {
    q->fli->discardBuffer(q->fli);
    if ((enable != 0) == (q->bypass != 0)) return 0;
    if (enable) {
        q->bypass_recover = q->fli->position;
        q->use_async = async;
        q->bypass = 1;
    } else {
        q->fli->seekSpot(q->fli, q->bypass_recover);
        q->bypass = 0;
        q->use_async = 0;
        q->bypass_recover = -1;
    }
    return 1;
}

void QAVLSetSpot(st_QAVLOADDATA* q, int32_t position) {
    if (!q->bypass) return;
    q->pos = position;
    q->fli->seekSpot(q->fli, position);
}

int32_t QAVLPollRead(st_QAVLOADDATA* q) {
    if (!q->bypass) return QAVL_POLL_NOT_BYPASS;
    if (!q->use_async) return QAVL_POLL_SYNC;
    const int32_t s = q->fli->asyncReadStatus(q->fli);
    if (s == 1) return QAVL_POLL_BUSY;
    q->asyn_stat = -1;
    if (s == 2) return QAVL_POLL_DONE;
    if (s == -1) return QAVL_POLL_FAILED;
    return QAVL_POLL_BUSY;
}
