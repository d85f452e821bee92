// The disco floor's asset check at load: every offset it holds counts from
// the asset plus 8 and must point inside it.
#include <algorithm>
#include <cstring>

#include "engine/objects/xBase.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "sdk/os/os.h"

namespace {

constexpr uint32_t kLinksAt = 0x2C;
constexpr uint32_t kFrom = 8;  // offsets count from here
// Far above any floor, low enough that the tile search stays short.
constexpr uint32_t kMaxTiles = 4096;

uint32_t word(const uint8_t* data, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
}
void setWord(uint8_t* data, uint32_t at, uint32_t v) { std::memcpy(data + at, &v, 4); }

// A name that starts inside the asset past its links and ends with a NUL
// inside it. Checked once every word of the asset is in the host's order:
// the links are swapped after this check and the state table before it, so
// a name among them would change under it.
bool nameFits(const uint8_t* data, uint32_t size, uint32_t linksEnd, uint32_t off) {
    if (off >= size - kFrom || uint64_t(kFrom) + off < linksEnd) return false;
    return std::memchr(data + kFrom + off, 0, size - kFrom - off) != nullptr;
}

}  // namespace

int32_t xDiscoFloorAssetLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{4, 9}};
    if (size < kLinksAt) return -1;
    if (!xSwapRecord(data + sizeof(xBaseAsset), kLinksAt - sizeof(xBaseAsset), fields, 1)) return -1;
    const uint32_t id = word(data, 0);
    const xBaseAsset* header = reinterpret_cast<const xBaseAsset*>(data);
    const uint32_t links = std::min<uint32_t>(header->linkCount, (size - kLinksAt) / sizeof(xLinkAsset));
    const uint32_t linksEnd = kLinksAt + links * uint32_t(sizeof(xLinkAsset));

    uint32_t tiles = word(data, 0x20);
    if (tiles > kMaxTiles) {
        OSReport("disco floor 0x%08X: %u tiles, more than %u; it has none\n", id, tiles, kMaxTiles);
        tiles = 0;
    }

    uint32_t states = word(data, 0x28);
    const uint32_t table = word(data, 0x24);
    const uint64_t tableAt = uint64_t(kFrom) + table;
    if (states && (tableAt < linksEnd || (tableAt & 3) || tableAt + uint64_t(states) * 4 > size)) {
        OSReport("disco floor 0x%08X: its state table of %u states lies outside its %u bytes; it has no states\n", id,
                 states, size);
        states = 0;
    }
    const uint32_t maskBytes = (2 * tiles + 7) / 8;
    for (uint32_t i = 0; i < states; ++i) {
        uint8_t* entry = data + tableAt + 4 * i;
        static const xSwapField one[] = {{4, 1}};
        xSwapRecord(entry, 4, one, 1);
        uint32_t off;
        std::memcpy(&off, entry, 4);
        if (uint64_t(kFrom) + off + maskBytes > size) {
            OSReport("disco floor 0x%08X: state %u's mask lies outside its %u bytes; %u states kept\n", id, i, size, i);
            states = i;
            break;
        }
    }
    setWord(data, 0x28, states);

    for (uint32_t at : {0x14u, 0x18u, 0x1Cu})
        if (tiles && !nameFits(data, size, linksEnd, word(data, at))) {
            OSReport("disco floor 0x%08X: a tile name lies outside its %u bytes; it has no tiles\n", id, size);
            tiles = 0;
        }
    if (!tiles) {
        // The names are never read then; none points outside the asset.
        for (uint32_t at : {0x14u, 0x18u, 0x1Cu}) setWord(data, at, 0);
    }
    setWord(data, 0x20, tiles);
    return static_cast<int32_t>(kLinksAt);
}
