// Object assets over arbitrary bytes: the swap and checks at load, then the
// group and counter inits and a few events on them, an entity's init and
// reset over its header, and the bounds of camera markers and surfaces.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "game/event/zEntEvent.h"
#include "tools/common/objasset_writer.h"
#include "tools/common/world_assets.h"

namespace {
// The first byte of an input, modulo six, picks the asset type; the rest is copied to word storage
// and prepared in place by xObjAssetPrepare. Whatever that accepts must hold up under the inits,
// and links, items and sizes that reach past the bytes abort. The order of kTypes is part of the
// input format: the seeds' selectors index it and the dispatch compares against its entries.
constexpr uint32_t kTypes[] = {0x47525550 /*GRUP*/, 0x434E5452 /*CNTR*/, 0x44594E41 /*DYNA*/, 0x54524947 /*TRIG*/,
                               0x43414D20 /*CAM */, 0x53555246 /*SURF*/};
constexpr uint32_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

void checkLinks(const xBase& b, const uint8_t* data, size_t size) {
    if (!b.links) return;
    const uint8_t* end = reinterpret_cast<const uint8_t*>(b.links + b.linkCount);
    if (reinterpret_cast<const uint8_t*>(b.links) < data || end > data + size) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    objwrite::Link l;
    l.sourceEvent = 20;
    l.targetEvent = 1;
    l.targetId = 5;
    std::vector<std::vector<uint8_t>> seeds = {objwrite::groupAsset(1, 1, 2, {5, 6}, {l}),
                                               objwrite::counterAsset(2, 1, 1, {l, l}),
                                               objwrite::dynaAsset(3, 1, "game_object:Teleport", {}, {l}),
                                               objwrite::objectAsset(4, 1, 1, objwrite::entityHeader({}), {l})};
    // The seeds stand in the order of kTypes, so the index doubles as the selector: 0 is GRUP, 1
    // CNTR, 2 DYNA and 3 TRIG.
    int n = 0;
    for (auto& s : seeds) {
        s.insert(s.begin(), uint8_t(n));  // the type selector
        std::ofstream(std::string(dir) + "/seed" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
    }
    // The loop's next number would be 4, which selects CAM, so the surface is written apart with
    // its own selector, 5.
    std::vector<uint8_t> surface = objwrite::objectAsset(5, 26, 1, objwrite::surfaceBody({}), {l});
    surface.insert(surface.begin(), uint8_t(5));
    std::ofstream(std::string(dir) + "/seed_surface", std::ios::binary)
        .write(reinterpret_cast<const char*>(surface.data()), std::streamsize(surface.size()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    uint32_t type = kTypes[data[0] % kTypeCount];
    // The input after its selector starts at an odd offset, so the copy gives the asset the 4-byte
    // alignment its structs need. For size 6 this makes 3 words, 12 bytes, to hold 5.
    std::vector<uint32_t> words((size + 3) / 4 + 1);
    uint8_t* asset = reinterpret_cast<uint8_t*>(words.data());
    std::memcpy(asset, data + 1, size - 1);
    uint32_t bytes = uint32_t(size - 1);
    xObjAssetForgetAll();
    if (!xObjAssetPrepare(type, asset, bytes)) return 0;

    // The refusal above returns before this push, so only the path that reaches the end has a base
    // to pop.
    int32_t mark = xMemPushBase();
    // DYNA, index 2, matches no branch: for it the prepare step is the whole test.
    if (type == kTypes[0]) {
        xGroup g{};
        xGroupInit(&g, reinterpret_cast<const xGroupAsset*>(asset));
        checkLinks(g.base, asset, bytes);
        // Items follow 12 bytes of header at 4 bytes each, so 3 items need 24. The 64-bit constant
        // keeps a large count from wrapping the sum.
        if (12 + 4ull * g.asset->itemCount > bytes) std::abort();
        for (uint32_t ev : {24u, 10u, 262u, 503u}) zEntEvent(&g.base, ev);
    } else if (type == kTypes[1]) {
        _xCounter c{};
        xCounterInit(&c, reinterpret_cast<const xCounterAsset*>(asset));
        checkLinks(c.base, asset, bytes);
        for (uint32_t ev : {12u, 11u, 20u, 10u, 405u}) zEntEvent(&c.base, ev);
    } else if (type == kTypes[4]) {
        // A camera marker keeps its links inside the asset, behind its 136 bytes.
        const xBaseAsset* header = reinterpret_cast<const xBaseAsset*>(asset);
        // Two links need 136 + 64 = 200 bytes. The plain size test comes first, so linkCount is
        // read only from an asset that holds it.
        if (bytes < 136 || 136ull + 32ull * header->linkCount > bytes) std::abort();
    } else if (type == kTypes[5]) {
        // A surface is usable only whole, its links behind its 300 bytes.
        const xBaseAsset* header = reinterpret_cast<const xBaseAsset*>(asset);
        if (bytes < 300 || 300ull + 32ull * header->linkCount > bytes) std::abort();
    } else if (type == kTypes[3]) {
        // xEntInit is given no size, so an asset shorter than the entity header must have been
        // refused before this point.
        if (bytes < sizeof(xEntAsset)) std::abort();
        xEntSceneInit();
        xEnt e{};
        xEntInit(&e, reinterpret_cast<xEntAsset*>(asset));
        xEntReset(&e);
    }
    xMemPopBase(mark);
    return 0;
}
