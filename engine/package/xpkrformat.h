#pragma once
// Codes and limits of the chunked package file (".QAV" main, ".QOV" companion).
// Every number in the file is big-endian; a four-character code is stored as one
// big-endian word with its first character in the top byte.

#include <cstdint>

constexpr uint32_t xPkrCode(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

namespace pkrfmt {

// Top level, in file order.
constexpr uint32_t QAVA = xPkrCode("QAVA");
constexpr uint32_t PACK = xPkrCode("PACK");
constexpr uint32_t DICT = xPkrCode("DICT");
constexpr uint32_t STRM = xPkrCode("STRM");
// Package description.
constexpr uint32_t PVER = xPkrCode("PVER");
constexpr uint32_t PFLG = xPkrCode("PFLG");
constexpr uint32_t PCNT = xPkrCode("PCNT");
constexpr uint32_t PCRT = xPkrCode("PCRT");
constexpr uint32_t PMOD = xPkrCode("PMOD");
constexpr uint32_t PLAT = xPkrCode("PLAT");
// Table of contents.
constexpr uint32_t ATOC = xPkrCode("ATOC");
constexpr uint32_t AINF = xPkrCode("AINF");
constexpr uint32_t AHDR = xPkrCode("AHDR");
constexpr uint32_t ADBG = xPkrCode("ADBG");
constexpr uint32_t LTOC = xPkrCode("LTOC");
constexpr uint32_t LINF = xPkrCode("LINF");
constexpr uint32_t LHDR = xPkrCode("LHDR");
constexpr uint32_t LDBG = xPkrCode("LDBG");
// Asset data.
constexpr uint32_t DHDR = xPkrCode("DHDR");
constexpr uint32_t DPAK = xPkrCode("DPAK");

constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kAhdrFixedSize = 24;   // id, type, offset, size, plus, flags
constexpr uint32_t kLhdrFixedSize = 8;    // layer type, asset count
constexpr uint32_t kLayerRounding = 2048; // a layer block is read in whole units of this
constexpr uint32_t kDateTextMax = 255;    // creation date, asset and source names
constexpr uint32_t kPlatTextMax = 31;     // the four build texts of "PLAT"
constexpr uint32_t kDebugChecksumSubVersion = 2;

enum LayerType : uint32_t {
    LAYER_DEFAULT = 0,
    LAYER_TEXTURE = 1,
    LAYER_BSP = 2,
    LAYER_MODEL = 3,
    LAYER_ANIMATION = 4,
    LAYER_VRAM = 5,
    LAYER_SRAM = 6,
    LAYER_SNDTOC = 7,
    LAYER_CUTSCENE = 8,
    LAYER_CUTSCENETOC = 9,
    LAYER_JSPINFO = 10,
    LAYER_TYPE_COUNT = 11,
};

// Name of a layer type as the reader's name table spells it; "<unknown>" beyond it.
inline const char* LayerTypeName(uint32_t type) {
    static const char* const names[] = {"DEFAULT", "TEXTURE", "BSP",      "MODEL",
                                        "ANIMATION", "VRAM", "SRAM",     "SNDTOC",
                                        "CUTSCENE", "CUTSCENETOC", "JSPINFO", "<unknown>"};
    return names[type < LAYER_TYPE_COUNT ? type : LAYER_TYPE_COUNT];
}

// Block length of a layer: size + plus over its assets, the last one's plus left
// out, rounded up to whole layer units when positive.
inline uint32_t LayerRoundUp(uint64_t length) {
    if (length == 0) return 0;
    uint64_t r = (length + kLayerRounding - 1) / kLayerRounding * kLayerRounding;
    return r > 0xFFFFFFFFull ? 0xFFFFF800u : uint32_t(r);
}

} // namespace pkrfmt
