/*
 * Pairs the loaded models' atomics with the pipe info that the scene's tables give them and
 * reports each pairing through a callback. Set-up records the tables first, because the walk reads
 * them from the shared arrays. It then walks the models four times: to count and fill the lookup
 * list, then to count and fill the buckets. Each fill relies on its count having seen the same
 * models and tables, so neither may change in between.
 */
#include "game/scene/zScenePipe.h"

#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/model/xModelBucket.h"
#include "engine/package/xpkrformat.h"
#include "platform/model/iModel.h"
#include "sdk/os/os.h"

uint32_t xModelPipeCount[kScenePipeTablesMax];
const uint8_t* xModelPipeData[kScenePipeTablesMax];

namespace {

constexpr uint32_t kEntryBytes = 12;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

void PipeForAllSceneModels(zScenePipeCallback callback) {
    const uint32_t modl = xPkrCode("MODL");
    const int32_t models = xSTAssetCountByType(modl);
    for (int32_t i = 0; i < models; ++i) {
        st_PKR_ASSET_TOCINFO info;
        RpAtomic* model = static_cast<RpAtomic*>(xSTFindAssetByType(modl, i, nullptr));
        if (!model || !xSTGetAssetInfoByType(modl, i, &info)) continue;
        uint32_t n = 0;
        for (RpAtomic* a = model; a && n < 32; a = iModelFile_RWMultiAtomic(a)) ++n;
        // One bit per atomic: 3 atomics give (1 << 3) - 1 = 7. A full 32 is handled apart, since
        // shifting a 32-bit value by 32 is undefined.
        uint32_t mask = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
        for (uint32_t t = 0; t < xModelPipeNumTables && mask; ++t)
            for (uint32_t e = 0; e < xModelPipeCount[t] && mask; ++e) {
                const uint8_t* entry = xModelPipeData[t] + e * kEntryBytes;
                if (be32(entry) != info.aid) continue;
                const uint32_t bits = mask & be32(entry + 4);
                if (!bits) continue;
                callback(model, be32(entry + 8), bits);
                // With mask 7, an entry picking 5 takes atomics 0 and 2 and leaves 2, so a later
                // entry picking 7 gets just atomic 1.
                mask &= ~bits;
            }
        if (mask) callback(model, 0, mask);
    }
}

void PipeCountStuffCB(RpAtomic*, uint32_t pipeInfo, uint32_t) {
    if (pipeInfo) ++xModelLookupCount;
}

void PipeAddStuffCB(RpAtomic* model, uint32_t pipeInfo, uint32_t) {
    if (pipeInfo) xModelLookupList[xModelLookupCount++] = {model, pipeInfo};
}

void zScenePipeSetup() {
    const uint32_t pipt = xPkrCode("PIPT");
    xModelPipeNumTables = 0;
    const int32_t tables = xSTAssetCountByType(pipt);
    for (int32_t i = 0; i < tables && xModelPipeNumTables < kScenePipeTablesMax; ++i) {
        uint32_t size = 0;
        const uint8_t* data = static_cast<const uint8_t*>(xSTFindAssetByType(pipt, i, &size));
        // Without room for the 4-byte count word, size - 4 below would wrap to a huge number.
        if (!data || size < 4) continue;
        // A count past the entries the asset holds is cut to them.
        uint32_t count = be32(data);
        if (count > (size - 4) / kEntryBytes) {
            OSReport("zScene: pipe table %d claims %u entries, holds %u\n", i, count, (size - 4) / kEntryBytes);
            count = (size - 4) / kEntryBytes;
        }
        xModelPipeCount[xModelPipeNumTables] = count;
        xModelPipeData[xModelPipeNumTables] = data + 4;
        ++xModelPipeNumTables;
    }
    xModelLookupCount = 0;
    xModelLookupList = nullptr;
    PipeForAllSceneModels(PipeCountStuffCB);
    if (xModelLookupCount) {
        const uint32_t count = xModelLookupCount;
        xModelLookupList = static_cast<xModelPipeLookup*>(xMemAlloc(gActiveHeap, sizeof(xModelPipeLookup) * count, 0));
        // Reused as the write index of the second walk; it stays 0 when the allocation failed,
        // matching the null list.
        xModelLookupCount = 0;
        if (xModelLookupList) PipeForAllSceneModels(PipeAddStuffCB);
    }
    xModelBucket_PreCountReset();
    PipeForAllSceneModels(xModelBucket_PreCountBucket);
    xModelBucket_PreCountAlloc(kModelBucketAlphaCapacity);
    PipeForAllSceneModels(xModelBucket_InsertBucket);
    xModelBucket_Init();
}
