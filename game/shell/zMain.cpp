/*
 * Brings the game up and then alternates between the menu and the game for as long as the program
 * runs. Start-up clears the shared globals, starts the services and reads the settings, which
 * supply the first scene and say whether the first pass shows the menu. A boot step then loads the
 * packages that stay in memory and checks the memory card. Each pass takes a scene id from the
 * menu or from the settings and plays it only if the id is well formed and its package is on the
 * disc.
 */
#include "game/shell/zMain.h"
#include "game/shell/zSaveLoad.h"

#include <cstdio>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/behave/xBehaveMgr.h"
#include "engine/debug/xDebug.h"
#include "engine/fx/xFX.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "engine/particles/xPar.h"
#include "engine/save/xSaveGame.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/serial/xserializer.h"
#include "engine/shadow/xShadow.h"
#include "engine/trc/xTRC.h"
#include "engine/util/xString.h"
#include "engine/util/xUtil.h"
#include "game/asset/zAssetTypes.h"
#include "game/camera/zCameraTweak.h"
#include "game/font/xFont.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCMgr.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMenu.h"
#include "game/text/xTextBox.h"
#include "game/text/zVar.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "game/worldobj/zDispatcher.h"
#include "game/worldobj/zEntPickup.h"
#include "platform/camera/iCamera.h"
#include "platform/env/iEnv.h"
#include "platform/system/iSystem.h"
#include "platform/system/iTime.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/os/os.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/vi/vi.h"

// Replaced by the settings file during start-up. Zero skips the menu for one pass only, as
// zMainLoopPass sets it back to 1.
int32_t sShowMenuOnBoot = 1;
uint32_t menuModeID = 0;
uint32_t gameSceneID = 0;
// The share that the next progress frame will show: zMainShowProgressBar draws first and adds 10
// afterwards.
int32_t percentageDone = 0;
int32_t gProfileSetting = 0;

namespace {

constexpr uint32_t kMainPackage = XST_MAIN;
constexpr int32_t kFirstScreenRetraces = 150;
constexpr uint32_t kScreenWidth = 640, kScreenHeight = 528;

// Packs four characters with the first in the highest byte, so "BOOT" becomes 0x424F4F54. The
// casts to uint8_t keep a character above 127 from spreading its sign over the other bytes.
constexpr uint32_t code(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

const char kLegalNotice[] =
    "This is a game of our own, written for this console from our own design. Every model, texture, "
    "sound, tune and line of text in it was made for it and is shared with its code under the terms of "
    "its licence.\n\n"
    "The characters, places and events of the game are invented; any likeness to real persons, places "
    "or events is a coincidence.\n\n"
    "Playing for a long time can tire the eyes and hands: take a break of ten to fifteen minutes every "
    "hour, and stop at once should you feel unwell. Keep the disc clean and handle it by its edges; do "
    "not open the disc cover while the game is reading from it, and do not switch the console off while "
    "the game is being saved.";

// Models whose material effects are taken before any scene, zero-terminated.
const char* const kBubbleModelNames[] = {"bubble_ball.dff", "bubble_bowl.dff", "bubble_missile.dff",
                                         "bubble_helmet.dff", "bubble_shoe.dff"};
// One entry more than there are names: the last is never written and stays zero, which ends the
// loop that walks the table.
uint32_t preinit_bubble_matfx[6];

// Each of the four bytes must be a printable character other than a space. An id of 0, the mark
// for "no scene", therefore fails at its first byte.
bool isSceneID(uint32_t id) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t c = uint8_t(id >> shift);
        if (c <= ' ' || c >= 127) return false;
    }
    return true;
}

}  // namespace

uint32_t zMainStartSceneID() {
    // The length check comes before the cast because code() reads four characters without looking
    // for a terminator. A cleared startScene has length 0 and gives 0.
    if (std::strlen(globals.startScene) != 4) return 0;
    const uint32_t id = code(*reinterpret_cast<const char(*)[5]>(globals.startScene));
    return isSceneID(id) ? id : 0;
}

void zMainMemLvlChkCB() { zSceneMemLvlChkCB(); }

void zMainInitGlobals() { std::memset(static_cast<void*>(&globals), 0, sizeof(globals)); }

void zMainLoadPackage(uint32_t id) {
    xSTPreLoadScene(id, nullptr, kMainPackage);
    xSTQueueSceneAssets(id, kMainPackage);
    // Blocks until the loader reports the whole package done. Callers look assets up straight
    // after the return, so the load can't be left to run in the background.
    while (xSTLoadStep(id) < 1.0f) {
    }
    xSTDisconnect(id, kMainPackage);
}

void zMainLoadFontQAV() {
    xMemPushBase();
    zMainLoadPackage(code("FONT"));
}

void zMainFirstScreen(int32_t show) {
    RwCamera* cam = iCameraCreate(kScreenWidth, kScreenHeight, 0);
    // Draws the same picture twice, showing it after each pass, so that both display buffers hold
    // it while the loop below waits without drawing.
    for (int buffer = 0; buffer < 2; ++buffer) {
        RwRGBA black = {0, 0, 0, 0};
        RwCameraClear(cam, &black, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        RwCameraBeginUpdate(cam);
        if (show) {
            const xfont font = xfont::create(1, NSCREENX(19.0f), NSCREENY(22.0f), 0.0f, iColor_tag{255, 230, 0, 200},
                                             screen_bounds);
            xtextbox tb = xtextbox::create(font, screen_bounds, XTB_XJUSTIFY_CENTER, 0.0f, 0.0f, 0.0f, 0.0f);
            tb.set_text(kLegalNotice);
            // The margins are taken off before the text is measured, since the narrower box
            // decides where the lines wrap and so how tall the text is.
            tb.bounds.contract(0.1f, 0.1f, 0.1f, 0.1f);
            int32_t lines = 0;
            const float height = tb.yextent(tb.bounds.h, lines, true);
            // Centres the block on a screen of height 1: a text 0.6 high starts at 0.5 - 0.3 =
            // 0.2.
            tb.bounds.y = 0.5f - height * 0.5f;
            tb.render(true);
        }
        RwCameraEndUpdate(cam);
        RwCameraShowRaster(cam, nullptr, 0);
    }
    for (int32_t i = 0; i < kFirstScreenRetraces; ++i) {
        // Checked on every retrace, so the disc and the reset button are still attended to while
        // the notice is held.
        iTRCDisk::CheckDVDAndResetState();
        VIWaitForRetrace();
    }
    iCameraDestroy(cam);
}

int32_t zMainProgressFinished(int32_t steps) {
    // Ten per step, held at 100: 3 steps give 3 characters, 14 steps give 10, the full length of
    // the text.
    const int32_t done = steps * 10;
    return (done > 100 ? 100 : done) / 10;
}

void zMainShowProgressBar() {
    if (!zMenuIsFirstBoot()) return;
    // The cap keeps n at 10 or less, the length of "Loading...", so neither the copy nor the
    // offset below runs past the text however many steps call this.
    if (percentageDone > 100) percentageDone = 100;
    const int32_t n = percentageDone / 10;
    const char loading[] = "Loading...";
    char done[sizeof loading] = {};
    std::memcpy(done, loading, size_t(n));
    char text[128];
    // The finished part comes before the colour tag and the rest after it: at 30 percent the split
    // is "Loa" and "ding...".
    std::snprintf(text, sizeof text, "{font=0}{h*2}{w*2}%s{color=FFFFFFFF}%s{~:c}", done, loading + n);
    zMainMemCardRenderText(text, true);
    percentageDone += 10;
}

// Makes and destroys a camera for every frame, so it works before any scene has one. Call it
// outside another camera's begin and end of update.
void zMainMemCardRenderText(const char* text, bool backdrop) {
    RwCamera* cam = iCameraCreate(kScreenWidth, kScreenHeight, 0);
    RwRGBA clear = {0, 0, 0, 0};
    RwCameraClear(cam, &clear, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RwCameraBeginUpdate(cam);
    RenderText(text, backdrop);
    RwCameraEndUpdate(cam);
    RwCameraShowRaster(cam, nullptr, 0);
    iCameraDestroy(cam);
}

void zMainStartUp() {
    std::memset(static_cast<void*>(&globals), 0, sizeof(globals));
    globals.activePadChosen = 1;
    iSystemInit(0);
    // The output manager's set-up is a timing step with no lasting effect.
    xMemRegisterBaseNotifyFunc(zMainMemLvlChkCB);
    // From here on activePadChosen is 0 again. Settings must be read after this clear, or it would
    // wipe them.
    zMainInitGlobals();
    var_init();
    zAssetStartup();
    zMainLoadFontQAV();
    xfont::init();
    zMainFirstScreen(1);
    zMainShowProgressBar();
    xTRCInit();
    // Comes before the profiler line below, which uses the Profile value read here.
    zMainReadINI();
    iFuncProfileParse("game.map", gProfileSetting);
    xUtilStartup();
    xSerialStartup(kSerialGameClients, g_xser_sizeinfo);
    zDispatcher_Startup();
    xScrFxInit();
    xFXStartup();
    zMainShowProgressBar();
    xParMgrInit();
    zParCmdInit();
    iEnvStartup();
    zEntPickup_Startup();
    zCameraTweakGlobal_Init();
    // Set before the pad calls, because xPadRumbleEnable is given this value.
    globals.rumbleOn = 1;
    globals.activePad = xPadEnable(globals.activePadIndex);
    // There is no debug pad to clear: the game reads the active one only.
    xPadRumbleEnable(globals.activePadIndex, int32_t(globals.rumbleOn));
    xSGStartup();
    zSaveLoadInit();
    xDebugTimestampScreen();
    zShrapnel_GameInit();
    zMainShowProgressBar();
    xBehaveMgr_Startup();
    zNPCMgr_Startup();
}

void zMainLoopBoot() {
    zMainShowProgressBar();
    xMemPushBase();
    zMainLoadPackage(code("BOOT"));
    zMainShowProgressBar();
    zMainLoadPackage(code("PLAT"));
    zMainShowProgressBar();

    xShadowSimple_Init();
    // The table comes out of the packages loaded above, so this lookup and zPickupTableInit can't
    // move ahead of them.
    globals.pickupTable = xSTFindAssetByType(code("PICK"), 0, nullptr);
    zPickupTableInit();

    xMemPushBase();
    zMainLoadPackage(code("MNU4"));
    zMainShowProgressBar();
    xMemPushBase();
    zMainLoadPackage(code("MNU5"));
    zMainShowProgressBar();

    xModelInit();
    xModelPoolInit(32, 64);
    xModelPoolInit(40, 8);
    xModelPoolInit(56, 1);

    for (size_t i = 0; i < sizeof kBubbleModelNames / sizeof kBubbleModelNames[0]; ++i)
        preinit_bubble_matfx[i] = xStrHash(kBubbleModelNames[i]);
    // Runs once the boot packages are in memory. A model that isn't found is passed over.
    for (const uint32_t* id = preinit_bubble_matfx; *id; ++id)
        if (void* model = xSTFindAsset(*id, nullptr)) xFXPreAllocMatFX(model);

    menuModeID = code("MNU3");
    gameSceneID = zMainStartSceneID();

    xMemPushBase();
    zMainShowProgressBar();
    zMainMemCardSpaceQuery();
    zMainShowProgressBar();
}

void zMainLoopPass() {
    xSerialWipeMainBuffer();
    zCutSceneNamesTable_clearAll();
    zMainShowProgressBar();

    uint32_t result;
    if (sShowMenuOnBoot) {
        zMenuInit(menuModeID);
        zMainShowProgressBar();
        zMainShowProgressBar();
        zMenuSetup();
        xFX_SceneEnter(zSceneGetWorld());
        result = zMenuLoop();
        zMenuExit();
    } else {
        // The first pass goes straight to the game.
        sShowMenuOnBoot = 1;
        globals.activePadChosen = 1;
        zGameModeSwitch(eGameMode_Game);
        zGameStateSwitch(eGameState_FirstTime);
        result = gameSceneID;
    }

    // Zero asks for a new game: the game variables are reset and the scene comes from the
    // settings. Any other value is the scene to enter, and the variables are left as they are. A
    // first pass without the menu also lands here when the settings name no scene.
    if (result == 0) {
        zVarNewGame();
        iTimeSetGame(0.0f);
        gameSceneID = zMainStartSceneID();
    } else {
        gameSceneID = result;
        iTimeSetGame(0.0f);
    }

    // Only a scene id whose package is on the disc starts a game; else the
    // next pass is the menu's.
    if (!isSceneID(gameSceneID)) {
        OSReport("zMainLoop: the settings name no game scene (\"BOOT\" needs four characters); staying in the menu\n");
        return;
    }
    if (!zSceneIsOnDisc(gameSceneID)) {
        OSReport("zMainLoop: scene %s is not on the disc; staying in the menu\n", xUtil_idtag2string(gameSceneID, 0));
        return;
    }
    // Both checks above return before this point, so a refused scene needs no zGameExit.
    zGameInit(gameSceneID);
    zGameSetup();
    iProfileClear(gameSceneID);
    zGameLoop();
    zGameExit();
}

void zMainLoop() {
    zMainLoopBoot();
    for (;;) zMainLoopPass();
}
