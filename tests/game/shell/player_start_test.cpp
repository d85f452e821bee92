// Where the player starts after a portal: at the marker the portal names,
// whose position is stored big-endian, both into another scene (the player
// set-up) and within the same scene (only the player moves).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/entity/xEntFrame.h"
#include "engine/memory/xMemMgr.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "sdk/dvd/dvd.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSM01 = 0x534D3031, kSM02 = 0x534D3032;  // "SM01", "SM02"

// Each scene: its objects and its markers (name, the rawasset fields).
struct SceneText {
    const char* id;
    const char* objects;
    const char* markers[2][2];
};
const SceneText kScenes[] = {
    {"SM01",
     "entity S_PLAYER PLYR 3 1\n"
     // To SM02's marker; and, stored digits first, to this scene's own.
     "object S_AWAY PORT 16 1 u32:0 id:T_MARK f32:0 u8:83 u8:77 u8:48 u8:50\n"
     "object S_HERE PORT 16 1 u32:0 id:S_MARK f32:0 u8:49 u8:48 u8:77 u8:83\n"
     // To SM02's marker, turned a quarter.
     "object S_TURN PORT 16 1 u32:0 id:T_MARK f32:90 u8:83 u8:77 u8:48 u8:50\n"
     "object S_CAMERA CAM 7 1 f32:0 f32:4 f32:-8 f32:0 f32:0 f32:1 f32:0 f32:1 f32:0 f32:1 f32:0 f32:0 u32:0 u32:0 "
     "u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 f32:75 f32:0\n",
     {{"S_MARK", "f32:-3.25 f32:0.5 f32:12"}, {nullptr, nullptr}}},
    {"SM02",
     "entity T_PLAYER PLYR 3 1\n"
     // Back to SM01's marker, framed by its camera marker, turned a quarter the other way.
     "object T_BACK PORT 16 1 id:S_CAMERA id:S_MARK f32:-90 u8:83 u8:77 u8:48 u8:49\n",
     {{"T_MARK", "f32:7.5 f32:2 f32:-40"}, {nullptr, nullptr}}},
};

void run(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

class PlayerStart : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        disc = fs::path(TEST_BUILD_DIR) / "test_discs" / ("playerstart." + std::to_string(getpid()));
        fs::remove_all(disc);
        const std::string tools = TEST_TOOLS_DIR;
        for (const SceneText& scene : kScenes) {
            const fs::path work = disc / "work" / scene.id;
            fs::create_directories(work);
            std::ofstream(work / "scene.txt") << scene.objects;
            run(tools + "/objwrite " + (work / "scene.txt").string() + " " + work.string());
            std::ofstream manifest(work / "scene.manifest");
            for (const auto& m : scene.markers) {
                if (!m[0]) continue;
                run(tools + "/rawasset " + (work / m[0]).string() + ".mrkr " + m[1]);
                manifest << "asset " << m[0] << " MRKR " << m[0] << ".mrkr DEFAULT 16\n";
            }
            std::ifstream objects(work / "objects.manifest");
            manifest << objects.rdbuf();
            manifest.close();
            run(tools + "/pkgbuild " + (work / "scene.manifest").string() + " " +
                (disc / (std::string(scene.id) + ".QAV")).string());
        }
    }
    static void TearDownTestSuite() { fs::remove_all(disc); }

    void SetUp() override {
        DVDSetRootDir(disc.string().c_str());
        depth = xMemGetBase();
        gSoak = 0;
        zGameModeSwitch(eGameMode_Game);
        // A new game: nothing kept from scenes other tests left.
        xSerialWipeMainBuffer();
        globals.health = 0;
        globals.maxHealth = 0;
        // As the outer loop enters a scene: the player set-up gives a new inventory.
        zGameStateSwitch(eGameState_FirstTime);
        zGameInit(kSM01);
        zGameSetup();
        zGameStateSwitch(eGameState_Play);
        // The player's frame, where the player has none of its own yet.
        if (!zEntPlayer_Entity()->frame) zEntPlayer_Entity()->frame = &frame;
    }
    void TearDown() override {
        if (zSceneGetCurrent()) zGameExit();
        if (zEntPlayer_Entity()->frame == &frame) zEntPlayer_Entity()->frame = nullptr;
        EXPECT_EQ(xMemGetBase(), depth);
    }

    // Height within `settle` of the marker: a player placed during a frame
    // still runs its own frame after, and may sink or fall that far.
    static void expectAt(float x, float y, float z, float settle = 0.0f) {
        const xVec3& pos = zEntPlayer_Entity()->frame->mat.pos;
        EXPECT_FLOAT_EQ(pos.x, x);
        if (settle > 0.0f) {
            EXPECT_LE(pos.y, y);
            EXPECT_GE(pos.y, y - settle);
        } else {
            EXPECT_FLOAT_EQ(pos.y, y);
        }
        EXPECT_FLOAT_EQ(pos.z, z);
    }

    static fs::path disc;
    int32_t depth = 0;
    xEntFrame frame = {};
};
fs::path PlayerStart::disc;

TEST_F(PlayerStart, IntoAnotherSceneThePlayerStandsAtThePortalsMarker) {
    zEntEvent("S_AWAY", 16);
    zGameLoopFrame();
    ASSERT_EQ(zSceneGetCurrent()->id, kSM02);
    expectAt(7.5f, 2.0f, -40.0f);
    EXPECT_FLOAT_EQ(globals.checkpointPos.x, 7.5f);
    EXPECT_FLOAT_EQ(globals.checkpointPos.z, -40.0f);
}

TEST_F(PlayerStart, WithinTheSceneOnlyThePlayerMovesToTheMarker) {
    zEntEvent("S_HERE", 16);
    zGameLoopFrame();
    ASSERT_EQ(zSceneGetCurrent()->id, kSM01);
    // One frame of the player's fall under the scene's gravity at most; the
    // frame's step is measured, so it may be as long as the 0.1 s clamp.
    expectAt(-3.25f, 0.5f, 12.0f, 0.5f * 30.0f * 0.1f * 0.1f + 1e-5f);
}

// A checkpoint stored on arrival faces the way the portal turned the player:
// in the scene's set-up and, where the scene has a camera marker, again with
// that marker.
TEST_F(PlayerStart, TheArrivalCheckpointFacesTheWayThePlayerDoes) {
    zEntEvent("S_TURN", 16);
    zGameLoopFrame();
    ASSERT_EQ(zSceneGetCurrent()->id, kSM02);
    EXPECT_FLOAT_EQ(zEntPlayer_Entity()->frame->rot.angle, 1.5707964f);
    EXPECT_FLOAT_EQ(globals.checkpointYaw, 1.5707964f);
}

TEST_F(PlayerStart, BackIntoASceneWithACameraTheCheckpointFacesTheArrival) {
    zEntEvent("S_TURN", 16);
    zGameLoopFrame();
    ASSERT_EQ(zSceneGetCurrent()->id, kSM02);
    zEntEvent("T_BACK", 16);
    zGameLoopFrame();
    ASSERT_EQ(zSceneGetCurrent()->id, kSM01);
    EXPECT_EQ(globals.checkpointCamID, xStrHash("S_CAMERA"));
    EXPECT_FLOAT_EQ(globals.checkpointYaw, -1.5707964f);
}

}  // namespace
