/*
 * Runs one scene from loading to teardown. zGameInit loads the scene and readies the camera,
 * zGameSetup builds the player and sends the opening events, zGameLoop repeats zGameLoopFrame
 * while zGameLoopContinue allows it, and zGameExit takes everything down; they depend on that
 * order. A frame goes from time step and pad through scene, player, sound and camera to drawing,
 * and ends with the mode update that may stop the loop. The portal's marker and angle reach the
 * scene through shared variables that zGameSetupPlayer uses up.
 */
#include "game/shell/zGameTrace.h"
#include "game/shell/zGame.h"

#include <cctype>
#include <cstring>
#include <string>

#include "engine/asset/xMarker.h"
#include "engine/asset/xstransvc.h"
#include "engine/camera/xCamera.h"
#include "engine/cull/xUpdateCull.h"
#include "engine/debug/xDebug.h"
#include "engine/entity/xEntFrame.h"
#include "engine/env/xEnv.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/sky/xSkyDome.h"
#include "engine/sound/xSnd.h"
#include "engine/trc/xTRC.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/hud/xhud.h"
#include "game/lod/zLOD.h"
#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerOOBState.h"
#include "game/scene/zScene.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zSaveLoad.h"
#include "game/text/xTextBox.h"
#include "game/worldobj/zBusStop.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "game/worldobj/zEnv.h"
#include "game/worldobj/zVolume.h"
#include "platform/camera/iCamera.h"
#include "platform/env/iEnv.h"
#include "platform/file/iFile.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/host/host_input.h"
#include "sdk/os/os.h"

float sTimeElapsed = 0.0f;
iTime sTimeLast = 0;
iTime sTimeCurrent = 0;
// The second slot starts at zero, so the first smoothed step is half the measured one: 1/60 s
// comes out as 1/120 s.
float sPreviousFrames[2] = {1.0f / 60.0f, 0.0f};
int32_t sCurrentFrame = 0;
int32_t gFrameCount = 0;
int32_t sHackSmoothedUpdate = 0;

namespace {

constexpr uint32_t kPlayerType = 0x504C5952;  // 'PLYR'
constexpr uint32_t kScenePG12 = 0x50473132;   // 'PG12'
constexpr uint8_t kBaseTypePlayer = 3;
constexpr uint32_t kPlayerAssetMinSize = 32;  // through the two floats the set-up clears
constexpr uint32_t kEventPlay = 24;
constexpr uint32_t kEventInvisible = 4;
constexpr uint32_t kEventScenePrepare = 87;
constexpr uint32_t kEventRoomPrepare = 89;
constexpr uint32_t kEventSceneEnter = 477;
constexpr uint32_t kEventLevelBegin = 475;
constexpr uint32_t kCheatInvertCameraX = 0x1000;
constexpr uint32_t kCheatInvertCameraY = 0x2000;
constexpr uint32_t kPadUp = 0x10, kPadRight = 0x20, kPadDown = 0x40, kPadLeft = 0x80;
// Control-off owners that count as the player being busy for the removed-pad check.
constexpr uint32_t kPadCheckOwners = 0xB4;
// Control-off owners that still allow a pause.
constexpr uint32_t kPauseAllowedOwners = 0x100 | 0x400 | 0x800 | 0x2000 | 0x4000;

// Frames run since zGameSetup; zGameLoopFrame holds back its last checks until this passes 10.
int32_t sPassFrames = 0;
// Set up a scene since the last frame: the next frame is its first of play.
bool sScenePlayMarkDue = false;

iTime ticksOf(float seconds) { return iTime(double(seconds) * double(OS_TIMER_CLOCK)); }

// Clamps before narrowing, since a value such as 128 would otherwise wrap to a negative stick
// position.
int8_t rawStick(int32_t v) { return int8_t(v < -128 ? -128 : v > 127 ? 127 : v); }

// The player's frame matrix: the entity frame's, else the model's world matrix.
xMat4x3* playerMatrix() {
    // The player entity itself must exist; null here means that it has neither a frame nor a model
    // matrix.
    xEnt* p = zEntPlayer_Entity();
    if (p->frame) return &p->frame->mat;
    return p->model && p->model->mat ? &p->model->mat[0] : nullptr;
}

// The marker's position becomes the player's current and previous position
// and its model's.
void placePlayer(const xVec3& pos) {
    xEnt* p = zEntPlayer_Entity();
    if (p->frame) {
        p->frame->mat.pos = pos;
        // Moving the previous position as well keeps the jump from looking like one frame's
        // movement.
        p->frame->oldmat.pos = pos;
    }
    if (p->model && p->model->mat) p->model->mat[0].pos = pos;
}

// Unpacks the id from its high byte down, so 0x50473132 becomes "PG12". Other characters than
// letters and digits turn into underscores, and the name always has four characters.
std::string sceneMarkName(uint32_t id) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const char c = char((id >> (24 - 8 * i)) & 0xFF);
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

void invertCameraStick(int8_t& v, int32_t analogMax) {
    // Only the negative side is limited to analogMax before the flip: with a maximum of 100, -120
    // becomes 100, 40 becomes -40 and 120 becomes -120.
    v = rawStick(v > -analogMax ? -v : analogMax);
}

}  // namespace

void zGameFrameStepReset(bool smoothing) {
    sHackSmoothedUpdate = smoothing ? 1 : 0;
    sPreviousFrames[0] = 1.0f / 60.0f;
    sPreviousFrames[1] = 0.0f;
    sCurrentFrame = 0;
}

float zGameFrameStep(float step) {
    if (sHackSmoothedUpdate) {
        // A long hitch is replaced before it enters the ring, or it would stretch the next step
        // too. After a step of 0.02, a hitch of 0.5 gives (0.02 + 0.0167) / 2, about 0.018; with
        // smoothing off it would be cut to 0.1 below.
        if (step > 0.1f) step = 1.0f / 60.0f;
        sPreviousFrames[sCurrentFrame] = step;
        sCurrentFrame = (sCurrentFrame + 1) % 2;
        step = (sPreviousFrames[0] + sPreviousFrames[1]) * 0.5f;
    }
    // Also catches zero and negative differences, so callers always get a step above zero.
    if (step < 0.00001f) step = 0.02f;
    if (step > 0.1f) step = 0.1f;
    return step;
}

void zGameStats_Init() {}

void zGameTakeSnapShot(xCamera*) {}

void zGameInit(uint32_t sceneID) {
    xtextbox::clear_layout_cache();
    xsrand(uint32_t(iTimeGet()) & 0xFFFF);
    xrand();
    zSceneInit(sceneID, 0);
    xCameraInit(&globals.camera, 640, 528);
    zCameraReset(&globals.camera);
    // Has to follow zSceneInit, which makes the scene that is fetched here.
    xCameraSetScene(&globals.camera, zSceneGetCurrent());
    zMusicInit();
    zGameStats_Init();
    zhud::init();
}

// The order matters: the player is built before the starting camera is chosen, the combo looks for
// its widget after the HUD is set up, and the events go out once all of these are in place.
void zGameSetup() {
    sPassFrames = 0;
    sScenePlayMarkDue = true;
    zSceneSetup();
    RpWorld* world = zSceneGetWorld();
    xModel_SceneEnter(world);
    zFX_SceneEnter(world);
    zGameSetupPlayer();
    zScene* s = zSceneGetCurrent();
    zEnvStartingCamera(s ? s->envObject : nullptr);
    xScrFxReset();
    zSceneLoad(s, nullptr);
    zMusicNotify(0);
    zhud::setup();
    zCombo_Setup();
    xSkyDome_Setup();
    zEntEventAll(nullptr, 0, kEventScenePrepare, nullptr);
    zEntEventAll(nullptr, 0, kEventRoomPrepare, nullptr);
    zEntEventAll(nullptr, 0, kEventSceneEnter, nullptr);
    // zSceneSwitch leaves this flag set when the first two characters of the scene ids differ, so
    // going from "PG12" to another "PG" scene sends no level event.
    if (gLevelChanged) zEntEventAll(nullptr, 0, kEventLevelBegin, nullptr);
    if (globals.updateCullMgr) xUpdateCull_Update(globals.updateCullMgr, 100);
    zLOD_Update(100);
    zGameExtras_SceneInit();
}

// Edits the asset in place before zEntPlayer_Init reads it, then moves the player to the portal's
// marker if there is one. The player's position and the camera have to be settled before the
// checkpoint is stored at the end.
void zGameSetupPlayer() {
    const int32_t count = xSTAssetCountByType(kPlayerType);
    uint32_t size = 0;
    uint8_t* asset = count > 0 ? static_cast<uint8_t*>(xSTFindAssetByType(kPlayerType, count - 1, &size)) : nullptr;
    if (!asset || size < kPlayerAssetMinSize) {
        // Nothing to build the player from: the scene goes on without one.
        OSReport("zGameSetupPlayer: %s, no player set-up\n",
                 asset ? "the player asset is too short" : "the scene has no player asset");
        // The portal's request is dropped on this path too, or the next scene with a player would
        // act on it.
        sPortalling = 0;
        sPlayerMarkerStartID = 0;
        return;
    }
    asset[4] = kBaseTypePlayer;
    if (sPortalling) {
        // An angle at or below this bound means that none was given, and the asset keeps its own
        // yaw. Otherwise degrees become radians: 90 is stored as about 1.571.
        if (sPlayerStartAngle > -100000000.0f) {
            const float yaw = sPlayerStartAngle * (3.14159265f / 180.0f);
            std::memcpy(asset + 20, &yaw, sizeof yaw);
        }
        sPortalling = 0;
    }
    const float zero = 0.0f;
    std::memcpy(asset + 24, &zero, sizeof zero);
    std::memcpy(asset + 28, &zero, sizeof zero);

    xEnt* player = zEntPlayer_Entity();
    zEntPlayer_Init(player, asset, size);

    // Overrides the position that the set-up gave. If the marker is not found, the player stays
    // where it is.
    if (xVec3 pos; xMarkerFindPosition(sPlayerMarkerStartID, &pos)) {
        placePlayer(pos);
        if (xMat4x3* mat = playerMatrix()) xCameraSetTargetMatrix(&globals.camera, mat);
    }
    sPlayerMarkerStartID = 0;

    zCameraReset(&globals.camera);
    const xMat4x3* mat = playerMatrix();
    const xVec3 origin = {0.0f, 0.0f, 0.0f};
    // The origin stands in when the player has no matrix to take a position from.
    zEntPlayer_StoreCheckPoint(mat ? &mat->pos : &origin, zEntPlayer_Yaw(), globals.camera.base.id);
}

// More than a test: in save mode it runs the whole save loop before it returns. In game mode any
// state but these three ends zGameLoop, while the remaining modes, pause and stall among them,
// keep the frames coming.
int zGameLoopContinue() {
    switch (zGameModeGet()) {
    case eGameMode_Game: {
        const int state = zGameStateGet();
        return state == eGameState_Play || state == eGameState_GameOver || state == eGameState_Unused;
    }
    case eGameMode_Save:
        zSaveLoad_SaveLoop();
        // The time spent in the save menu is not the game's.
        sTimeLast = iTimeGet();
        return 1;
    default:
        return 1;
    }
}

int32_t sPauseMenuMissingReported = 0;

int zGameOkToPause() {
    if (globals.activeCutsceneMgr || zGameIsPaused()) return 0;
    zScene* s = zSceneGetCurrent();
    if (s && s->id == kScenePG12) return 0;
    // Any owner outside the allowed set forbids the pause. A mask of 0x500 passes, as both its
    // bits are allowed; 0x104 does not, because of the 4.
    if (globals.controlOffMask & ~kPauseAllowedOwners) return 0;
    return gTrcPad[0].state == TRC_PadMissing ? 2 : 1;
}

void zGamePause() {
    if (zGameIsPaused()) return;
    zScene* s = zSceneGetCurrent();
    // This scene gets no pause menu; a request to pause it becomes a stall.
    if (s && s->id == kScenePG12) {
        zGameStall();
        return;
    }
    zEntEvent("techbutton6_click", kEventPlay);
    zEntEvent("SAVING GAME ICON UI", kEventInvisible);
    zEntEvent("MNU4 AUTO SAVE FAILED", kEventInvisible);
    zEntEvent("MNU4 SAVE COMPLETED", kEventInvisible);
    // Ends the rumble now, so that it does not run on into the pause.
    xPadDestroyRumbleChain(globals.activePadIndex);
    zGameModeSwitch(eGameMode_Pause);
    zGameStateSwitch(0);
    if (!sPauseMenuMissingReported && !zSceneFindObject(xStrHash(kPauseManagerName))) {
        sPauseMenuMissingReported = 1;
        OSReport("zGamePause: the disc has no pause menu (no \"%s\" object); Start resumes the game\n",
                 kPauseManagerName);
    }
}

void zGameStall() {
    if (zGameIsPaused()) return;
    zGameModeSwitch(eGameMode_Stall);
    xSndPauseAll(1, 1);
    xPadDestroyRumbleChain(globals.activePadIndex);
    // Sent after xSndPauseAll, so the click is not among the sounds which that call finds playing.
    zEntEvent("techbutton6_click", kEventPlay);
}

void zGameLoopFrame() {
    // Scripted input can wait for a scene's first frame of play.
    if (sScenePlayMarkDue) {
        sScenePlayMarkDue = false;
        if (const zScene* cur = zSceneGetCurrent()) HostInputMark(sceneMarkName(cur->id));
    }
    sTimeCurrent = iTimeGet();
    const float step = zGameFrameStep(iTimeDiffSec(sTimeLast, sTimeCurrent));
    sTimeElapsed = step;
    // The next step is measured from the start of this frame, so it includes all the work done
    // below.
    sTimeLast = sTimeCurrent;

    xPadUpdate(globals.activePadIndex, step);
    if (_tagxPad* pad = globals.activePad) {
        const uint32_t cheats = zGameExtras_CheatFlags();
        // The stick changes here work on raw values and so must come before xPadNormalizeAnalog.
        if (cheats & kCheatInvertCameraX) invertCameraStick(pad->cstickX, globals.AnalogMax);
        if (cheats & kCheatInvertCameraY) invertCameraStick(pad->cstickY, globals.AnalogMax);
        // The direction buttons replace the stick with full deflection. Left wins over right and
        // up over down when both are held.
        if (!globals.CheatPlayerSwitch) {
            if (pad->on & kPadLeft)
                pad->stickX = rawStick(-globals.AnalogMax);
            else if (pad->on & kPadRight)
                pad->stickX = rawStick(globals.AnalogMax);
            if (pad->on & kPadUp)
                pad->stickY = rawStick(-globals.AnalogMax);
            else if (pad->on & kPadDown)
                pad->stickY = rawStick(globals.AnalogMax);
        }
        xPadNormalizeAnalog(*pad, globals.AnalogMin, globals.AnalogMax);
    }
    if (iTRCDisk::CheckDVDAndResetState()) zMusicNotify(7);

    globals.frameTime = step;
    zGameCheats(step);
    zGameExtras_SceneUpdate(step);
    iFileAsyncService();

    // Read once, before the scene update: a pause that begins during that update stops the player
    // and the camera only from the next frame.
    const bool paused = zGameIsPaused() != 0;
    zScene* s = zSceneGetCurrent();
    zSceneUpdate(step);
    xEnt* player = zEntPlayer_Entity();
    if (!paused && player->update) player->update(player, s, step);

    xSndSetListenerData(SND_LISTENER_CAMERA, &globals.camera.mat);
    if (const xMat4x3* mat = playerMatrix()) {
        // Works on a copy, so raising the ear 0.6 above the player's position does not move the
        // player.
        xMat4x3 ear = *mat;
        ear.pos.y += 0.6f;
        xSndSetListenerData(SND_LISTENER_PLAYER, &ear);
    }
    xSndUpdate();

    zSceneUpdateSFXWidgets();
    zhud::update(step);
    // Comes after the player's update, so the camera works from this frame's position.
    if (!paused) zCameraUpdate(&globals.camera, step);

    xCameraFXBegin(&globals.camera);
    xCameraFXUpdate(&globals.camera, step);
    zScene_UpdateFlyToInterface(step);
    xCameraBegin(&globals.camera, 1);
    zVolume_OccludePrecalc(&globals.camera.mat.pos);
    zSceneRender();
    xDebugUpdate();
    xCameraEnd(&globals.camera, step, 1);
    iEnvEndRenderFX(s && s->env ? s->env->geom : nullptr);
    iCameraSetMinRetraceCount(globals.minRetraceCount);
    xCameraShowRaster(&globals.camera);
    xCameraFXEnd(&globals.camera);

    zMusicUpdate(step);
    zGameTraceFrame();
    // Runs after drawing, so a change of mode or state made here is what zGameLoopContinue sees
    // before another frame starts.
    zGameUpdateMode();
    ++gFrameCount;

    // The first frames of a scene leave the controller check and autosave alone.
    if (++sPassFrames > 10) {
        const bool playing = oob_state::IsPlayerInControl() || (globals.controlOffMask & kPadCheckOwners);
        // The flag limits this to one report; nothing more is sent until it is cleared.
        if (gTrcPad[0].state != TRC_PadInserted && !zBusStop_RideInProgress() && playing && !globals.padRemovedFlag) {
            globals.padRemovedFlag = 1;
            xTRCPad(globals.activePadIndex, TRC_PadMissing);
        }
        zSaveLoadAutoSaveUpdate();
    }
}

void zGameLoop() {
    zGameStateSwitch(eGameState_Play);
    // Pretends that the last frame was 1/50 s ago. Otherwise the first step would measure from an
    // old time stamp and take in the loading.
    sTimeLast = iTimeGet() - ticksOf(1.0f / 50.0f);
    if (globals.activeCutsceneMgr) zCutsceneMgrFinishLoad(globals.activeCutsceneMgr);
    while (zGameLoopContinue()) zGameLoopFrame();
}

void zGameExit() {
    zGameExtras_SceneExit();
    xPadDestroyRumbleChain(globals.activePadIndex);
    zhud::destroy();
    zMusicKill();
    // Stops every category except music, which zMusicKill has dealt with. The sound update that
    // follows runs while the scene is still loaded; zSceneExit comes last.
    xSndStopAll(~(1u << SND_CAT_MUSIC));
    xSndUpdate();
    xCameraExit(&globals.camera);
    zSceneExit(0);
}
