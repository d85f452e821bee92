// Reading a movie's bytes from memory through the decoder libraries' own
// input layer, and the memory the player takes.
#include "sdk/movie/movie_memory.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "sdk/movie/movie_internal.h"

namespace {

// Null callbacks mean the C heap. allocate and release look here on each call, so a block must go
// back under the same allocator that made it.
MovieAllocator sAllocator = {};

struct Reader {
    const uint8_t* bytes;
    int64_t size;
    int64_t at;
};

// Hands over what is left, at most size bytes, and moves the position on. With 10000 bytes and the
// position at 8192, a 4096-byte request gets 1808, and the next one gets AVERROR_EOF.
int readPacket(void* opaque, uint8_t* buf, int size) {
    Reader* r = static_cast<Reader*>(opaque);
    const int64_t left = r->size - r->at;
    if (left <= 0) return AVERROR_EOF;
    const int n = int(left < size ? left : size);
    std::memcpy(buf, r->bytes + r->at, size_t(n));
    r->at += n;
    return n;
}

int64_t seekTo(void* opaque, int64_t offset, int whence) {
    Reader* r = static_cast<Reader*>(opaque);
    int64_t to;
    // AVSEEK_FORCE is only a hint that may be mixed into whence, so it is masked off before the
    // choice.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return r->size;
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = r->at + offset; break;
    case SEEK_END: to = r->size + offset; break;
    default: return -1;
    }
    // A target equal to size is allowed; the next read then reports the end.
    if (to < 0 || to > r->size) return -1;
    r->at = to;
    return to;
}

}  // namespace

namespace moviei {

const MovieAllocator& allocator() { return sAllocator; }

void* allocate(uint32_t size) { return sAllocator.alloc ? sAllocator.alloc(size) : std::malloc(size); }

void release(void* block) {
    if (!block) return;
    if (sAllocator.free)
        sAllocator.free(block);
    else
        std::free(block);
}

// The bytes are not copied and must outlive this object. If a step fails, io_ stays null and the
// destructor still frees the reader.
MemoryInput::MemoryInput(const uint8_t* bytes, uint32_t size) {
    constexpr int kBuffer = 4096;
    reader_ = new Reader{bytes, int64_t(size), 0};
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (!buffer) return;
    io_ = avio_alloc_context(buffer, kBuffer, 0, reader_, readPacket, nullptr, seekTo);
    if (!io_) av_free(buffer);
}

MemoryInput::~MemoryInput() {
    if (io_) {
        // The library may have swapped the buffer for another, so the one io_ holds now is freed.
        // It goes first because avio_context_free releases only the context.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    delete static_cast<Reader*>(reader_);
}

}  // namespace moviei

void MovieSetAllocator(const MovieAllocator* allocator) { sAllocator = allocator ? *allocator : MovieAllocator{}; }
