#pragma once
// The parts of a cutscene's stream that its loading and playing share: the
// time chunks in their buffers and the reads that fill them.
#include <cstdint>
#include <cstring>

#include "engine/cutscene/xCutscene.h"

inline constexpr uint32_t kCutsceneReadRound = 2048;
// The most one read of a cutscene may claim: far above any stored chunk or
// model, low enough that the buffer's sums cannot wrap.
inline constexpr uint32_t kCutsceneMaxRead = 16u << 20;
inline uint32_t xCutsceneRound(uint32_t n) { return (n + kCutsceneReadRound - 1) & ~(kCutsceneReadRound - 1); }

// A time chunk once in host order.
struct xCutsceneChunkHdr {
    float StartTime;
    float EndTime;
    uint32_t NumItems;
    uint32_t ChunkIndex;
};

struct xCutsceneItemHdr {
    uint32_t Type;
    uint32_t ID;
    uint32_t Size;
    uint32_t Spare;
};

enum : uint32_t {
    kCutsceneItemAnim = 2,
    kCutsceneItemCamera = 3,
    kCutsceneItemMorph = 4,
    kCutsceneItemAudio = 5,
    kCutsceneItemJDelta = 7,
};

// Whether a joint-delta shape (its scale first, in host order) holds 16-bit
// values; a scale of 0 (either sign) means floats. Reading and playing must
// agree on it, or the values' size would differ.
inline bool xCutsceneJDeltaPacked(const uint8_t* shape) {
    float scale;
    std::memcpy(&scale, shape, 4);
    return scale != 0.0f;
}

// Chunk i's size from the stream offsets; 0 past the last.
uint32_t xCutsceneChunkSize(const xCutscene* cs, uint32_t index);
// Turns a chunk just read to host order and checks its items against its
// size; a chunk that does not hold together keeps no items. Once a buffer,
// which holds at least a chunk header whatever the size.
void xCutsceneChunkPrepare(uint8_t* chunk, uint32_t size);
// The n-th item of a given type in a prepared chunk (the data after its
// header, and its size), null when there are fewer.
const xCutsceneItemHdr* xCutsceneChunkItem(const uint8_t* chunk, uint32_t type, uint32_t n);
// Walks the items of a prepared chunk in order.
template <typename F>
void xCutsceneForItems(const uint8_t* chunk, F f) {
    const xCutsceneChunkHdr* h = reinterpret_cast<const xCutsceneChunkHdr*>(chunk);
    const uint8_t* p = chunk + sizeof(xCutsceneChunkHdr);
    for (uint32_t i = 0; i < h->NumItems; ++i) {
        const xCutsceneItemHdr* item = reinterpret_cast<const xCutsceneItemHdr*>(p);
        f(item, p + sizeof(xCutsceneItemHdr));
        p += sizeof(xCutsceneItemHdr) + ((item->Size + 15) & ~15u);
    }
}

