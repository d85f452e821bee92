// The end of every game frame: what the game state asks for (pause, scene
// switch, lost chance, game over) and the soak test.
#include <cstring>
#include <iterator>

#include "engine/asset/xMarker.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/trc/xTRC.h"
#include "engine/util/xUtil.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/portal/zPortal.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zSaveLoad.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "platform/system/iTime.h"
#include "sdk/os/os.h"

// Acts on the current game mode and state once per call. In pause mode it only looks for Start; in
// game mode it lets the soak test ask for a random scene and then handles the state. A scene
// switch reads the pending portal, either moves the player or tears down and rebuilds the scene,
// stores a checkpoint and returns to play. Marker, camera and angle pass through the globals here,
// so they are filled before the old scene goes.
uint32_t sPlayerMarkerStartID = 0;
uint32_t sPlayerMarkerStartCamID = 0;
float sPlayerStartAngle = 0.0f;
int32_t sPortalling = 0;
// Seconds left of the game over wait. 0 means the wait has not begun, which is how the first frame
// is told from the later ones.
float sGameOverTimer = 0.0f;
int32_t gWaitingToAutoSave = 0;
// 3 means that no change of player is waiting.
int32_t gPendingPlayer = 3;
int32_t gSoak = 0;
float soaktime = 4.0f;

namespace {

constexpr uint8_t kBaseTypeCamera = 7;
constexpr uint32_t kPadStart = 0x1;
constexpr int kSetGameStatePlay = 159;
constexpr uint32_t kEventVisible = 3;
constexpr uint32_t kEventInvisible = 4;

// A scene listed more than once comes up more often.
const char soaklevels[][5] = {
    "QH02", "QH01", "QH03", "QH04", "VH01", "VH02", "VH03", "VH04", "VH01", "QD01", "QD02", "QD03", "QD04", "ZC01",
    "ZC02", "ZC03", "B101", "QH01", "QH05", "QH06", "QH09", "WV01", "WV02", "WV03", "WV04", "WV05", "QH09", "YD01",
    "YD02", "YD03", "QH09", "YR01", "YR02", "YR03", "YR04", "B201", "QH01", "DY01", "DY02", "DY03", "DY04", "DY06",
    "VG01", "VG02", "VG04", "VG05", "WY01", "WY02", "WY03", "WY04", "QH07", "QH08", "B302", "B303", "QH10", "PG12",
};

// These two are static because the scene keeps a pointer to them after soakStep has returned.
xPortalAsset dummyPortalAsset;
_zPortal dummyPortal;

// Puts the first character in the top byte: "QH01" gives 0x51483031. It reads exactly four bytes
// and needs no terminator; the uint8_t casts keep a negative char from spilling into the higher
// bytes.
uint32_t packed(const char* c) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

// Prefers the frame's matrix and falls back to the model's first one. The result can be null, so
// callers test it.
xMat4x3* playerMatrix() {
    xEnt* p = zEntPlayer_Entity();
    if (p->frame) return &p->frame->mat;
    return p->model && p->model->mat ? &p->model->mat[0] : nullptr;
}

void soakStep() {
    if (!gSoak || zGameStateGet() != eGameState_Play || globals.activeCutsceneMgr) return;
    soaktime -= 0.04f;  // a frame's worth, whatever the frame took
    // At 0.04 a frame the initial 4.0 lasts about 100 frames of play.
    if (soaktime >= 0.0f) return;
    gGameState = eGameState_SceneSwitch;  // no entry event
    std::memset(&dummyPortalAsset, 0, sizeof dummyPortalAsset);
    const uint32_t next = PickNextSoak();
    // Unpacks the top byte first, the reverse of packed.
    for (int i = 0; i < 4; ++i) dummyPortalAsset.sceneID[i] = char(next >> (24 - 8 * i));
    dummyPortal.passet = &dummyPortalAsset;
    if (zScene* s = zSceneGetCurrent()) s->pendingPortal = &dummyPortal;
    // Gives 0.2 to 4.2, or about 5 to 105 frames until the next jump.
    soaktime = 4.0f * xurand() + 0.2f;
}

void backToPlay() {
    // Pretends the last frame began a fiftieth of a second ago. Otherwise the time spent loading
    // or saving would count as one huge frame step.
    sTimeLast = iTimeGet() - iTime(double(OS_TIMER_CLOCK) / 50.0);
    zGameStateSwitch(eGameState_Play);
}

void sceneSwitch() {
    zScene* s = zSceneGetCurrent();
    if (!s || !s->pendingPortal || !s->pendingPortal->passet) {
        backToPlay();
        return;
    }
    const xPortalAsset* a = s->pendingPortal->passet;
    const uint32_t target = packed(a->sceneID);
    const char turned[4] = {a->sceneID[3], a->sceneID[2], a->sceneID[1], a->sceneID[0]};
    if (packed(turned) == s->id) {
        // Only the player moves.
        xVec3 pos;
        // Without a matrix or a matching marker the player stays in place.
        if (xMat4x3* mat = playerMatrix(); mat && xMarkerFindPosition(sPlayerMarkerStartID, &pos)) mat->pos = pos;
        sPlayerMarkerStartID = 0;
        s->pendingPortal = nullptr;
    } else if (!zSceneIsOnDisc(target)) {
        // Leaving would leave nothing to go to: stay in this scene.
        OSReport("zGameUpdateMode: the portal's scene %s is not on the disc; staying in %s\n",
                 xUtil_idtag2string(target, 0), xUtil_idtag2string(s->id, 1));
        s->pendingPortal = nullptr;
        backToPlay();
        return;
    } else {
        // The portal's data may belong to the scene that zGameExit tears down, so all that is
        // needed from it is copied first.
        sPlayerMarkerStartID = a->assetMarkerID;
        sPlayerMarkerStartCamID = a->assetCameraID;
        sPlayerStartAngle = a->ang;
        sPortalling = 1;
        if (globals.activeCutsceneMgr) zCutsceneMgrFinishExit(globals.activeCutsceneMgr);
        zGameExit();
        zGameInit(target);
        zGameSetup();
        // The save waits until the new scene is set up. The icon is hidden whether or not the save
        // worked; a negative result also shows the failure message.
        if (gWaitingToAutoSave) {
            zGame_HackPostPortalAutoSaveDraw();
            zSaveLoadPreAutoSave(true);
            if (zSaveLoad_DoAutoSave() < 0) zEntEvent("MNU4 AUTO SAVE FAILED", kEventVisible);
            zEntEvent("SAVING GAME ICON UI", kEventInvisible);
            zSaveLoadPreAutoSave(false);
            gWaitingToAutoSave = 0;
        }
        // Read afresh, since the scene just set up may have a cutscene of its own.
        if (globals.activeCutsceneMgr) zCutsceneMgrFinishLoad(globals.activeCutsceneMgr);
    }

    // Takes the portal's camera if there is one and otherwise the first camera in the scene. With
    // neither, no checkpoint is stored.
    xBase* camera = nullptr;
    if (!gSoak && sPlayerMarkerStartCamID) camera = zSceneFindObject(sPlayerMarkerStartCamID);
    if (!camera) camera = zSceneGetObject(kBaseTypeCamera, 0);
    if (camera) {
        const xMat4x3* mat = playerMatrix();
        const xVec3 origin = {0.0f, 0.0f, 0.0f};
        zEntPlayer_StoreCheckPoint(mat ? &mat->pos : &origin, zEntPlayer_Yaw(), camera->id);
    }
    sPlayerMarkerStartCamID = 0;
    // Applied only now, after the new scene has been set up, and then marked as used.
    if (gPendingPlayer != 3) {
        gCurrentPlayer = gPendingPlayer;
        gPendingPlayer = 3;
    }
    backToPlay();
}

}  // namespace

// Draws again until the scene differs from the current one. The loop can end only because the list
// holds more than one distinct scene.
uint32_t PickNextSoak() {
    static const int32_t count = int32_t(std::size(soaklevels));
    const zScene* s = zSceneGetCurrent();
    const uint32_t current = s ? s->id : 0;
    uint32_t id;
    do {
        id = packed(*xUtil_select(soaklevels, count));
    } while (id == current);
    return id;
}

void zGameUpdateMode() {
    if (zGameModeGet() == eGameMode_Pause) {
        // The pause menu's objects may close it themselves; Start always does,
        // so a disc without them cannot leave the game paused for good.
        if (globals.activePad && (globals.activePad->pressed & kPadStart)) zGameStateSwitchEvent(kSetGameStatePlay);
        return;
    }
    if (zGameModeGet() != eGameMode_Game) return;
    // Has to come before the switch: it may change the state to a scene switch, which is then
    // carried out in this same call.
    soakStep();
    switch (zGameStateGet()) {
    case eGameState_Play:
        iTimeGameAdvance(sTimeElapsed);
        if (globals.activePad && (globals.activePad->pressed & kPadStart)) {
            switch (zGameOkToPause()) {
            case 0: xTRCReset(); break;
            case 1: zGamePause(); break;
            case 2: zGameStall(); break;
            }
        }
        break;
    case eGameState_SceneSwitch:
        sceneSwitch();
        break;
    case eGameState_LoseChance:
        zSceneReset();
        zGameStateSwitch(eGameState_Play);
        break;
    case eGameState_GameOver:
        if (sGameOverTimer == 0.0f) {
            // The 4.5 passed to the fade is half a second less than this wait, so the exit follows
            // the fade and does not cut it short.
            sGameOverTimer = 5.0f;
            const iColor_tag clear = {0, 0, 0, 0}, black = {0, 0, 0, 255};
            xScrFxFade(&clear, &black, 4.5f, nullptr, 1);
        } else {
            sGameOverTimer -= sTimeElapsed;
            if (sGameOverTimer <= 0.0f) {
                sGameOverTimer = 0.0f;
                zGameStateSwitch(eGameState_Exit);
            }
        }
        break;
    case eGameState_Exit:
        // Lets the next game over start with a full wait and a new fade.
        sGameOverTimer = 0.0f;
        break;
    default:
        break;
    }
}
