// The card image: the whole content of one memory card as it is kept in a
// host file (layout in docs/memory-card.md). Parsing checks every count,
// length and name against the bytes held; anything that does not add up is
// refused and the card reads as broken.
#pragma once

#include "sdk/card/card.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CardImageFile {
    CARDStat stat{};                // stat.length mirrors data.size()
    std::vector<uint8_t> data;      // whole sectors
    bool damaged = false;           // its bytes did not match their check; kept as they are, and reported
};

struct CardImage {
    static constexpr uint32_t kDefaultSectorSize = 8192;
    static constexpr uint32_t kDefaultBlocks = 64;

    uint32_t sectorSize = kDefaultSectorSize;
    uint32_t blockCount = kDefaultBlocks;  // sectors available to files
    uint16_t encoding = 0;                 // 0: this console's market
    bool formatted = true;
    bool failing = false;                  // every access reports an input/output error
    std::array<std::optional<CardImageFile>, CARD_MAX_FILES> files;
    std::vector<int> damagedFiles;         // file numbers found damaged when parsed

    uint32_t blocksUsed() const;
    uint32_t blocksFree() const { return blockCount - blocksUsed(); }
    int filesFree() const;
    int find(const char* name) const;  // file number or -1
};

// Sector sizes and block counts an image may declare.
bool cardImageGeometryValid(uint32_t sectorSize, uint32_t blockCount);

// Parses an image; on failure `why` says what was wrong.
bool cardImageParse(const uint8_t* data, size_t size, CardImage& out, std::string& why);
std::vector<uint8_t> cardImageSerialize(const CardImage& image);
// Recomputes the stored checksums of serialized image bytes in place (tools
// and tests that edit an image by hand).
void cardImageReseal(std::vector<uint8_t>& bytes);

// Host files. Saving writes beside the target, flushes and renames over it,
// so an interrupted save leaves the old image or the new one.
bool cardImageLoadFile(const std::string& path, CardImage& out, std::string& why);
bool cardImageSaveFile(const std::string& path, const CardImage& image, std::string& why);
