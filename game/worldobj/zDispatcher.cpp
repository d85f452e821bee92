/*
 * Turns numbered scene events into option changes, checkpoints, screen effects and requests to the
 * game shell. ZDSP_instInit hooks ZDSP_elcb_event into the base object; from there the vibration
 * and sound events go through ZDSP_injectCmd, which wraps them in a context for ZDSP_doCommand,
 * while the other events call their subsystem directly. The settings themselves live in globals
 * and gSnd, not in the dispatcher, so all instances act on the same ones. One stored copy of the
 * options is likewise shared: a later store from another dispatcher replaces it.
 */
#include "game/worldobj/zDispatcher.h"
#include "engine/serial/xserializer.h"
#include "engine/objects/xBase.h"

#include "engine/memory/xMemMgr.h"
#include "engine/objects/xEvent.h"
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
#include "engine/camera/xCameraFX.h"
#include "engine/pad/xPad.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/sound/xSnd.h"
#include "game/scene/zScene.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zRumble.h"
#include "platform/sound/iSnd.h"

#include <algorithm>

namespace {
constexpr uint32_t kSetCheckPoint = 194;
constexpr uint32_t kShowHud = 286, kHideHud = 287;
constexpr uint32_t kCreditsStart = 528, kCreditsStop = 529;
constexpr uint32_t kPlayMovie = 294, kPlayMusic = 297;
constexpr uint32_t kCheckPointSound = 33;
constexpr uint32_t kPadPresetA = 96, kPadPresetD = 99, kVibrateOn = 100, kVibrateOff = 101;
constexpr uint32_t kMonoSound = 102, kStereoSound = 103, kMasterUp = 104, kMasterDown = 105;
constexpr uint32_t kMusicUp = 106, kMusicDown = 107, kSFXUp = 108, kSFXDown = 109;
constexpr uint32_t kGivePowerUp = 257, kFadeOut = 288;
constexpr uint32_t kScreenAdjOn = 304, kScreenAdjOff = 305, kCameraShake = 509;
constexpr uint32_t kStoreOptions = 539, kRestoreOptions = 540;

// The options "Store Options" keeps for "Restore Options".
struct StoredOptions {
    // Until something has been stored, a restore applies these values: vibration on, sound mode 1
    // and both volumes at 10, which is a fader of 1.0.
    int32_t vibration = 1, soundMode = 1, musicVolume = 10, sfxVolume = 10;
} sStored;

// The added half rounds to the nearest step before the cast truncates: a fader of 0.68 gives 6.8,
// then 7.3, and so 7 rather than 6.
int32_t volumeOf(sound_category c) { return int32_t(gSnd.categoryVolFader[c] * 10.0f + 0.5f); }
float categoryVolume(int32_t v) { return std::clamp(0.1f * float(v), 0.0f, 1.0f); }
// The options keep volumes 0 to 10.
int32_t optionVolume(int32_t v) { return std::clamp(v, 0, 10); }

// Radians in one degree; a parameter of 90 becomes about 1.5708.
constexpr float kDegrees = 0.0174533f;

// "Set Check Point": the marker handed over as the link's parameter object
// is where the player comes back, facing the first parameter's yaw in
// degrees, or its present yaw when that is 0. Without a marker nothing is
// stored.
void setCheckPoint(const float* param, xBase* widget) {
    // Played before the marker is looked up, so the sound is heard even when no position follows
    // from the event.
    zEntPlayer_SNDPlay(kCheckPointSound, 0.0f);
    xVec3 pos;
    if (!xMarkerAtPosition(widget, &pos)) return;
    float yaw = param ? param[0] * kDegrees : 0.0f;
    // A missing parameter and a parameter of 0 both end here, so level data cannot ask for yaw 0
    // by writing 0. Without a player frame the yaw stays 0.
    if (yaw == 0.0f && globals.player.frame) yaw = globals.player.frame->rot.angle;
    zEntPlayer_StoreCheckPoint(&pos, yaw, globals.camera.base.id);
}
}  // namespace

void WRAP_xsnd_setMusicVolume(int32_t v) {
    xSndSetCategoryVol(SND_CAT_MUSIC, categoryVolume(v));
    // Has to follow the category change, so that the refresh finds the new level in place.
    zMusicRefreshVolume();
}

// One option drives three categories. They are set together because the option is read back from
// SND_CAT_GAME alone, which then stands for the other two as well.
void WRAP_xsnd_setSFXVolume(int32_t v) {
    const float f = categoryVolume(v);
    xSndSetCategoryVol(SND_CAT_GAME, f);
    xSndSetCategoryVol(SND_CAT_DIALOG, f);
    xSndSetCategoryVol(SND_CAT_UI, f);
}

// Works on global settings and ignores the dispatcher. Input and result may both be null. The
// volume, sound mode, state and mode setters read the setting again after the change, so the
// caller learns what took effect and not what was asked: a music volume of 15 reports 10.
void ZDSP_doCommand(st_ZDISPATCH_DATA*, st_ZDISPATCH_CONTEXT* ctx) {
    const int32_t* in = ctx->indata;
    int32_t* out = ctx->result;
    auto put = [out](int32_t v) {
        if (out) *out = v;
    };
    // The up and down events send no value and so move a volume by one step.
    const int32_t step = in ? *in : 1;
    switch (ctx->cmd) {
    case ZDSP_CMD_INITDFLT:
        if (out) *out = 0;
        break;
    case ZDSP_CMD_CTRL_CFGSET: put(0); break;
    case ZDSP_CMD_CTRL_VIBEGET: put(int32_t(globals.rumbleOn & 1)); break;
    case ZDSP_CMD_CTRL_VIBESET:
        // A value equal to the present setting is dropped, so a repeated "on" neither touches the
        // pad nor starts another rumble.
        if (in && uint32_t(*in) != (globals.rumbleOn & 1)) {
            globals.rumbleOn = uint32_t(*in) & 1;
            xPadRumbleEnable(globals.activePadIndex, int32_t(globals.rumbleOn));
            zRumbleStart(1);
        }
        break;
    case ZDSP_CMD_SNDMOD_GET: put(int32_t(gSnd.stereo)); break;
    case ZDSP_CMD_SNDMOD_SET:
        // Modes other than 0 and 1 are ignored; the result still reports the mode in force.
        if (in && (*in == 0 || *in == 1)) iSndStereo(uint32_t(*in));
        put(int32_t(gSnd.stereo));
        break;
    case ZDSP_CMD_MUSVOL_GET: put(volumeOf(SND_CAT_MUSIC)); break;
    case ZDSP_CMD_MUSVOL_SET:
        if (in) WRAP_xsnd_setMusicVolume(optionVolume(*in));
        put(volumeOf(SND_CAT_MUSIC));
        break;
    case ZDSP_CMD_MUSVOL_INCR:
    case ZDSP_CMD_MUSVOL_DECR: {
        const int32_t d = ctx->cmd == ZDSP_CMD_MUSVOL_INCR ? step : -step;
        // Steps from the rounded option value, not from the raw fader: 0.68 reads as 7, goes up to
        // 8 and is set as 0.8. At 10 a further step gives 11, which is limited to 10 again.
        WRAP_xsnd_setMusicVolume(optionVolume(volumeOf(SND_CAT_MUSIC) + d));
        put(volumeOf(SND_CAT_MUSIC));
        break;
    }
    case ZDSP_CMD_SFXVOL_GET: put(volumeOf(SND_CAT_GAME)); break;
    case ZDSP_CMD_SFXVOL_SET:
        if (in) WRAP_xsnd_setSFXVolume(optionVolume(*in));
        put(volumeOf(SND_CAT_GAME));
        break;
    case ZDSP_CMD_SFXVOL_INCR:
    case ZDSP_CMD_SFXVOL_DECR: {
        const int32_t d = ctx->cmd == ZDSP_CMD_SFXVOL_INCR ? step : -step;
        WRAP_xsnd_setSFXVolume(optionVolume(volumeOf(SND_CAT_GAME) + d));
        put(volumeOf(SND_CAT_GAME));
        break;
    }
    case ZDSP_CMD_GSTATE_GET: put(zGameStateGet()); break;
    case ZDSP_CMD_GSTATE_SET:
        if (in) zGameStateSwitch(*in);
        put(zGameStateGet());
        break;
    case ZDSP_CMD_GMODE_GET: put(zGameModeGet()); break;
    case ZDSP_CMD_GMODE_SET:
        if (in) zGameModeSwitch(*in);
        put(zGameModeGet());
        break;
    default: break;
    }
}

void ZDSP_injectCmd(st_ZDISPATCH_DATA* d, en_DISPATCH_COMMAND cmd) { ZDSP_injectCmd(d, cmd, nullptr, nullptr, nullptr); }

void ZDSP_injectCmd(st_ZDISPATCH_DATA* d, en_DISPATCH_COMMAND cmd, int32_t value) {
    // Points at this function's own parameter, which is enough because the command has finished
    // reading it before the call returns.
    ZDSP_injectCmd(d, cmd, &value, nullptr, nullptr);
}

void ZDSP_injectCmd(st_ZDISPATCH_DATA* d, en_DISPATCH_COMMAND cmd, const int32_t* value, void* extra, int32_t* result) {
    st_ZDISPATCH_CONTEXT ctx = {cmd, value, extra, result};
    // The context is a local and the command runs at once, so a result pointer is filled in by the
    // time this returns.
    ZDSP_doCommand(d, &ctx);
}

// Volumes are kept as whole steps, so a store and restore can move a fader slightly: 0.68 is kept
// as 7 and comes back as 0.7.
void zDispatcherStoreOptions() {
    sStored.vibration = int32_t(globals.rumbleOn & 1);
    sStored.soundMode = int32_t(gSnd.stereo);
    sStored.musicVolume = volumeOf(SND_CAT_MUSIC);
    sStored.sfxVolume = volumeOf(SND_CAT_GAME);
}

void zDispatcherRestoreOptions() {
    // Set directly instead of through the vibration command, so the pad is told even when the
    // value is unchanged, and no rumble is started.
    globals.rumbleOn = uint32_t(sStored.vibration) & 1;
    xPadRumbleEnable(globals.activePadIndex, int32_t(globals.rumbleOn));
    iSndStereo(uint32_t(sStored.soundMode));
    WRAP_xsnd_setMusicVolume(sStored.musicVolume);
    WRAP_xsnd_setSFXVolume(sStored.sfxVolume);
}

st_ZDISPATCH_DATA* zDispatcher_memPool(int32_t count) {
    // A scene without dispatchers gets a null pool, which zDispatcher_getInst passes on as null.
    // The entries need ZDSP_instInit before use.
    if (count < 1) return nullptr;
    return static_cast<st_ZDISPATCH_DATA*>(xMemAlloc(gActiveHeap, count * sizeof(st_ZDISPATCH_DATA), 0));
}

// Just the null pool is caught here; n must lie below the count the pool was made with.
st_ZDISPATCH_DATA* zDispatcher_getInst(st_ZDISPATCH_DATA* pool, int32_t n) { return pool ? &pool[n] : nullptr; }

void zDispatcher_Init(st_ZDISPATCH_DATA* dspdata, const xBaseAsset* asset) { ZDSP_instInit(dspdata, asset); }

void ZDSP_instInit(st_ZDISPATCH_DATA* dspdata, const xBaseAsset* asset) {
    xBaseInit(&dspdata->base, asset);
    dspdata->rawass = asset;
    dspdata->placeholder = 0;
    // Set after xBaseInit, so the base set-up cannot replace the handler.
    dspdata->base.eventHandler = ZDSP_elcb_event;
    if (asset->linkCount)
        dspdata->base.links = reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(asset) + sizeof(*asset));
}

void zDispatcher_Startup() {}
void zDispatcher_Shutdown() {}

void ZDSP_instReset(st_ZDISPATCH_DATA* dspdata, zScene*) {
    // Held in a local because the record's own pointer is cleared below before ZDSP_instInit sets
    // it again. A record without an asset is left as it is.
    const xBaseAsset* asset = dspdata->rawass;
    if (!asset) return;
    xBaseReset(&dspdata->base, asset);
    dspdata->rawass = nullptr;
    dspdata->placeholder = 0;
    ZDSP_instInit(dspdata, asset);
}

// The cast relies on base being the first member of st_ZDISPATCH_DATA. The switch takes the single
// events, the tests after it the ranges and the rest; the answer is 1 in every case, so a sender
// cannot tell an unknown event from a handled one.
int32_t ZDSP_elcb_event(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget) {
    st_ZDISPATCH_DATA* d = reinterpret_cast<st_ZDISPATCH_DATA*>(to);
    switch (toEvent) {
    case eEventReset: ZDSP_instReset(d, zSceneGetCurrent()); return 1;
    case kVibrateOn:
    case kVibrateOff: ZDSP_injectCmd(d, ZDSP_CMD_CTRL_VIBESET, toEvent == kVibrateOn ? 1 : 0); return 1;
    case kMonoSound:
    case kStereoSound: ZDSP_injectCmd(d, ZDSP_CMD_SNDMOD_SET, toEvent == kStereoSound ? 1 : 0); return 1;
    case kMasterUp: ZDSP_injectCmd(d, ZDSP_CMD_MSTRVOL_INCR); return 1;
    case kMasterDown: ZDSP_injectCmd(d, ZDSP_CMD_MSTRVOL_DECR); return 1;
    case kMusicUp: ZDSP_injectCmd(d, ZDSP_CMD_MUSVOL_INCR); return 1;
    case kMusicDown: ZDSP_injectCmd(d, ZDSP_CMD_MUSVOL_DECR); return 1;
    case kSFXUp: ZDSP_injectCmd(d, ZDSP_CMD_SFXVOL_INCR); return 1;
    case kSFXDown: ZDSP_injectCmd(d, ZDSP_CMD_SFXVOL_DECR); return 1;
    case kGivePowerUp: {
        // Only the two power-ups the record holds; any other index is ignored.
        const float n = toParam ? toParam[0] : -1.0f;
        // Compared as a float because a cast would turn -0.5 into 0 and grant the first one. A
        // missing parameter counts as -1 and matches neither range.
        if (n >= 0.0f && n < 1.0f) globals.BubbleBowl = 1;
        else if (n >= 1.0f && n < 2.0f) globals.CruiseBubble = 1;
        return 1;
    }
    case kFadeOut: {
        const iColor_tag clear = {0, 0, 0, 0}, black = {0, 0, 0, 255};
        // Both colours are black and differ just in alpha, so the picture darkens without taking
        // on a tint.
        xScrFxFade(&clear, &black, toParam ? toParam[0] : 0.0f, nullptr, 1);
        return 1;
    }
    case kScreenAdjOn:
        zSceneEnableScreenAdj(1);
        zSceneSetOldScreenAdj();
        return 1;
    case kScreenAdjOff: zSceneEnableScreenAdj(0); return 1;
    case kCameraShake:
        // Four parameters are read, so an event without a parameter list shakes nothing.
        if (toParam) xCameraFXShake(toParam[0], toParam[1], toParam[2], toParam[3], 0.0f, nullptr, nullptr);
        return 1;
    case kStoreOptions: zDispatcherStoreOptions(); return 1;
    case kRestoreOptions: zDispatcherRestoreOptions(); return 1;
    default: break;
    }
    if (toEvent >= kPadPresetA && toEvent <= kPadPresetD) {
        // Events 96 to 99 become the values 0 to 3.
        ZDSP_injectCmd(d, ZDSP_CMD_CTRL_CFGSET, int32_t(toEvent - kPadPresetA));
        return 1;
    }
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
        // The range is tested before the cast, since converting a float that does not fit an int
        // is undefined. A parameter of 3.7 picks movie 3; a missing one counts as -1 and gives no
        // name.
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
    // The event number goes on unchanged and zGameStateSwitchEvent decides what it means. 164 and
    // 167 lie between the groups and do nothing.
    if ((toEvent >= 137 && toEvent <= 163) || toEvent == 165 || toEvent == 166)
        zGameStateSwitchEvent(int(toEvent));
    return 1;
}

void zDispatcher_scenePrepare() {}

// The base bit: enabled.
void zDispatcher_Save(st_ZDISPATCH_DATA* o, xSerial* s) { xBaseSave(&o->base, s); }
// Must mirror the save, which writes the base part alone; the options are not in it.
void zDispatcher_Load(st_ZDISPATCH_DATA* o, xSerial* s) { xBaseLoad(&o->base, s); }
void zDispatcher_sceneFinish() {}
// Nothing to look up: the objects an event needs arrive with it as parameters.
void zDispatcher_InitDep(st_ZDISPATCH_DATA*, zScene*) {}
