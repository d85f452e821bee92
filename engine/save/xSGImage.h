// The save image inside a card file: a 16-byte header (magic, version,
// total size, CRC-32 of everything after it) and tagged blocks. These
// checks read nothing outside the bytes given.
#pragma once

#include "engine/save/xSaveGame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct xSGImageBlock {
    uint32_t tag;
    int32_t size;   // S
    int32_t used;   // U <= S
    int32_t start;  // offset of the data
};

// 1 when the image is sound, with its blocks; -1 (with `why`) when it is
// damaged or foreign.
int32_t xSGImageCheck(const uint8_t* data, size_t length, std::vector<xSGImageBlock>* blocks, const char** why);

// Reads the leader at the start of an image (XSG_LEADER_READ bytes);
// false when the start is not a leader of this format.
bool xSGLeaderParse(const uint8_t* data, size_t length, st_XSG_LEADER* out);

uint32_t xSGRead32(const uint8_t* p);
void xSGWrite32(uint8_t* p, uint32_t v);
