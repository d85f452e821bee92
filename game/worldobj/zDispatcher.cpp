#include "game/worldobj/zDispatcher.h"
#include "engine/serial/xserializer.h"
#include "engine/objects/xBase.h"

#include "engine/memory/xMemMgr.h"
#include "engine/objects/xLinkAsset.h"
#include "game/shell/zGameState.h"

st_ZDISPATCH_DATA* zDispatcher_memPool(int32_t count) {
    if (count < 1) return nullptr;
    return static_cast<st_ZDISPATCH_DATA*>(xMemAlloc(gActiveHeap, count * sizeof(st_ZDISPATCH_DATA), 0));
}

st_ZDISPATCH_DATA* zDispatcher_getInst(st_ZDISPATCH_DATA* pool, int32_t n) { return pool ? &pool[n] : nullptr; }

void zDispatcher_Init(st_ZDISPATCH_DATA* dspdata, const xBaseAsset* asset) {
    xBaseInit(&dspdata->base, asset);
    dspdata->base.eventHandler = ZDSP_elcb_event;
    if (asset->linkCount)
        dspdata->base.links = reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(asset) + sizeof(*asset));
}

void zDispatcher_Startup() {}

int32_t ZDSP_elcb_event(xBase*, xBase*, uint32_t toEvent, const float*, xBase*) {
    // The state requests "SetIntroState_Platform" (137) to "SetGameState_Dead"
    // (163), and 165 and 166.
    if ((toEvent >= 137 && toEvent <= 163) || toEvent == 165 || toEvent == 166)
        zGameStateSwitchEvent(int(toEvent));
    return 1;
}

void zDispatcher_scenePrepare() {}

// The base bit: enabled.
void zDispatcher_Save(st_ZDISPATCH_DATA* o, xSerial* s) { xBaseSave(&o->base, s); }
void zDispatcher_Load(st_ZDISPATCH_DATA* o, xSerial* s) { xBaseLoad(&o->base, s); }
void zDispatcher_sceneFinish() {}
void zDispatcher_InitDep(st_ZDISPATCH_DATA*, zScene*) {}
