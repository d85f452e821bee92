#include "game/worldobj/zGoo.h"

#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"

namespace {
constexpr uint32_t kPlatformPause = 537, kPlatformUnpause = 538;
zGooParams* zgoo_gps = nullptr;
int32_t zgoo_ngps = 0;
int32_t zgoo_nused = 0;

zGooParams* find(const xEnt* ent) {
    for (int32_t i = 0; i < zgoo_nused; ++i)
        if (zgoo_gps[i].goo_ent == ent) return &zgoo_gps[i];
    return nullptr;
}

void shift(const zGooParams& g, float dy) {
    xEnt* e = g.goo_ent;
    if (!e->transl) return;
    xVec3 d = {0.0f, dy, 0.0f};
    e->transl(e, &d, nullptr);
}
}  // namespace

void zGooInit(int32_t count) {
    zgoo_gps = nullptr;
    zgoo_ngps = 0;
    zgoo_nused = 0;
    if (count < 1) return;
    zgoo_gps = static_cast<zGooParams*>(xMemAlloc(gActiveHeap, uint32_t(count) * sizeof(zGooParams), 0));
    if (zgoo_gps) zgoo_ngps = count;
}

void zGooExit() {
    zgoo_gps = nullptr;
    zgoo_ngps = 0;
    zgoo_nused = 0;
}

int32_t zGooIs(xEnt* ent, float& depth, uint32_t flag) {
    zGooParams* g = ent ? find(ent) : nullptr;
    if (!g) return 0;
    g->depth = g->orig_depth;
    depth = g->depth;
    const int32_t is = zFXGooIs(ent, depth, flag);
    g->depth = depth;
    return is;
}

void zGooCollsBegin() {
    for (int32_t i = 0; i < zgoo_nused; ++i) {
        zGooIs(zgoo_gps[i].goo_ent);
        shift(zgoo_gps[i], -zgoo_gps[i].depth);
    }
}

void zGooCollsEnd() {
    for (int32_t i = 0; i < zgoo_nused; ++i) shift(zgoo_gps[i], zgoo_gps[i].depth);
}

void zGooStopTide() {
    for (int32_t i = 0; i < zgoo_nused; ++i) zEntEvent(&zgoo_gps[i].goo_ent->base, kPlatformPause, 0.0f, 0.0f, 0.0f, 0.0f);
}

int32_t zGooAdd(xEnt* ent, float level, int32_t freezeGroup) {
    if (!ent) return 0;
    if (find(ent)) return 1;
    if (zgoo_nused >= zgoo_ngps) return 0;
    zgoo_gps[zgoo_nused++] = {level, level, ent};
    if (ent->model && ent->model->data) zFXGooEnable(ent->model->data, freezeGroup);
    return 1;
}

void zGooMeltFinished(RpAtomic* atomic) {
    for (int32_t i = 0; i < zgoo_nused; ++i) {
        xEnt* e = zgoo_gps[i].goo_ent;
        if (e->model && e->model->data == atomic) {
            zEntEvent(&e->base, kPlatformUnpause, 0.25f, 0.0f, 0.0f, 0.0f);
            return;
        }
    }
}

int32_t zGooCount() { return zgoo_nused; }
