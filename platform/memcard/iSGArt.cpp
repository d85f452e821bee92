// Banner and icon art from texture-palette files (layout in
// docs/memory-card.md). Every offset and size is checked against the file
// before a texel is copied; the stored art stays blank otherwise.
#include "platform/memcard/iSGInternal.h"
#include "sdk/os/os.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t kFormatRGB5A3 = 5;
constexpr uint32_t kMaxTextures = 1024;
constexpr size_t kDescriptorBytes = 8;
constexpr size_t kTextureHeaderBytes = 12;
constexpr size_t kPaletteHeaderBytes = 12;

std::array<uint8_t, ISG_BANNER_BYTES> sBanner{};
std::array<std::array<uint8_t, ISG_ICON_BYTES>, ISG_ICON_FRAMES> sIcons{};

// Values are stored high byte first; reading by bytes also works at unaligned offsets.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The subtraction runs after offset <= size holds, so it cannot wrap. With size 100 and offset 90,
// a length of 20 fails against the 10 bytes left.
bool inside(size_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

// Finds texture `index` of a texture-palette file, which must be an RGB5A3
// image of `width` × `height`; returns its texels or null.
const uint8_t* texture(const uint8_t* data, size_t size, uint32_t index, uint32_t width, uint32_t height) {
    if (!data || size < 12 || get32(data) != ISG_TPL_MAGIC) return nullptr;
    uint32_t count = get32(data + 4), table = get32(data + 8);
    // The whole descriptor table must fit, not just the entry wanted; the product is taken in 64
    // bits.
    if (count > kMaxTextures || index >= count || !inside(size, table, uint64_t(count) * kDescriptorBytes))
        return nullptr;
    const uint8_t* d = data + table + index * kDescriptorBytes;
    uint32_t head = get32(d), palette = get32(d + 4);
    if (!inside(size, head, kTextureHeaderBytes)) return nullptr;
    // A palette offset of 0 means no palette; any other is range-checked but not used.
    if (palette != 0 && !inside(size, palette, kPaletteHeaderBytes)) return nullptr;
    const uint8_t* h = data + head;
    // Two bytes a texel: a 32 by 32 icon needs 2048 bytes, a 96 by 32 banner 6144. The copy sizes
    // of the unpack functions must not exceed this, as it is all that gets checked.
    uint32_t bytes = width * height * 2;
    if (get16(h) != height || get16(h + 2) != width || get32(h + 4) != kFormatRGB5A3) return nullptr;
    uint32_t image = get32(h + 8);
    if (!inside(size, image, bytes)) return nullptr;
    return data + image;
}

}  // namespace

bool iSGUnpackIcons(const uint8_t* data, size_t size) {
    for (auto& frame : sIcons) frame.fill(0);
    if (!data) return false;
    // All frames are found before the first is copied, so one bad texture leaves the whole set
    // blank instead of half filled.
    const uint8_t* frames[ISG_ICON_FRAMES];
    for (uint32_t i = 0; i < ISG_ICON_FRAMES; ++i) {
        frames[i] = texture(data, size, i, 32, 32);
        if (!frames[i]) {
            OSReport("memory card icon file: texture %u missing or malformed\n", unsigned(i));
            return false;
        }
    }
    for (int i = 0; i < ISG_ICON_FRAMES; ++i) std::memcpy(sIcons[i].data(), frames[i], ISG_ICON_BYTES);
    return true;
}

bool iSGUnpackBanner(const uint8_t* data, size_t size) {
    // Cleared before any check, so a failed or null unpack also drops the art of an earlier one.
    sBanner.fill(0);
    if (!data) return false;
    const uint8_t* t = texture(data, size, 0, 96, 32);
    if (!t) {
        OSReport("memory card banner file: texture missing or malformed\n");
        return false;
    }
    std::memcpy(sBanner.data(), t, ISG_BANNER_BYTES);
    return true;
}

namespace isg_detail {

const uint8_t* bannerArt() { return sBanner.data(); }
// The remainder keeps the index in the array: ISG_ICON_FRAMES gives frame 0 again.
const uint8_t* iconArt(int frame) { return sIcons[size_t(frame) % ISG_ICON_FRAMES].data(); }

}  // namespace isg_detail
