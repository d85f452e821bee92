// The game pass over scenes built with our tools: the player set-up, a
// portal switch within one frame, a portal to a scene the disc lacks, game
// over and the soak test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
#include "engine/pad/xPad.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/portal/zPortal.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMain.h"
#include "game/shell/zMenu.h"
#include "sdk/dvd/dvd.h"
#include "sdk/os/os.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t code(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// The scenes' objects; a portal's last four fields are its target's characters.
const char* const kScenes[][2] = {
    {"DM01",
     "entity A_PLAYER PLYR 3 1\n"
     "object A_PORTAL PORT 16 1 id:B_CAMERA id:B_MARKER f32:90 u8:68 u8:77 u8:48 u8:50\n"
     "object A_NOWHERE PORT 16 1 u32:0 u32:0 f32:0 u8:90 u8:90 u8:57 u8:57\n"
     "object A_DISPATCH DPAT 30 1\n"},
    {"DM02",
     "entity B_PLAYER PLYR 3 1\n"
     "object B_CAMERA CAM 7 1 f32:0 f32:0 f32:0 f32:0 f32:0 f32:1 f32:0 f32:1 f32:0 f32:1 f32:0 f32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 f32:75 f32:0\n"
     // Stored digits first: the switch turns it round to DM01.
     "object B_BACK PORT 16 1 u32:0 u32:0 f32:0 u8:49 u8:48 u8:77 u8:68\n"},
    {"DM03", "object C_DISPATCH DPAT 30 1\n"},
    {"DM04", "object D_PLAYER PLYR 3 1 size=16\n"},
};

void run(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

std::string sReports;
void keepReport(const char* text) { sReports += text; }

class GamePass : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        disc = fs::path(TEST_BUILD_DIR) / "test_discs" / ("gamepass." + std::to_string(getpid()));
        fs::remove_all(disc);
        const std::string tools = TEST_TOOLS_DIR;
        for (const auto& scene : kScenes) {
            const fs::path work = disc / "work" / scene[0];
            fs::create_directories(work);
            std::ofstream(work / "scene.txt") << scene[1];
            run(tools + "/objwrite " + (work / "scene.txt").string() + " " + work.string());
            run(tools + "/pkgbuild " + (work / "objects.manifest").string() + " " +
                (disc / (std::string(scene[0]) + ".QAV")).string());
        }
    }
    static void TearDownTestSuite() { fs::remove_all(disc); }

    void SetUp() override {
        DVDSetRootDir(disc.string().c_str());
        depth = xMemGetBase();
        gSoak = 0;
        zGameModeSwitch(eGameMode_Game);
        // A new game: nothing kept from the scenes of the tests before.
        xSerialWipeMainBuffer();
    }
    void TearDown() override {
        if (zSceneGetCurrent()) zGameExit();
        EXPECT_EQ(xMemGetBase(), depth) << "the scene's memory marks were not all popped";
    }

    // A pass begun as the outer loop begins it: game mode, first-time state
    // (so the player set-up gives a new inventory), then play.
    void enter(const char* scene) {
        globals.health = 0;
        globals.maxHealth = 0;
        zGameStateSwitch(eGameState_FirstTime);
        zGameInit(code(*reinterpret_cast<const char(*)[5]>(scene)));
        zGameSetup();
        zGameStateSwitch(eGameState_Play);
    }
    static uint32_t current() { return zSceneGetCurrent() ? zSceneGetCurrent()->id : 0; }

    static fs::path disc;
    int32_t depth = 0;
};
fs::path GamePass::disc;

TEST_F(GamePass, ThePlayerIsSetUpFromThePlayerAsset) {
    enter("DM01");
    EXPECT_EQ(globals.health, 3u);
    EXPECT_EQ(current(), code("DM01"));
}

TEST_F(GamePass, WithoutAUsablePlayerAssetThePlayerSetUpIsSkipped) {
    for (const char* scene : {"DM03", "DM04"}) {
        enter(scene);
        EXPECT_EQ(globals.health, 0u) << scene;
        EXPECT_EQ(current(), code(*reinterpret_cast<const char(*)[5]>(scene)));
        zGameExit();
    }
}

TEST_F(GamePass, APortalSwitchesScenesAndReturnsToPlayInTheSameFrame) {
    enter("DM01");
    zEntEvent("A_PORTAL", 16);
    ASSERT_NE(zSceneGetCurrent()->pendingPortal, nullptr);
    const int32_t frames = gFrameCount;
    zGameLoopFrame();
    EXPECT_EQ(gFrameCount, frames + 1);
    EXPECT_EQ(current(), code("DM02"));
    EXPECT_EQ(zGameStateGet(), eGameState_Play);
    EXPECT_EQ(zSceneGetCurrent()->pendingPortal, nullptr);
    // The new scene's set-up ran: its player, and the portal's arrival.
    EXPECT_EQ(globals.health, 3u);
    EXPECT_EQ(sPortalling, 0);
    EXPECT_EQ(sPlayerMarkerStartCamID, 0u);
    EXPECT_FLOAT_EQ(sPlayerStartAngle, 90.0f);

    // Back through a portal whose id is stored digits first.
    zEntEvent("B_BACK", 16);
    zGameLoopFrame();
    EXPECT_EQ(current(), code("DM01"));
    EXPECT_EQ(zGameStateGet(), eGameState_Play);
}

TEST_F(GamePass, APortalToASceneTheDiscLacksLeavesTheGameWhereItIs) {
    enter("DM01");
    zEntEvent("A_NOWHERE", 16);
    zGameLoopFrame();
    EXPECT_EQ(current(), code("DM01"));
    EXPECT_EQ(zGameStateGet(), eGameState_Play);
    EXPECT_EQ(zSceneGetCurrent()->pendingPortal, nullptr);
    zGameLoopFrame();
    EXPECT_EQ(current(), code("DM01"));
}

TEST_F(GamePass, APortalTakesNoPlayerWithoutHealth) {
    enter("DM01");
    globals.health = 0;
    zEntEvent("A_PORTAL", 16);
    EXPECT_EQ(zSceneGetCurrent()->pendingPortal, nullptr);
}

TEST_F(GamePass, GameOverCountsFiveSecondsThenExits) {
    enter("DM01");
    zGameStateSwitchEvent(161);
    ASSERT_EQ(zGameStateGet(), eGameState_GameOver);
    sTimeElapsed = 1.0f / 60.0f;
    int calls = 0;
    while (zGameStateGet() == eGameState_GameOver && calls < 1000) {
        zGameUpdateMode();
        ++calls;
    }
    // The first call starts the 5 s count, the next 300 frames of 1/60 s run it out.
    EXPECT_NEAR(calls, 301, 1);
    EXPECT_EQ(zGameStateGet(), eGameState_Exit);
    EXPECT_FALSE(zGameLoopContinue());
    zGameUpdateMode();
    EXPECT_FLOAT_EQ(sGameOverTimer, 0.0f);
}

TEST_F(GamePass, TheSoakTestSwitchesAfterAFrameCount) {
    enter("DM01");
    gSoak = 1;
    soaktime = 4.0f;
    int frames = 0;
    float before = soaktime;
    // The switch is taken in the frame it is asked for: the count restarts then.
    while (soaktime <= before && frames < 200) {
        before = soaktime;
        zGameUpdateMode();
        ++frames;
    }
    // 0.04 a frame, whatever the frame took: the 101st frame takes it below 0.
    EXPECT_NEAR(frames, 101, 1);
    EXPECT_GE(soaktime, 0.2f);
    EXPECT_LT(soaktime, 4.2f);
    // None of the soak scenes is on this disc: the game stays in its scene.
    EXPECT_EQ(current(), code("DM01"));
    EXPECT_EQ(zGameStateGet(), eGameState_Play);
    gSoak = 0;
}

// The first pass with "ShowMenuOnBoot" = 0 goes straight to the start
// scene; one that is no scene id, or names no package on the disc, is
// reported and the pass ends with no scene, the next one showing the menu.
TEST_F(GamePass, AStartSceneTheGameCannotEnterLeavesThePassInTheMenu) {
    struct Case {
        const char* startScene;
        const char* report;
    };
    const Case cases[] = {
        {"", "zMainLoop: the settings name no game scene (\"BOOT\" needs four characters); staying in the menu\n"},
        {"D 01", "zMainLoop: the settings name no game scene (\"BOOT\" needs four characters); staying in the menu\n"},
        {"ZZ99", "zMainLoop: scene ZZ99 is not on the disc; staying in the menu\n"},
    };
    const int firstBoot = zMenuIsFirstBoot();
    zMenuFirstBootSet(0);  // no progress text
    for (const Case& c : cases) {
        std::snprintf(globals.startScene, sizeof globals.startScene, "%s", c.startScene);
        gameSceneID = zMainStartSceneID();
        sShowMenuOnBoot = 0;
        sReports.clear();
        OSHostSetReportHook(keepReport);
        zMainLoopPass();
        OSHostSetReportHook(nullptr);
        EXPECT_EQ(sReports, c.report) << c.startScene;
        EXPECT_EQ(zSceneGetCurrent(), nullptr) << c.startScene;
        EXPECT_EQ(sShowMenuOnBoot, 1) << c.startScene;
        EXPECT_EQ(zGameModeGet(), eGameMode_Game);
        EXPECT_EQ(zGameStateGet(), eGameState_FirstTime);
    }
    zMenuFirstBootSet(firstBoot);
    globals.startScene[0] = 0;
    gameSceneID = 0;
}

// Start pauses and Start again resumes, whatever the disc holds; a disc
// without the pause menu is reported at the first pause only.
TEST_F(GamePass, StartPausesAndStartAgainResumes) {
    enter("DM01");
    _tagxPad pad{};
    _tagxPad* const keptPad = globals.activePad;
    globals.activePad = &pad;
    sPauseMenuMissingReported = 0;
    const std::string missing =
        "zGamePause: the disc has no pause menu (no \"PAUSE MGR UIF\" object); Start resumes the game\n";
    for (const char* report : {missing.c_str(), ""}) {
        sReports.clear();
        OSHostSetReportHook(keepReport);
        pad.pressed = 0x1;
        zGameUpdateMode();
        OSHostSetReportHook(nullptr);
        EXPECT_EQ(sReports, report);
        EXPECT_EQ(zGameModeGet(), eGameMode_Pause);
        EXPECT_EQ(zGameStateGet(), 0);
        pad.pressed = 0;
        for (int i = 0; i < 3; ++i) zGameUpdateMode();
        EXPECT_EQ(zGameModeGet(), eGameMode_Pause);
        pad.pressed = 0x1;
        zGameUpdateMode();
        EXPECT_EQ(zGameModeGet(), eGameMode_Game);
        EXPECT_EQ(zGameStateGet(), eGameState_Play);
        // The Start that resumed is used up: it does not pause again.
        EXPECT_EQ(pad.pressed, 0u);
        zGameUpdateMode();
        EXPECT_EQ(zGameModeGet(), eGameMode_Game);
    }
    globals.activePad = keptPad;
}

TEST_F(GamePass, TheNextSoakSceneIsNeverTheCurrentOne) {
    enter("DM01");
    zSceneGetCurrent()->id = code("QH01");
    for (int i = 0; i < 500; ++i) EXPECT_NE(PickNextSoak(), code("QH01"));
    zSceneGetCurrent()->id = code("DM01");
}

}  // namespace
