#pragma once
// Dispatchers: the scene's link between level data and the game states.

#include "engine/objects/xBase.h"

#include <cstdint>

struct st_ZDISPATCH_DATA {
    xBase base;
};

st_ZDISPATCH_DATA* zDispatcher_memPool(int32_t count);
st_ZDISPATCH_DATA* zDispatcher_getInst(st_ZDISPATCH_DATA* pool, int32_t n);
void zDispatcher_Init(st_ZDISPATCH_DATA* dspdata, const xBaseAsset* asset);
void zDispatcher_scenePrepare();
// Dispatcher start-up; nothing to do.
void zDispatcher_Startup();
// A dispatcher's events: state requests go to the game shell.
int32_t ZDSP_elcb_event(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

class xSerial;
void zDispatcher_Save(st_ZDISPATCH_DATA* o, xSerial* s);
void zDispatcher_Load(st_ZDISPATCH_DATA* o, xSerial* s);
// The end of a scene for the dispatchers.
void zDispatcher_sceneFinish();
struct zScene;
// Resolves what the dispatcher depends on once every object exists.
void zDispatcher_InitDep(st_ZDISPATCH_DATA* dspdata, zScene* sc);
