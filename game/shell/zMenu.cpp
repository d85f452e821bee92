/*
 * Runs the front end as a frame loop of its own, which lasts until the game mode becomes play and
 * then returns the packed name of the scene to start. On a first boot it shows a black frame and
 * plays the opening movies before the title. Each pass derives a time step, runs the attract
 * countdown, updates and draws the menu scene, then lets a load or save menu run to its end. The
 * clock and countdown are shared so that zMenuFMVPlay can restart them after a movie. zMenuInit
 * must come first, since it creates the scene and camera that setup and the loop use.
 */
#include "game/shell/zMenu.h"

#include "engine/camera/xCamera.h"
#include "engine/cull/xUpdateCull.h"
#include "engine/debug/xDebug.h"
#include "engine/draw/xDraw.h"
#include "engine/math/xMath.h"
#include "engine/pad/xPad.h"
#include "engine/sky/xSkyDome.h"
#include "engine/sound/xSnd.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/trc/xTRC.h"
#include "engine/util/xString.h"
#include "game/shell/zFMV.h"
#include "sdk/rw/rw_immediate.h"
#include "sdk/rw/rw_renderstate.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/portal/zPortal.h"
#include "game/scene/zScene.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zGame.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMusic.h"
#include "game/shell/zSaveLoad.h"
#include "game/worldobj/zEnv.h"
#include "platform/system/iTime.h"
#include "platform/trc/iTRCDisk.h"

uint8_t menu_fmv_played = 0;

namespace {

constexpr float kAttractTime = 48.264f;
constexpr uint32_t kEventScenePrepare = 87;
constexpr uint32_t kEventRoomPrepare = 89;
constexpr uint32_t kEventControlOff = 8;

int sInMenu = 0;
int sFirstBoot = 1;
float time_last = 0.0f;
float time_current = 0.0f;
float time_elapsed = 0.0f;
float sAttractMode_timer = kAttractTime;
float holdTmr = 0.0f;
constexpr uint32_t kPadA = 0x10000;
constexpr uint32_t kEventInvisible = 4;
constexpr iColor_tag kClear = {0, 0, 0, 0};
constexpr iColor_tag kBlack = {0, 0, 0, 255};

// The fade is set at once to the colour and held.
void fadeTo(iColor_tag to, float seconds) {
    // The target's alpha picks the start: a fade to opaque black begins clear, and a fade to clear
    // begins black.
    const iColor_tag from = to.a ? kClear : kBlack;
    xScrFxFade(&from, &to, seconds, nullptr, 1);
}

// An interface object of that name that is there and shown.
bool visible(const char* name) {
    xBase* b = zSceneFindObject(xStrHash(name));
    if (!b) return false;
    // Entities carry their own visibility, while a plain object only has its enabled flag to go
    // by. A name not in the scene counts as not shown.
    if (b->flags & XBASE_ENTITY) return xEntIsVisible(reinterpret_cast<xEnt*>(b)) != 0;
    return xBaseIsEnabled(b) != 0;
}

// The whole screen black: both blend factors zero, no depth.
void renderBlack() {
    auto st = [](int32_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); };
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    // The result is source times zero plus screen times zero, so each covered pixel turns black
    // whatever was drawn there before.
    RwRenderStateSet(rwRENDERSTATESRCBLEND, st(rwBLENDZERO));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, st(rwBLENDZERO));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, st(0));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, st(0));
    RwIm2DVertex v[4] = {};
    // Corners in strip order: top left, bottom left, top right, bottom right, which makes two
    // triangles covering 640 by 528.
    const float xs[4] = {0.0f, 0.0f, 640.0f, 640.0f}, ys[4] = {0.0f, 528.0f, 0.0f, 528.0f};
    for (int i = 0; i < 4; ++i) {
        RwIm2DVertexSetScreenX(&v[i], xs[i]);
        RwIm2DVertexSetScreenY(&v[i], ys[i]);
        RwIm2DVertexSetScreenZ(&v[i], RwIm2DGetNearScreenZ());
        RwIm2DVertexSetRecipCameraZ(&v[i], 1.0f);
        RwIm2DVertexSetIntRGBA(&v[i], 0, 0, 0, 255);
    }
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
    // These go back to fixed values, not to those found on entry, so code that draws after this
    // and needs other states must set them itself.
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, st(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, st(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, st(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, st(rwBLENDINVSRCALPHA));
}

float now() { return iTimeDiffSec(iTimeGet()); }

// Packs four characters with the first in the top byte, so "QH00" becomes 0x51483030. The casts to
// uint8_t keep a character above 127 from spreading its sign into the other bytes.
uint32_t packed(const char* c) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

// The load and save menus run to their ends here.
uint32_t zMenuUpdateMode() {
    switch (zGameModeGet()) {
    case eGameMode_Load: {
        const float start = time_last;
        const float before = now();
        uint32_t result = zSaveLoad_LoadLoop();
        // A load that answers "0000" means a new game, which callers expect as 0, and the menu
        // scene is replaced by QH00 as it can't be the scene to play.
        if (result == packed("0000")) result = 0;
        if (result == packed("MNU3")) result = packed("QH00");
        // Moves the clock on by the time spent in the load menu: if the frame began at 100.0 and
        // the menu took 30 seconds, time_last becomes 130.0 and the next step stays small.
        time_last = start + (now() - before);
        return result;
    }
    case eGameMode_Save:
        // Only a save that worked lets the game save itself from now on.
        if (zSaveLoad_SaveLoop() == 1) globals.autoSaveEnabled = 1;
        return packed("QH00");
    default:
        return 0;
    }
}

}  // namespace

int zMenuRunning() { return sInMenu; }

int zMenuIsPaused() { return 0; }

int zMenuLoopContinue() { return zGameModeGet() != eGameMode_Game; }

int zMenuIsFirstBoot() { return sFirstBoot; }

void zMenuFirstBootSet(int first) { sFirstBoot = first; }

void zMenuInit(uint32_t sceneID) {
    sInMenu = 1;
    // Seeds the generator from the low 16 bits of the clock and drops the first draw. The music
    // code's random picks use the same generator.
    xsrand(uint32_t(iTimeGet()) & 0xFFFF);
    xrand();
    zSceneInit(sceneID, 0);
    xCameraInit(&globals.camera, 640, 528);
    zCameraReset(&globals.camera);
    // Takes the current scene, so zSceneInit has to have run by now.
    xCameraSetScene(&globals.camera, zSceneGetCurrent());
    zMusicInit();
}

void zMenuSetup() {
    globals.maxHealth = 3;
    zSceneSetup();
    sAttractMode_timer = kAttractTime;
    zGameSetupPlayer();
    if (zScene* s = zSceneGetCurrent()) zEnvStartingCamera(s->envObject);
    zCameraUpdate(&globals.camera, -1.0f);
    xSkyDome_Setup();
    zEntEventAll(nullptr, 0, kEventScenePrepare, nullptr);
    zEntEventAll(nullptr, 0, kEventRoomPrepare, nullptr);
    if (globals.updateCullMgr) xUpdateCull_Update(globals.updateCullMgr, 100);
    // The loop goes on updating the player each frame, so control is switched off to keep menu
    // presses from steering it.
    zEntEvent(&zEntPlayer_Entity()->base, kEventControlOff);
}

void zMenuExit() {
    zMusicKill();
    // The mask has all category bits set except music, whose tracks zMusicKill has just stopped.
    xSndStopAll(~(1u << SND_CAT_MUSIC));
    xCameraExit(&globals.camera);
    zSceneExit(0);
    sInMenu = 0;
}

uint32_t zMenuLoop() {
    zGameModeSwitch(sFirstBoot ? eGameMode_Intro : eGameMode_Title);
    zGameStateSwitch(0);
    zMusicNotify(0);
    time_last = now() - 0.02f;
    zGameExtras_NewGameReset();
    fadeTo(kClear, 0.0f);

    uint32_t result = 0;
    int32_t frames = 0;
    // Set again because the reset and the fade above took time; the first step comes out at about
    // 0.02 seconds.
    time_last = now() - 0.02f;
    while (zMenuLoopContinue()) {
        bool drawBlack = false;
        if (zGameModeGet() == eGameMode_Intro) {
            // The intro takes two passes: state 0 puts a black frame on screen, and state 3 plays
            // the movies in the next pass, so the menu scene is not seen before them.
            if (zGameStateGet() == 0) {
                drawBlack = true;
                zGameStateSwitch(3);
                fadeTo(kBlack, 0.0f);
            } else if (zGameStateGet() == 3) {
                drawBlack = true;
                zMenuFMVPlay(zFMVFileGetName(5), kPadA, 2.0f, true, false);
                zMenuFMVPlay(zFMVFileGetName(7), kPadA, 2.0f, true, false);
                zMenuFMVPlay(zFMVFileGetName(6), kPadA, 2.0f, true, false);
                holdTmr = 10.0f;
                zGameModeSwitch(eGameMode_Title);
                // State 1 sends this same pass into the title branch below, where a first boot
                // only clears sFirstBoot and does not play the attract movie on top of the opening
                // ones.
                zGameStateSwitch(1);
                iColor_tag black = kBlack, clear = kClear;
                xScrFxFade(&black, &clear, 0.1f, nullptr, 1);
                time_last = now() - 0.02f;
            }
        }

        time_current = now();
        time_elapsed = time_current - time_last;
        // A movie played by a dispatcher during the last frame would otherwise count as one very
        // long step. The flag is cleared right after, so it affects a single frame.
        if (menu_fmv_played && time_elapsed > 0.02f) {
            time_last = time_current - 0.02f;
            time_elapsed = 0.02f;
        }
        menu_fmv_played = 0;
        // A clock that seems to run backwards gets a normal step in place of a negative one, which
        // would run timers the wrong way.
        if (time_elapsed < 0.0f) time_elapsed = 0.02f;
        const float dt = time_elapsed;

        if (zGameModeGet() == eGameMode_Title) {
            sAttractMode_timer -= dt;
            if (sAttractMode_timer < 0.0f) {
                // The movie may interrupt only the press-start and new-game screens; anywhere else
                // the countdown starts over.
                if (visible("MNU3 PRESS START 02 UIF") || visible("MNU3 START NEWGAME UIF"))
                    zGameStateSwitch(1);
                else
                    sAttractMode_timer = kAttractTime;
            }
            if (zGameStateGet() == 1) {
                if (sFirstBoot)
                    sFirstBoot = 0;
                else
                    zMenuFMVPlay(zFMVFileGetName(8), 0xFFFFFFFF, 0.1f, true, false);
                zGameStateSwitch(0);
                sAttractMode_timer = kAttractTime;
            } else {
                // Queued music and volume changes advance only here, in title passes that don't
                // start a movie.
                zMusicUpdate(dt);
                zEntEvent("mnu3 black card", kEventInvisible);
            }
            // The pads are read further down, so this sees the presses of the previous pass.
            if (globals.activePad && globals.activePad->pressed) sAttractMode_timer = kAttractTime;
        }
        time_last = time_current;

        xPadUpdate(globals.activePadIndex, dt);
        // Until a pad has been chosen, ports 1 to 3 are read as well as the active one, so that a
        // press on them is noticed.
        if (!globals.activePadChosen)
            for (int32_t port = 1; port < 4; ++port) xPadUpdate(port, dt);

        xDrawBegin();
        zSceneUpdate(dt);
        xEnt* player = zEntPlayer_Entity();
        if (player->update) player->update(player, zSceneGetCurrent(), dt);
        xSndUpdate();
        iTRCDisk::CheckDVDAndResetState();
        zCameraUpdate(&globals.camera, dt);
        xCameraBegin(&globals.camera, 1);
        zSceneRender();
        xDebugUpdate();
        // Drawn after the scene and before the camera ends, so the black covers everything
        // rendered in this frame.
        if (drawBlack) renderBlack();
        xDrawEnd();
        xCameraEnd(&globals.camera, dt, 1);
        xCameraShowRaster(&globals.camera);

        // Overwritten each pass, so only the value from the pass in which the mode becomes play is
        // returned.
        result = zMenuUpdateMode();

        // A portal of the menu scene starts the game in its scene.
        zScene* s = zSceneGetCurrent();
        if (s && s->pendingPortal && s->pendingPortal->passet) {
            const char* c = s->pendingPortal->passet->sceneID;
            const char turned[4] = {c[3], c[2], c[1], c[0]};
            // An id that begins with a digit is stored back to front: "00HQ" is turned and packed
            // as QH00. One that begins with a letter is packed as it stands.
            result = (c[0] >= '0' && c[0] <= '9') ? packed(turned) : packed(c);
            zGameModeSwitch(eGameMode_Game);
            zGameStateSwitch(eGameState_FirstTime);
        }
        ++gFrameCount;
        // The first ten frames are let pass before a missing pad is reported, and the flag stops
        // the report from being repeated each frame.
        if (++frames > 10 && gTrcPad[0].state != TRC_PadInserted && !globals.padRemovedFlag) {
            globals.padRemovedFlag = 1;
            xTRCPad(globals.activePadIndex, TRC_PadMissing);
        }
    }
    zGameExtras_NewGameReset();
    return result;
}

void zMenuFMVPlay(const char* name, uint32_t skipButtons, float minSeconds, bool flag1, bool flag2) {
    if (name) zFMVPlay(name, skipButtons, minSeconds, flag1, flag2);
    // Both are set because the loop copies time_current into time_last later in the pass; setting
    // time_last alone would be undone and the movie's length would enter the next step.
    time_last = time_current = now();
    sAttractMode_timer = kAttractTime;
}

