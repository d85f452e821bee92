#pragma once
// Dispatchers: the scene's link between level data and the game states.

#include "engine/objects/xBase.h"

#include <cstdint>

struct st_ZDISPATCH_DATA {
    xBase base;
    const xBaseAsset* rawass;
    uint32_t placeholder;
};

// The commands a dispatcher runs for its option and state events.
enum en_DISPATCH_COMMAND : int32_t {
    ZDSP_CMD_INITDFLT = 0,
    ZDSP_CMD_CTRL_CFGSET = 1,
    ZDSP_CMD_CTRL_VIBEGET = 2,
    ZDSP_CMD_CTRL_VIBESET = 3,
    ZDSP_CMD_SNDMOD_GET = 4,
    ZDSP_CMD_SNDMOD_SET = 5,
    ZDSP_CMD_MSTRVOL_INCR = 8,
    ZDSP_CMD_MSTRVOL_DECR = 9,
    ZDSP_CMD_MUSVOL_GET = 10,
    ZDSP_CMD_MUSVOL_SET = 11,
    ZDSP_CMD_MUSVOL_INCR = 12,
    ZDSP_CMD_MUSVOL_DECR = 13,
    ZDSP_CMD_SFXVOL_GET = 14,
    ZDSP_CMD_SFXVOL_SET = 15,
    ZDSP_CMD_SFXVOL_INCR = 16,
    ZDSP_CMD_SFXVOL_DECR = 17,
    ZDSP_CMD_GSTATE_GET = 18,
    ZDSP_CMD_GSTATE_SET = 19,
    ZDSP_CMD_GMODE_GET = 20,
    ZDSP_CMD_GMODE_SET = 21,
    ZDSP_CMD_NOMORE = 22,
};

// One command: its optional input value, extra data and output.
struct st_ZDISPATCH_CONTEXT {
    en_DISPATCH_COMMAND cmd;
    const int32_t* indata;
    void* inxtra;
    int32_t* result;
};

void ZDSP_doCommand(st_ZDISPATCH_DATA* dspdata, st_ZDISPATCH_CONTEXT* ctx);
void ZDSP_injectCmd(st_ZDISPATCH_DATA* dspdata, en_DISPATCH_COMMAND cmd);
void ZDSP_injectCmd(st_ZDISPATCH_DATA* dspdata, en_DISPATCH_COMMAND cmd, int32_t value);
void ZDSP_injectCmd(st_ZDISPATCH_DATA* dspdata, en_DISPATCH_COMMAND cmd, const int32_t* value, void* extra,
                    int32_t* result);
struct zScene;
// Back to the asset: the base reset, then the init again.
void ZDSP_instReset(st_ZDISPATCH_DATA* dspdata, zScene* sc);
// The options (vibration, sound mode, both volumes) kept and put back.
void zDispatcherStoreOptions();
void zDispatcherRestoreOptions();
// A volume of the options (0 to 10) as the music's, or the effects', category volume.
void WRAP_xsnd_setMusicVolume(int32_t volume);
void WRAP_xsnd_setSFXVolume(int32_t volume);

st_ZDISPATCH_DATA* zDispatcher_memPool(int32_t count);
st_ZDISPATCH_DATA* zDispatcher_getInst(st_ZDISPATCH_DATA* pool, int32_t n);
void zDispatcher_Init(st_ZDISPATCH_DATA* dspdata, const xBaseAsset* asset);
// The base init, the asset, the event callback and the links after the header.
void ZDSP_instInit(st_ZDISPATCH_DATA* dspdata, const xBaseAsset* asset);
void zDispatcher_scenePrepare();
// Dispatcher start-up; nothing to do.
void zDispatcher_Startup();
void zDispatcher_Shutdown();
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
