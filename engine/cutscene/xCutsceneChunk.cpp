/*
 * Turns a streamed chunk from big-endian to host order in place and finds items in it by type. The
 * chunk routine walks the item headers and hands each item's data to the code for its type, which
 * checks the stored counts against the item's size before swapping what they cover. It must run
 * once on each freshly read chunk, before the items are looked up or played.
 */
#include "engine/cutscene/xCutsceneStream.h"

#include <cstring>

#include "platform/anim/iAnim.h"

namespace {

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

void swapWords(uint8_t* p, uint32_t words) {
    uint32_t* w = reinterpret_cast<uint32_t*>(p);
    for (uint32_t i = 0; i < words; ++i) w[i] = swap32(w[i]);
}

uint32_t word(const uint8_t* p, uint32_t i) { return reinterpret_cast<const uint32_t*>(p)[i]; }

// Joint deltas: key count K, shape count S, K times, K x S weights; then the
// base shape and the S deltas, each a scale, a range count, the ranges and
// the values (16-bit when the scale is not 0, else floats), 4-byte padded.
bool prepareJDelta(uint8_t* d, uint32_t size) {
    if (size < 8) return false;
    swapWords(d, 2);
    const uint32_t K = word(d, 0), S = word(d, 1);
    // K and S are bounded first, then the product is taken in 64 bits. K = 2 and S = 3 need 2
    // counts, 2 times and 6 weights, 10 words in all.
    if (K == 0 || K > size / 4 || S > size / 4 || uint64_t(K) * (S + 1) + 2 > size / 4) return false;
    uint32_t at = 8;
    swapWords(d + at, K * (S + 1));
    at += 4 * K * (S + 1);
    for (uint32_t shape = 0; shape <= S; ++shape) {
        if (at + 8 > size) return false;
        swapWords(d + at, 2);
        const uint32_t rangeCount = word(d + at, 1);
        const bool packed = xCutsceneJDeltaPacked(d + at);
        at += 8;
        if (rangeCount > (size - at) / 8) return false;
        swapWords(d + at, 2 * rangeCount);
        uint64_t values = 0;
        // The second word of each range counts triples of values.
        for (uint32_t r = 0; r < rangeCount; ++r) values += 3ull * word(d + at, 2 * r + 1);
        at += 8 * rangeCount;
        // Nine packed values take 18 bytes, padded to 20; as floats they take 36.
        const uint64_t bytes = packed ? (values * 2 + 3) & ~3ull : values * 4;
        if (bytes > size - at) return false;
        if (packed) {
            uint16_t* v = reinterpret_cast<uint16_t*>(d + at);
            for (uint64_t i = 0; i < values; ++i) v[i] = __builtin_bswap16(v[i]);
        } else {
            swapWords(d + at, uint32_t(values));
        }
        at += uint32_t(bytes);
    }
    return true;
}

bool prepareItem(uint32_t type, uint8_t* d, uint32_t size) {
    switch (type) {
        case kCutsceneItemAnim:
            if (size < sizeof(xCutsceneAnimHdr)) return false;
            swapWords(d, 4);
            return iAnimSKBPrepare(d + sizeof(xCutsceneAnimHdr), size - sizeof(xCutsceneAnimHdr));
        case kCutsceneItemCamera: {
            if (size < 4) return false;
            swapWords(d, 1);
            const uint32_t keys = word(d, 0);
            // A key is 64 bytes. Dividing the room rather than multiplying the count keeps a huge
            // count from wrapping.
            if (keys > (size - 4) / 64) return false;
            swapWords(d + 4, keys * 16);
            return true;
        }
        case kCutsceneItemMorph: {
            if (size < 8) return false;
            swapWords(d, 2);
            const uint32_t K = word(d, 0), R = word(d, 1);
            if (K > size / 8 || R > size / 8 || 8ull + 8ull * K + 8ull * R > size) return false;
            swapWords(d + 8, 2 * K + 2 * R);  // the target block stays as stored
            return true;
        }
        case kCutsceneItemJDelta: return prepareJDelta(d, size);
        default: return true;  // audio and unknown items stay as they are
    }
}

}  // namespace

uint32_t xCutsceneChunkSize(const xCutscene* cs, uint32_t index) {
    if (!cs || !cs->Info || index >= cs->Info->NumTime) return 0;
    const uint32_t a = cs->TimeChunkOffs[index], b = cs->TimeChunkOffs[index + 1];
    return b > a ? b - a : 0;
}

void xCutsceneChunkPrepare(uint8_t* chunk, uint32_t size) {
    // A zeroed header has no items and ends at time 0, so the chunk plays as empty. Create gives
    // each half room for at least this header.
    if (size < sizeof(xCutsceneChunkHdr)) {
        std::memset(chunk, 0, sizeof(xCutsceneChunkHdr));
        return;
    }
    swapWords(chunk, 4);
    xCutsceneChunkHdr* h = reinterpret_cast<xCutsceneChunkHdr*>(chunk);
    uint32_t at = sizeof(xCutsceneChunkHdr);
    uint32_t good = 0;
    for (uint32_t i = 0; i < h->NumItems; ++i) {
        if (at + sizeof(xCutsceneItemHdr) > size) break;
        swapWords(chunk + at, 4);
        xCutsceneItemHdr* item = reinterpret_cast<xCutsceneItemHdr*>(chunk + at);
        // Data is padded to 16 bytes, so 20 bytes take 32. The 64-bit sum keeps a size near the
        // 32-bit limit from wrapping to a small one.
        const uint64_t padded = (uint64_t(item->Size) + 15) & ~15ull;
        // Without a usable size the next header cannot be located, so the walk ends here.
        if (padded > size - at - sizeof(xCutsceneItemHdr)) break;
        // An item whose data does not hold together is kept out of the play.
        if (!prepareItem(item->Type, chunk + at + sizeof(xCutsceneItemHdr), item->Size)) item->Type = 0;
        at += sizeof(xCutsceneItemHdr) + uint32_t(padded);
        ++good;
    }
    // Items set to type 0 still count, because readers must step over their bytes to reach the
    // later ones.
    h->NumItems = good;
}

const xCutsceneItemHdr* xCutsceneChunkItem(const uint8_t* chunk, uint32_t type, uint32_t n) {
    const xCutsceneItemHdr* found = nullptr;
    uint32_t seen = 0;
    xCutsceneForItems(chunk, [&](const xCutsceneItemHdr* item, const uint8_t*) {
        // The counter moves only on items of the wanted type, so n = 1 gives the second of them;
        // null comes back when there are too few.
        if (!found && item->Type == type && seen++ == n) found = item;
    });
    return found;
}
