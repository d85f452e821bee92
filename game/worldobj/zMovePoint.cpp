#include "game/worldobj/zMovePoint.h"
#include "engine/serial/xserializer.h"
#include "engine/objects/xBase.h"

#include "engine/memory/xMemMgr.h"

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

void zMovePointInit(zMovePoint* m, const xBaseAsset* asset) { xBaseInit(&m->base, asset); }

// The base bit: enabled.
void zMovePointSave(zMovePoint* o, xSerial* s) { xBaseSave(&o->base, s); }
void zMovePointLoad(zMovePoint* o, xSerial* s) { xBaseLoad(&o->base, s); }
