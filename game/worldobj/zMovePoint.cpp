/*
 * Hands out the scene's move points from one pool, finds them by index or asset id, and answers
 * their events, while the movement rules themselves come from xMovePoint. The pool has to be taken
 * before either lookup can find a point.
 */
#include "game/worldobj/zMovePoint.h"

#include "engine/memory/xMemMgr.h"
#include "engine/objects/xLinkAsset.h"
#include "game/npc/zNPCEffectPresets.h"

namespace {
zMovePoint* g_mvpt_list = nullptr;
int32_t g_mvpt_cnt = 0;
}  // namespace

// A count of 0 or less, or a failed allocation, leaves an empty pool, and both lookups then return
// null. A second call replaces the pool the lookups use.
zMovePoint* zMovePoint_GetMemPool(int32_t count) {
    g_mvpt_list = count > 0 ? static_cast<zMovePoint*>(xMemAlloc(gActiveHeap, count * sizeof(zMovePoint), 0)) : nullptr;
    g_mvpt_cnt = g_mvpt_list ? count : 0;
    return g_mvpt_list;
}

zMovePoint* zMovePoint_GetInst(int32_t n) { return (n >= 0 && n < g_mvpt_cnt) ? &g_mvpt_list[n] : nullptr; }

zMovePoint* zMovePoint_From_xAssetID(uint32_t id) {
    for (int32_t i = 0; i < g_mvpt_cnt; ++i)
        if (g_mvpt_list[i].asset && g_mvpt_list[i].asset->base.id == id) return &g_mvpt_list[i];
    return nullptr;
}

float zMovePointGetNext(const zMovePoint* current, const zMovePoint* previous, xMovePoint** next, xVec3* heading) {
    return xMovePointGetNext(current, previous, next, heading);
}

xVec3* zMovePointGetPos(const zMovePoint* m) { return xMovePointGetPos(m); }

float zMovePointGetDelay(const zMovePoint* m) { return xMovePointGetDelay(m); }

int32_t zMovePointEventCB(xBase*, xBase* to, uint32_t event, const float* params, xBase*) {
    constexpr uint32_t kReset = 10, kOn = 38, kOff = 39, kMakeASplash = 527;
    zMovePoint* m = reinterpret_cast<zMovePoint*>(to);
    switch (event) {
    case kReset: zMovePointReset(m); break;
    case kOn: m->on = 1; break;
    case kOff: m->on = 0; break;
    case kMakeASplash:
        // A missing size or one below 0.00001 is passed on as -1, while 2.5 goes through
        // unchanged. A point without a position makes no splash.
        if (m->pos) NPCC_MakeASplash(m->pos, params && params[0] >= 1e-5f ? params[0] : -1.0f);
        break;
    default: break;  // Arrive and its kin only fire the point's links
    }
    return 1;
}

void zMovePointInit(zMovePoint* m, xMovePointAsset* asset) {
    xMovePointInit(m, asset);
    m->base.eventHandler = zMovePointEventCB;
    // The links follow the list of point ids, so with three points they begin right after the
    // third id.
    m->base.links = m->base.linkCount
                        ? reinterpret_cast<const xLinkAsset*>(xMovePointAssetIds(asset) + asset->numPoints)
                        : nullptr;
}

void zMovePointSetup(zMovePoint* m, xScene* sc) { xMovePointSetup(m, sc); }

void zMovePointReset(zMovePoint* m) { xMovePointReset(m); }

void zMovePointSave(zMovePoint* m, xSerial* s) { xMovePointSave(m, s); }

void zMovePointLoad(zMovePoint* m, xSerial* s) { xMovePointLoad(m, s); }
