// Disco floor and cutscene manager assets over arbitrary bytes: the checks
// at load, then the floor's load and its states entered (every mask read),
// and the manager's init. The first byte chooses the type.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/memory/xMemMgr.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "game/worldobj/zDiscoFloor.h"

namespace {
// Runs two kinds of object asset through xObjAssetPrepare and, if accepted, through the object
// code that uses them. Bit 0 of the first byte picks the manager when set and the floor when
// clear. Pointers the objects keep into the asset are checked with inside, which aborts if the
// range leaves the input. Objects are static and zeroed for each input, and memory taken while
// loading is given back at the end.
constexpr uint32_t kDSCO = 0x4453434F, kCSNM = 0x43534E4D;

void inside(const void* p, size_t n, const uint8_t* data, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    if (b < data || b + n > data + size) std::abort();
}

// Highest byte first, so 0x24 is stored as 00 00 00 24.
void put32(std::vector<uint8_t>& v, uint32_t w) {
    for (int i = 3; i >= 0; --i) v.push_back(uint8_t(w >> (8 * i)));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    // A floor of four tiles and two states (names at 0x24..0x34, the table
    // at 0x3C, the masks behind it) and a manager with one emitter.
    std::vector<uint8_t> floor = {0};
    put32(floor, 1), floor.push_back(56), floor.push_back(0), floor.push_back(0), floor.push_back(1);
    // Offsets count from the end of the 8 bytes written above. These nine words take 36 bytes, so
    // the first name is at 0x24; three names of 8 bytes end at 0x3C, and the two-word table there
    // ends at 0x44, where the masks start.
    for (uint32_t w : {3u, 0x3E800000u, 0x3F800000u, 0x24u, 0x2Cu, 0x34u, 4u, 0x3Cu, 2u}) put32(floor, w);
    for (const char* n : {"OFF1", "TRN1", "ON01"}) {
        // Four letters and four zeros, which terminate the name and keep the 8-byte spacing.
        for (int i = 0; i < 8; ++i) floor.push_back(i < 4 ? uint8_t(n[i]) : 0);
    }
    put32(floor, 0x44), put32(floor, 0x45);
    floor.push_back(0x11), floor.push_back(0x2A);
    std::vector<uint8_t> mgr = {1};
    put32(mgr, 2), mgr.push_back(40), mgr.push_back(0), mgr.push_back(0), mgr.push_back(1);
    for (int i = 0; i < 48; ++i) put32(mgr, i == 0 ? 0x1234u : 0u);
    int n = 0;
    for (const auto& s : {floor, mgr})
        std::ofstream(std::string(dir) + "/seed" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const uint32_t type = (data[0] & 1) ? kCSNM : kDSCO;
    // Words give the asset 4-byte alignment, and the vector zeroes the padding behind it. The
    // checks below use the true size, so a pointer into that padding still aborts.
    std::vector<uint32_t> words((size + 3) / 4 + 1);
    uint8_t* asset = reinterpret_cast<uint8_t*>(words.data());
    std::memcpy(asset, data + 1, size - 1);
    const uint32_t bytes = uint32_t(size - 1);
    xObjAssetForgetAll();
    if (!xObjAssetPrepare(type, asset, bytes)) return 0;
    // Without this mark and the pop at the end, allocations made by load or init would pile up
    // from input to input.
    const int32_t mark = xMemPushBase();
    if (type == kDSCO) {
        static z_disco_floor f;
        std::memset(static_cast<void*>(&f), 0, sizeof(f));
        const z_disco_floor_asset& a = *reinterpret_cast<const z_disco_floor_asset*>(asset);
        f.load(a);
        if (f.tiles_size) {
            // The length includes the terminator, so a name whose zero lies beyond the asset is
            // caught.
            for (const char* name : f.prefix) inside(name, std::strlen(name) + 1, asset, bytes);
        }
        for (uint32_t s = 0; s < a.state_count; ++s) {
            // The mask is checked before set_state gets to use it.
            inside(f.state_masks[s], f.state_byte_size(), asset, bytes);
            f.set_state(s, (s & 1) != 0);
        }
        // Range and state numbers far outside the asset's own must be tolerated, even by a floor
        // with no states.
        f.set_state_range(-5, 1 << 30, true);
        f.set_state(~0u, false);
    } else {
        static zCutsceneMgr m;
        std::memset(static_cast<void*>(&m), 0, sizeof(m));
        zCutsceneMgrInit(&m.base, reinterpret_cast<const xCutsceneMgrAsset*>(asset));
        // A null links pointer is accepted; otherwise the whole array must lie in the asset.
        if (m.base.links) inside(m.base.links, sizeof(xLinkAsset) * m.base.linkCount, asset, bytes);
        zCutsceneMgrUpdateFX(&m, 1.0f);
    }
    xMemPopBase(mark);
    return 0;
}
