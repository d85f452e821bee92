/*
 * Reads and writes byte streams and walks the chunks in them. Memory can be read or written, while
 * named files can be read through the engine's file functions. RwStreamFindChunk steps from header
 * to header by reading and skipping, and notes where the payload of its match starts; the next
 * read or skip on the stream drops that note. Written bytes gather in the stream and are handed
 * over when it is closed.
 */
#include "sdk/rw/rw_stream.h"

#include <algorithm>
#include <cstring>

#include "sdk/rw/rw_types.h"

RwStream* RwStreamOpen(RwStreamType type, RwStreamAccessType access, const void* data) {
    if (access != rwSTREAMREAD && access != rwSTREAMWRITE) return nullptr;
    RwStream* s = rwHostNew<RwStream>();
    if (!s) return nullptr;
    s->type = type;
    s->access = access;
    s->mem = nullptr;
    s->size = s->pos = 0;
    s->file = nullptr;
    s->haveFound = 0;
    s->foundType = s->foundLength = s->foundVersion = 0;
    s->foundPos = 0;
    if (type == rwSTREAMMEMORY) {
        if (access == rwSTREAMREAD) {
            const auto* m = static_cast<const RwMemory*>(data);
            // A null start is accepted for an empty block.
            if (!m || (!m->start && m->length)) {
                rwHostDelete(s);
                return nullptr;
            }
            // The bytes are not copied, so the block must outlive the stream. The RwMemory struct
            // itself is not needed after this.
            s->mem = m->start;
            s->size = m->length;
        }
        return s;
    }
    if (type == rwSTREAMFILENAME && data && access == rwSTREAMREAD) {
        RwFileFunctions* ff = RwEngineGetFileFunctions();
        if (ff && ff->open) s->file = ff->open(static_cast<const RwChar*>(data), "rb");
        if (s->file) return s;
    }
    rwHostDelete(s);
    return nullptr;
}

RwBool RwStreamClose(RwStream* s, void* data) {
    if (!s) return 0;
    if (s->file) {
        RwFileFunctions* ff = RwEngineGetFileFunctions();
        if (ff && ff->close) ff->close(s->file);
    }
    if (s->type == rwSTREAMMEMORY && s->access == rwSTREAMWRITE && data) {
        auto* m = static_cast<RwMemory*>(data);
        m->length = static_cast<RwUInt32>(s->out.size());
        // At least one byte is asked for, so an empty stream still gets a block and a null start
        // means the allocation failed. The block belongs to the caller from here on.
        m->start = static_cast<RwUInt8*>(rwHostAlloc(std::max<size_t>(s->out.size(), 1)));
        if (m->start) std::memcpy(m->start, s->out.data(), s->out.size());
        else m->length = 0;
    }
    rwHostDelete(s);
    return 1;
}

RwUInt32 RwStreamRead(RwStream* s, void* buffer, RwUInt32 length) {
    if (!s || s->access != rwSTREAMREAD) return 0;
    // The position is about to move off the start of the found chunk.
    s->haveFound = 0;
    if (s->file) {
        RwFileFunctions* ff = RwEngineGetFileFunctions();
        size_t n = ff && ff->read ? ff->read(buffer, 1, length, s->file) : 0;
        s->pos += n;
        return static_cast<RwUInt32>(n);
    }
    // pos never passes size, so the subtraction can't wrap. With size 20 and pos 16, a request for
    // 12 bytes gives 4.
    size_t n = std::min<size_t>(length, s->size - s->pos);
    if (n) std::memcpy(buffer, s->mem + s->pos, n);
    s->pos += n;
    return static_cast<RwUInt32>(n);
}

RwStream* RwStreamWrite(RwStream* s, const void* buffer, RwUInt32 length) {
    if (!s || s->access != rwSTREAMWRITE || s->type != rwSTREAMMEMORY) return nullptr;
    const auto* p = static_cast<const RwUInt8*>(buffer);
    s->out.insert(s->out.end(), p, p + length);
    return s;
}

RwStream* RwStreamSkip(RwStream* s, RwUInt32 offset) {
    if (!s || s->access != rwSTREAMREAD) return nullptr;
    s->haveFound = 0;
    if (s->file) {
        RwFileFunctions* ff = RwEngineGetFileFunctions();
        // The 1 asks for a seek from the current position, as SEEK_CUR does.
        if (!ff || !ff->seek || ff->seek(s->file, static_cast<long>(offset), 1) != 0) return nullptr;
        s->pos += offset;
        return s;
    }
    // Compared with what is left rather than adding to pos, so a huge length from a damaged header
    // can't overflow. The stream then stands at its end.
    if (offset > s->size - s->pos) {
        s->pos = s->size;
        return nullptr;
    }
    s->pos += offset;
    return s;
}

RwBool RwStreamReadChunkHeaderInfo(RwStream* s, RwChunkHeaderInfo* info) {
    RwUInt8 h[12];
    // A short read leaves info untouched, but the bytes it did get are used up.
    if (RwStreamRead(s, h, 12) != 12) return 0;
    std::memcpy(&info->type, h, 4);
    std::memcpy(&info->length, h + 4, 4);
    std::memcpy(&info->version, h + 8, 4);
    return 1;
}

// Looks at chunks on one level, since a chunk of another type is skipped with all it contains. The
// length excludes the header: a chunk at 0 with length 100 puts the next header at 112.
RwBool RwStreamFindChunk(RwStream* s, RwUInt32 type, RwUInt32* lengthOut, RwUInt32* versionOut) {
    RwChunkHeaderInfo info;
    while (RwStreamReadChunkHeaderInfo(s, &info)) {
        if (info.type == type) {
            if (lengthOut) *lengthOut = info.length;
            if (versionOut) *versionOut = info.version;
            // Set after the header has been read, because RwStreamRead clears it.
            s->haveFound = 1;
            s->foundType = type;
            s->foundLength = info.length;
            s->foundVersion = info.version;
            s->foundPos = s->pos;
            return 1;
        }
        if (!RwStreamSkip(s, info.length)) return 0;
    }
    return 0;
}
