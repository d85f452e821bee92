/*
 * Decodes the big-endian fields of a save image and validates its layout. A load walks the whole
 * image and gets a list of block offsets, while the slot list parses just the leader at the front.
 * Both paths use the same word reader, and the save path uses its writing counterpart.
 */
#include "engine/save/xSGImage.h"

#include "engine/util/xUtil.h"

#include <cstring>

uint32_t xSGRead32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void xSGWrite32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

namespace {

int32_t damaged(const char** why, const char* text) {
    if (why) *why = text;
    return -1;
}

}  // namespace

// On a -1 result `blocks` may still hold the blocks that were accepted before the bad one.
int32_t xSGImageCheck(const uint8_t* data, size_t length, std::vector<xSGImageBlock>* blocks, const char** why) {
    if (blocks) blocks->clear();
    if (!data || length < size_t(XSG_HEADER_SIZE)) return damaged(why, "shorter than its header");
    if (xSGRead32(data) != XSG_TAG_GDAT || xSGRead32(data + 4) != 1) return damaged(why, "not a save of this format");
    uint32_t total = xSGRead32(data + 8);
    // The data may be longer than the image; bytes past `total` are neither checksummed nor
    // walked.
    if (total < uint32_t(XSG_HEADER_SIZE) || total > length) return damaged(why, "total size outside the data");
    uint32_t crc = xUtil_crc_update(xUtil_crc_init(), reinterpret_cast<const char*>(data + XSG_HEADER_SIZE),
                                    int(total - XSG_HEADER_SIZE));
    if (crc != xSGRead32(data + 12)) return damaged(why, "checksum mismatch");
    uint32_t pos = XSG_HEADER_SIZE;
    while (pos < total) {
        if (total - pos < uint32_t(XSG_BLOCK_HEADER_SIZE)) return damaged(why, "block header cut short");
        uint32_t size = xSGRead32(data + pos + 4), used = xSGRead32(data + pos + 8);
        uint32_t start = pos + XSG_BLOCK_HEADER_SIZE;
        // Compared with the room left, because start + size could wrap around in 32 bits.
        if (size > total - start) return damaged(why, "block runs past the image");
        if (used > size) return damaged(why, "block uses more than its size");
        if (blocks) blocks->push_back({xSGRead32(data + pos), int32_t(size), int32_t(used), int32_t(start)});
        pos = start + size;
    }
    if (why) *why = nullptr;
    return 1;
}

bool xSGLeaderParse(const uint8_t* data, size_t length, st_XSG_LEADER* out) {
    if (!data || length < size_t(XSG_LEADER_READ) || !out) return false;
    if (xSGRead32(data) != XSG_TAG_GDAT || xSGRead32(data + 4) != 1) return false;
    const uint8_t* block = data + XSG_HEADER_SIZE;
    uint32_t size = xSGRead32(block + 4), used = xSGRead32(block + 8);
    // The checksum can't be tested here, since it covers the whole image and only the start need
    // be present.
    if (xSGRead32(block) != XSG_TAG_LEDR || used > size || used < 88) return false;
    const uint8_t* rec = block + XSG_BLOCK_HEADER_SIZE;
    std::memcpy(out->label, rec, XSG_LABEL_SIZE);
    out->label[XSG_LABEL_SIZE - 1] = 0;
    out->progress = int32_t(xSGRead32(rec + 64));
    out->valueHigh = xSGRead32(rec + 72);
    out->valueLow = xSGRead32(rec + 76);
    // An index of 15 or more, such as 255, becomes -1.
    out->thumbIndex = rec[80] < XSG_THUMB_COUNT ? rec[80] : -1;
    return true;
}
