#include "game/worldobj/zDispatcher.h"

#include "engine/memory/xMemMgr.h"

st_ZDISPATCH_DATA* zDispatcher_memPool(int32_t count) {
    if (count < 1) return nullptr;
    return static_cast<st_ZDISPATCH_DATA*>(xMemAlloc(gActiveHeap, count * sizeof(st_ZDISPATCH_DATA), 0));
}

st_ZDISPATCH_DATA* zDispatcher_getInst(st_ZDISPATCH_DATA* pool, int32_t n) { return pool ? &pool[n] : nullptr; }

void zDispatcher_Init(st_ZDISPATCH_DATA* dspdata, const xBaseAsset* asset) { xBaseInit(&dspdata->base, asset); }

void zDispatcher_scenePrepare() {}
