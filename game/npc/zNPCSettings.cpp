/*
 * Finds an NPC's settings record by id and falls back to one built-in default record, so callers
 * get a usable pointer and never null. zNPCSettings_MakeDummy must run first: it fills the
 * defaults and registers the layout by which stored records are put in host order.
 */
#include "game/npc/zNPCSettings.h"

#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/objects/xDynAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/util/xString.h"
#include "sdk/os/os.h"

namespace {

zNPCSettings sDummy;

// The first character lands in the top byte: "DYNA" gives 0x44594E41.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// The version and handle, the basis type, then the spawner-machine words.
int32_t settingsLayout(uint8_t* data, uint32_t size) {
    if (size < sizeof(zNPCSettings)) return -1;
    // The pairs are width and count: two 2-byte fields and one 4-byte field make the 8 bytes after
    // the header, three words the 12 at offset 32. The switches between are single bytes and need
    // no swap.
    static const xSwapField head[] = {{2, 2}, {4, 1}};
    static const xSwapField tail[] = {{4, 3}};
    xSwapRecord(data + sizeof(xDynAsset), 8, head, 2);
    xSwapRecord(data + 32, 12, tail, 1);
    return 0;
}

}  // namespace

void zNPCSettings_MakeDummy() {
    sDummy = zNPCSettings{};
    sDummy.id = 0xFEEDCAFE;
    sDummy.baseType = 0x37;
    sDummy.linkCount = 0;
    sDummy.baseFlags = 1;
    sDummy.assetType = 0xBAD0CACA;
    sDummy.version = 2;
    sDummy.handle = 0;
    sDummy.basisType = 0;
    sDummy.allowDetect = 1;
    sDummy.allowPatrol = 1;
    sDummy.allowWander = 1;
    sDummy.reduceCollide = 0;
    sDummy.useSplines = 1;
    sDummy.allowChase = 1;
    sDummy.flag29 = 1;
    sDummy.spawnValue = 0;
    sDummy.spawnTime = 5.0f;
    sDummy.spawnCount = -1;
    xObjAssetSetDynaLayout(xStrHash(kNPCSettingsTypeName), settingsLayout);
}

const zNPCSettings* zNPCSettings_GetDummy() { return &sDummy; }

const zNPCSettings* zNPCSettings_Find(uint32_t id) {
    if (id == 0) return &sDummy;
    uint32_t size = 0;
    void* data = xSTFindAsset(id, &size);
    if (!data) return &sDummy;
    // The order matters: size first, then preparation, and only then the type, which is read in
    // host order.
    if (size < sizeof(zNPCSettings) || !xObjAssetPrepare(fourcc("DYNA"), data, size) ||
        static_cast<const xDynAsset*>(data)->type != xStrHash(kNPCSettingsTypeName)) {
        OSReport("NPC settings 0x%08X: not a settings record of %u bytes, the defaults are used\n", id,
                 uint32_t(sizeof(zNPCSettings)));
        return &sDummy;
    }
    return static_cast<const zNPCSettings*>(data);
}
