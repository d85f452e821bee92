#include "game/worldobj/zDispatcher.h"
#include "engine/serial/xserializer.h"
#include "engine/objects/xBase.h"

#include "engine/memory/xMemMgr.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/asset/xMarker.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "game/credits/xCM.h"
#include "game/hud/zHud.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zFMV.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMenu.h"
#include "game/shell/zMusic.h"
#include "game/shell/zSaveLoad.h"

namespace {
constexpr uint32_t kSetCheckPoint = 194;
constexpr uint32_t kShowHud = 286, kHideHud = 287;
constexpr uint32_t kCreditsStart = 528, kCreditsStop = 529;
constexpr uint32_t kPlayMovie = 294, kPlayMusic = 297;
constexpr uint32_t kCheckPointSound = 33;
constexpr float kDegrees = 0.0174533f;

// "Set Check Point": the marker handed over as the link's parameter object
// is where the player comes back, facing the first parameter's yaw in
// degrees, or its present yaw when that is 0. Without a marker nothing is
// stored.
void setCheckPoint(const float* param, xBase* widget) {
    zEntPlayer_SNDPlay(kCheckPointSound, 0.0f);
    xVec3 pos;
    if (!xMarkerAtPosition(widget, &pos)) return;
    float yaw = param ? param[0] * kDegrees : 0.0f;
    if (yaw == 0.0f && globals.player.frame) yaw = globals.player.frame->rot.angle;
    zEntPlayer_StoreCheckPoint(&pos, yaw, globals.camera.base.id);
}
}  // namespace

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

int32_t ZDSP_elcb_event(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget) {
    if (toEvent == kSetCheckPoint) {
        setCheckPoint(toParam, toParamWidget);
        return 1;
    }
    // The parameter object is the credits asset (links resolve an id that
    // names no object to an asset).
    if (toEvent == kCreditsStart) {
        xCMstart(toParamWidget, toParam ? toParam[0] : 0.0f, to);
        return 1;
    }
    if (toEvent == kCreditsStop) {
        xCMstop();
        return 1;
    }
    // The movie numbered by the first parameter (none for a number the
    // table lacks), skipped by A or Start after a tenth of a second.
    if (toEvent == kPlayMovie) {
        menu_fmv_played = 1;
        const float n = toParam ? toParam[0] : -1.0f;
        zFMVPlay(n >= 0.0f && n < 64.0f ? zFMVFileGetName(int32_t(n)) : nullptr, 0x10001, 0.1f, true, false);
        return 1;
    }
    if (toEvent == kPlayMusic) {
        zMusicNotifyEvent(toParam, toParamWidget);
        return 1;
    }
    if (toEvent == kShowHud || toEvent == kHideHud) {
        toEvent == kShowHud ? zhud::show() : zhud::hide();
        return 1;
    }
    // The state requests "SetIntroState_Platform" (137) to "SetGameState_Dead"
    // (163), and 165 and 166.
    // "Back", "Cancel", "Retry", "Select Card", "Select Slot" and "OK" answer
    // the save and load menus.
    if (toEvent >= 168 && toEvent <= 173) {
        zSaveLoad_DispatchCB(toEvent, toParam);
        return 1;
    }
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
