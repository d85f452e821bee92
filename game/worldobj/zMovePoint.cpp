#include "game/worldobj/zMovePoint.h"

#include "engine/memory/xMemMgr.h"
#include "engine/objects/xLinkAsset.h"

namespace {
zMovePoint* sPool = nullptr;
int32_t sPoolCount = 0;
}  // namespace

zMovePoint* zMovePoint_GetMemPool(int32_t count) {
    sPool = count > 0 ? static_cast<zMovePoint*>(xMemAlloc(gActiveHeap, count * sizeof(zMovePoint), 0)) : nullptr;
    sPoolCount = sPool ? count : 0;
    return sPool;
}

zMovePoint* zMovePoint_GetInst(int32_t n) { return (n >= 0 && n < sPoolCount) ? &sPool[n] : nullptr; }

void zMovePointInit(zMovePoint* m, xMovePointAsset* asset) {
    xMovePointInit(m, asset);
    m->base.links = m->base.linkCount
                        ? reinterpret_cast<const xLinkAsset*>(xMovePointAssetIds(asset) + asset->numPoints)
                        : nullptr;
}

void zMovePointSetup(zMovePoint* m, xScene* sc) { xMovePointSetup(m, sc); }

void zMovePointReset(zMovePoint* m) { xMovePointReset(m); }

void zMovePointSave(zMovePoint* m, xSerial* s) { xMovePointSave(m, s); }

void zMovePointLoad(zMovePoint* m, xSerial* s) { xMovePointLoad(m, s); }
