// The scene's save, load, reset and switch over scenes built with the tools.
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xGroup.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/player/zEntPlayer.h"
#include "game/portal/zPortal.h"
#include "game/scene/zScene.h"
#include "game/scene/zScenePersist.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zPlatform.h"
#include "scene_disc.h"
#include "tools/common/pkg_manifest.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// An interface object's own part after the entity header: flags, size,
// texture and its four texture coordinates (44 bytes).
const std::string kUIPart = " u32:0 u16:0 u16:0 u32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:0";

// Names with blanks cannot stand as one word in the scene text, so their hash is written in place
// of the name. "0x" and eight digits with the terminator take 11 of the 16 bytes.
std::string hexId(const char* name) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", xStrHash(name));
    return buf;
}

xBase* obj(const char* name) { return zSceneFindObject(xStrHash(name)); }
// Valid only for names made by a counter row, since the cast is not checked.
_xCounter* counter(const char* name) { return reinterpret_cast<_xCounter*>(obj(name)); }

// A marker asset: three big-endian floats.
pkgtool::AssetSpec marker(const char* name, float x, float y, float z) {
    pkgtool::AssetSpec a;
    a.id = xStrHash(name);
    a.type = pkgtool::TypeCode("MRKR");
    for (float f : {x, y, z}) {
        uint32_t w;
        // The copy takes the float's bits without breaking the aliasing rules. They are then
        // pushed from the highest byte down: 10.0f is 0x41200000 and is stored as 41 20 00 00,
        // whatever the byte order of the host.
        std::memcpy(&w, &f, 4);
        for (int s = 24; s >= 0; s -= 8) a.data.push_back(uint8_t(w >> s));
    }
    a.align = 16;
    return a;
}

// A portal into the scene `to` (four characters as stored) with the angle.
std::string portal(const char* name, const char* to, float angle, const char* markerName = "MARK_A") {
    std::ostringstream o;
    o << "object " << name << " PORT 16 1 id:CAM_A id:" << markerName << " f32:" << angle;
    // The two casts keep a character from being printed as a letter or as a negative number.
    // "PS01" becomes u8:80 u8:83 u8:48 u8:49.
    for (int i = 0; i < 4; ++i) o << " u8:" << int(uint8_t(to[i]));
    o << "\n";
    return o.str();
}

// The serializer is started once for the whole program, while its buffer is wiped on each call, so
// one test's saved state does not reach the next.
void startSerializer() {
    static bool started = false;
    if (!started) xSerialStartup(kSerialGameClients, g_xser_sizeinfo);
    started = true;
    xSerialWipeMainBuffer();
}

class ScenePersist : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // In the flags, bit 0 means enabled and bit 1 persistent. KEEP_C and GATE have 3 and are
        // saved with the scene; PLAIN_C and DOOR have 1 and are not. The visited markers have 0,
        // so they start disabled.
        std::string text =
            "counter KEEP_C 3 5\n"
            "counter PLAIN_C 1 5\n"
            "group GATE 3 0\n"
            "group DOOR 1 0\n"
            "counter " + hexId("QH09 ROBOT COUNTER 03") + " 1 4\n"
            "counter " + hexId("REMINDER_SOCK_CNTR") + " 1 8\n"
            "entity PICK_A PKUP 4 3\n"
            "object CAM_A CAM 7 1 f32:0 f32:0 f32:0 f32:0 f32:0 f32:1 f32:0 f32:1 f32:0 f32:1 f32:0 f32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 f32:75 f32:0\n"  // a whole camera marker
            "entity " + hexId("P 01 VISITED") + " UI 32 0" + kUIPart + "\n"
            "entity " + hexId("Q 01 VISITED") + " UI 32 0" + kUIPart + "\n"
            "entity " + hexId("Q 02 VISITED") + " UI 32 0" + kUIPart + "\n" +
            portal("PORT_TURN", "PS01", 90) + portal("PORT_KEEP", "PS01", 1000) + portal("PORT_REV", "10SP", 45) +
            portal("PORT_AWAY", "QH01", 0) + portal("PORT_NEAR", "PS02", 0) +
            portal("PORT_NOMARK", "PS01", 0, "NO_MARKER");
        // The marker is passed as a ready-made asset beside the text. Portals refer to it by name
        // hash, and NO_MARKER deliberately has no asset behind it.
        scenedisc::BuildSceneDisc("persist", "PS01", text, {marker("MARK_A", 10, 2, -4)});
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("persist"); }
    void SetUp() override {
        // The wipe comes before the scene is entered, so that entering cannot find state left by
        // an earlier test.
        startSerializer();
        scenedisc::EnterScene("PS01");
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use s()
        // without a check.
        ASSERT_NE(zSceneGetCurrent(), nullptr);
    }
    void TearDown() override { scenedisc::LeaveScene(); }
    zScene* s() { return zSceneGetCurrent(); }
};

TEST_F(ScenePersist, AFirstLoadKeepsWhatTheAssetsMade) {
    // Nothing has been saved since the wipe. If the load read its zeros anyway, the counter would
    // drop to 0 and the gate would be disabled.
    zSceneLoad(nullptr, nullptr);
    EXPECT_EQ(counter("KEEP_C")->count, 5);
    EXPECT_TRUE(xBaseIsEnabled(obj("GATE")));
}

TEST_F(ScenePersist, PersistentObjectsComeBackAsSaved) {
    counter("KEEP_C")->count = 3;
    xBaseDisable(obj("GATE"));
    zSceneSave(s(), nullptr);
    // The values after the save differ from the saved ones and from the assets: KEEP_C goes 5, 3,
    // 9 and must end at 3.
    counter("KEEP_C")->count = 9;
    xBaseEnable(obj("GATE"));
    counter("PLAIN_C")->count = 1;
    zSceneLoad(s(), nullptr);
    EXPECT_EQ(counter("KEEP_C")->count, 3);
    EXPECT_FALSE(xBaseIsEnabled(obj("GATE")));
    EXPECT_EQ(counter("PLAIN_C")->count, 1);  // not persistent: not touched
}

// The counters client holds the 16 named counts in order; a counter the
// scene lacks is written as 0 and read and dropped.
TEST_F(ScenePersist, TheCountersClientKeepsTheNamedCounts) {
    // Both named counters have flags 1, so they are not persistent objects. Their counts come back
    // through the counters client alone.
    counter("QH09 ROBOT COUNTER 03")->count = 2;
    zSceneSave(s(), nullptr);
    xSerial c;
    // Reads must follow the order of writing: one presence bit, the 100 task states, then the
    // named counts. Skipping a part would shift each value after it.
    c.setClient(kSerialCounterClient);
    int32_t present = 0;
    c.Read_b1(&present);
    EXPECT_EQ(present, 1);
    // First the pause map's 100 task states: this scene has none of their
    // counters and loaded none, so each says it is unknown.
    std::vector<int16_t> tasks(100);
    // INT16_MIN marks a task state as unknown, which keeps it apart from a real count of 0.
    for (int16_t& n : tasks) c.Read(&n);
    EXPECT_EQ(tasks, std::vector<int16_t>(100, INT16_MIN));
    std::vector<int16_t> counts(kSceneSavedCounters);
    for (int16_t& n : counts) c.Read(&n);
    std::vector<int16_t> expected(kSceneSavedCounters, 0);
    // Slot 2 holds the robot counter's 2, set above. Slot 15 holds the sock counter's 8, which is
    // still its starting count from the asset.
    expected[2] = 2;
    expected[15] = 8;
    EXPECT_EQ(counts, expected);
    // Both counts are moved away from what was saved, so only the load can bring back 2 and 8.
    counter("QH09 ROBOT COUNTER 03")->count = 7;
    counter("REMINDER_SOCK_CNTR")->count = 1;
    zSceneLoad(s(), nullptr);
    EXPECT_EQ(counter("QH09 ROBOT COUNTER 03")->count, 2);
    EXPECT_EQ(counter("REMINDER_SOCK_CNTR")->count, 8);
}

TEST_F(ScenePersist, ThePlayerClientKeepsTheInventory) {
    globals.maxHealth = 5;
    // Health is saved at 1 of 5, so that after the load a restored value and a refill to the
    // maximum can be told apart.
    globals.health = 1;
    gCurrentPlayer = 2;
    globals.shinyCount = 1234;
    globals.spatulaCount = 7;
    globals.BubbleBowl = 1;
    globals.CruiseBubble = 0;
    // The two arrays get different values in each slot, so mixing them up or shifting an index
    // would show: slot 3 has 3 socks and 103 pickups.
    for (int i = 0; i < 15; ++i) globals.levelSocks[i] = i, globals.levelPickups[i] = 100 + i;
    globals.sockCount = 11;
    zSceneSave(s(), nullptr);
    // Each saved field is given another value before the load. CruiseBubble goes from 0 to 1, so
    // the load must also be able to clear a power-up.
    globals.maxHealth = globals.health = 3;
    gCurrentPlayer = 0;
    globals.shinyCount = globals.spatulaCount = globals.sockCount = 0;
    globals.BubbleBowl = 0;
    globals.CruiseBubble = 1;
    for (int i = 0; i < 15; ++i) globals.levelSocks[i] = globals.levelPickups[i] = 0;
    zSceneLoad(s(), nullptr);
    EXPECT_EQ(globals.maxHealth, 5u);
    EXPECT_EQ(globals.health, 5u);  // the current health becomes the maximum
    EXPECT_EQ(gCurrentPlayer, 2);
    EXPECT_EQ(globals.shinyCount, 1234);
    EXPECT_EQ(globals.spatulaCount, 7);
    EXPECT_EQ(globals.BubbleBowl, 1);
    EXPECT_EQ(globals.CruiseBubble, 0);
    EXPECT_EQ(globals.levelSocks[14], 14);
    EXPECT_EQ(globals.levelPickups[3], 103);
    EXPECT_EQ(globals.sockCount, 11);
    // The progress agrees with the spatula count just restored.
    EXPECT_EQ(zSceneCalcProgress(), 7);
    // The current player is a global that outlasts the scene, so it goes back to 0 for later
    // tests.
    gCurrentPlayer = 0;
}

// Saved before the objects reset and loaded after: what the player did stays,
// the rest goes back to its assets, disabled objects included.
TEST_F(ScenePersist, AResetKeepsWhatThePlayerDid) {
    xEnt* pickup = reinterpret_cast<xEnt*>(obj("PICK_A"));
    // Shown explicitly, so the first save records the pickup as visible and a stale save could not
    // pass for a collected one.
    xEntShow(pickup);
    zSceneSave(s(), nullptr);  // the scene as entered
    xEntHide(pickup);           // collected
    counter("KEEP_C")->count = 2;
    counter("PLAIN_C")->count = 0;
    xBaseDisable(obj("DOOR"));
    // The explicit save came before these changes and holds KEEP_C at 5. Ending at 2 therefore
    // requires the reset to save by itself before it puts the objects back, and to load
    // afterwards.
    zSceneReset();
    EXPECT_FALSE(xEntIsVisible(pickup));
    EXPECT_EQ(counter("KEEP_C")->count, 2);
    // PLAIN_C is not persistent, so it takes its asset's count of 5 again in place of the 0 set
    // above.
    EXPECT_EQ(counter("PLAIN_C")->count, 5);
    EXPECT_TRUE(xBaseIsEnabled(obj("DOOR")));  // the forced Reset reached it
}

TEST_F(ScenePersist, TheLevelTable) {
    const struct {
        const char* id;
        const char* name;
        int32_t index;
    } cases[] = {{"QH01", "Quillane Deep", 0}, {"B201", "Gantrel Works", 8}, {"MNU3", "Start", 14},
                 {"WY04", "Skarvel's Wreckyard", 10}, {"XX01", "Level Not Found", 0}};
    for (const auto& c : cases) {
        // The id packs the four characters with the first in the highest byte, so "QH01" is
        // 0x51483031. The casts to uint8_t keep a character above 127 from spreading its sign into
        // the other bytes.
        const uint32_t id = uint32_t(uint8_t(c.id[0])) << 24 | uint32_t(uint8_t(c.id[1])) << 16 |
                            uint32_t(uint8_t(c.id[2])) << 8 | uint8_t(c.id[3]);
        EXPECT_STREQ(zSceneGetLevelName(id), c.name) << c.id;
        EXPECT_EQ(zSceneGetLevelIndex(id), c.index) << c.id;
    }
    // Index 0 also belongs to a real level, QH01, so a result of 0 does not tell whether the scene
    // was found; the level name does.
    EXPECT_EQ(zSceneGetLevelIndex(), 0);  // PS01 is in no level
    EXPECT_STREQ(zSceneGetLevelPrefix(13), "PG");
    // The last level has index 14, so 15 is the first one past the table and gives null.
    EXPECT_EQ(zSceneGetLevelPrefix(15), nullptr);
    EXPECT_STREQ(zSceneGetAreaname(0x12345678), "Temp");
}

// This scene's marker lights, and those of the scenes with saved state.
TEST_F(ScenePersist, VisitedMarkers) {
    xSerial c;
    // Writing a presence bit for this client makes QH01 look like a scene with saved state. It has
    // to be there before the traversal below.
    c.setClient(0x51483031);  // QH01
    c.Write_b1(1);
    // This call lights the marker of the current scene, PS01. The traversal then visits the
    // clients in the buffer and lights those with state, which reaches QH01 but not QH02.
    zSceneEnableVisited(s());
    xSerialTraverse(zSceneSetup_serialTraverseCB);
    EXPECT_TRUE(xBaseIsEnabled(obj("P 01 VISITED")));
    EXPECT_TRUE(xBaseIsEnabled(obj("Q 01 VISITED")));
    EXPECT_FALSE(xBaseIsEnabled(obj("Q 02 VISITED")));
}

// The player gets a frame owned by the fixture, so a portal's effect can be read from frame_. The
// globals a switch writes are cleared first, so a value found later comes from the test's own
// switch.
class ScenePortal : public ScenePersist {
protected:
    void SetUp() override {
        ScenePersist::SetUp();
        frame_ = {};
        xMat4x3Identity(&frame_.mat);
        xEnt* p = zEntPlayer_Entity();
        saved_ = p->frame;
        p->frame = &frame_;
        oob_player_teleported = false;
        globals.checkpointCamID = 0;
    }
    // The player and the camera may still point at frame_, which dies with the fixture. Both
    // pointers are replaced before the scene is left.
    void TearDown() override {
        zEntPlayer_Entity()->frame = saved_;
        globals.camera.tgt_mat = nullptr;
        ScenePersist::TearDown();
    }
    _zPortal* port(const char* name) { return reinterpret_cast<_zPortal*>(obj(name)); }
    xEntFrame frame_;
    xEntFrame* saved_ = nullptr;
};

TEST_F(ScenePortal, IntoTheSameSceneTheAngleIsTheNewFacing) {
    // The 0 means not forced. A portal into the current scene then moves the player at once and
    // leaves no pending switch.
    zSceneSwitch(port("PORT_TURN"), 0);
    EXPECT_EQ(s()->pendingPortal, nullptr);
    EXPECT_TRUE(oob_player_teleported);
    EXPECT_EQ(globals.checkpointCamID, xStrHash("CAM_A"));
    EXPECT_EQ(frame_.mat.pos.x, 10.0f);
    EXPECT_EQ(frame_.mat.pos.y, 2.0f);
    EXPECT_EQ(frame_.mat.pos.z, -4.0f);
    // The portal's angle is in degrees and the frame's in radians: 90 becomes about 1.5708.
    const float yaw = 90.0f * 3.14159265358979f / 180.0f;
    EXPECT_FLOAT_EQ(frame_.rot.angle, yaw);
    xMat3x3 expected;
    // The expected axes come from the engine's own Euler function, so the test checks which angle
    // is used and not the rotation convention itself.
    xMat3x3Euler(&expected, yaw, 0, 0);
    EXPECT_FLOAT_EQ(frame_.mat.at.x, expected.at.x);
    EXPECT_FLOAT_EQ(frame_.mat.at.z, expected.at.z);
    EXPECT_FLOAT_EQ(frame_.mat.right.x, expected.right.x);
    EXPECT_EQ(globals.camera.tgt_mat, &frame_.mat);
}

TEST_F(ScenePortal, AnAngleOf1000KeepsTheFacingAndMovesTheCameraAlong) {
    // The player starts turned by half a radian, so a facing reset to identity would be noticed.
    xMat3x3Euler(&frame_.mat, 0.5f, 0, 0);
    frame_.mat.pos = {1, 1, 1};
    const xMat4x3 before = frame_.mat;
    globals.camera.mat.pos = {5, 5, 5};
    zSceneSwitch(port("PORT_KEEP"), 0);
    EXPECT_EQ(frame_.mat.pos.x, 10.0f);
    EXPECT_EQ(frame_.mat.pos.z, -4.0f);
    // The axes are compared exactly because they must be left alone, not rebuilt from an angle.
    EXPECT_EQ(frame_.mat.at.x, before.at.x);
    EXPECT_EQ(frame_.mat.right.z, before.right.z);
    // The player moves from (1, 1, 1) to (10, 2, -4), a shift of (9, 1, -5). Added to the camera's
    // (5, 5, 5) it gives (14, 6, 0).
    EXPECT_FLOAT_EQ(globals.camera.mat.pos.x, 14.0f);
    EXPECT_FLOAT_EQ(globals.camera.mat.pos.y, 6.0f);
    EXPECT_FLOAT_EQ(globals.camera.mat.pos.z, 0.0f);
}

TEST_F(ScenePortal, AnIdStoredDigitsFirstIsTurnedRound) {
    _zPortal* p = port("PORT_REV");
    zSceneSwitch(p, 0);
    // The id is turned round in the portal's asset itself, from "10SP" to "PS01". It has no
    // terminator, so the length of 4 is given.
    EXPECT_EQ(std::string(p->passet->sceneID, 4), "PS01");
    EXPECT_EQ(s()->pendingPortal, nullptr);  // the same scene: moved in place
    EXPECT_EQ(frame_.mat.pos.x, 10.0f);
}

TEST_F(ScenePortal, AnotherSceneWaitsForTheNextUpdate) {
    // Nothing moves yet: the portal is only noted as pending, and the player stays where he was.
    zSceneSwitch(port("PORT_AWAY"), 0);
    EXPECT_EQ(s()->pendingPortal, port("PORT_AWAY"));
    EXPECT_EQ(gLevelChanged, 1);
    EXPECT_FALSE(oob_player_teleported);
    EXPECT_EQ(frame_.mat.pos.x, 0.0f);
    // PS02 begins with the same two letters as the current scene and does not count as a level
    // change, while QH01 did.
    zSceneSwitch(port("PORT_NEAR"), 0);
    EXPECT_EQ(gLevelChanged, 0);
    // Forced, even this scene is switched to.
    zSceneSwitch(port("PORT_TURN"), 1);
    EXPECT_EQ(s()->pendingPortal, port("PORT_TURN"));
    // No update runs here to carry out the switch, so the pending portal is cleared by hand before
    // the scene is left.
    s()->pendingPortal = nullptr;
}

// Teleport Player goes through the scene switch only while the player has
// health left; Reset enables the portal again. Both events are handled.
TEST_F(ScenePortal, TeleportNeedsHealthAndResetEnables) {
    _zPortal* p = port("PORT_AWAY");
    const uint32_t health = globals.health;
    struct Case {
        uint32_t health;
        bool switched;
    } cases[] = {{0, false}, {3, true}};
    // Event 16 returns 1 in both cases, so its result does not say whether the player was
    // teleported; only the pending portal does. It is cleared on each round so the previous one
    // cannot decide the result.
    for (const Case& c : cases) {
        globals.health = c.health;
        s()->pendingPortal = nullptr;
        EXPECT_EQ(zPortalEventCB(nullptr, &p->base, 16, nullptr, nullptr), 1);
        EXPECT_EQ(s()->pendingPortal, c.switched ? p : nullptr) << c.health;
    }
    s()->pendingPortal = nullptr;
    globals.health = health;
    xBaseDisable(&p->base);
    EXPECT_EQ(zPortalEventCB(nullptr, &p->base, 10, nullptr, nullptr), 1);
    EXPECT_TRUE(xBaseIsEnabled(&p->base));
}

TEST_F(ScenePortal, AMissingMarkerMovesNothing) {
    // Starting away from the origin shows that the player is not sent to zeros when the marker is
    // not found.
    frame_.mat.pos = {3, 3, 3};
    zSceneSwitch(port("PORT_NOMARK"), 0);
    EXPECT_EQ(frame_.mat.pos.x, 3.0f);
    EXPECT_EQ(s()->pendingPortal, nullptr);
}

// More persistent objects than a scene's block holds: the ones that fit come
// back; the rest are not saved, and keep their state at load instead of
// reading zeros.
TEST(ScenePersistLimit, ObjectsPastTheBlockKeepTheirState) {
    startSerializer();
    std::string text;
    // Flag value 3 makes each counter persistent, so all 130 compete for the block.
    for (int i = 0; i < 130; ++i) text += "counter C" + std::to_string(i) + " 3 1\n";
    scenedisc::BuildSceneDisc("persistlimit", "PL01", text);
    scenedisc::EnterScene("PL01");
    ASSERT_NE(zSceneGetCurrent(), nullptr);
    auto c = [](int i) { return counter(("C" + std::to_string(i)).c_str()); };
    for (int i = 0; i < 130; ++i) c(i)->count = int16_t(i + 10);
    // With null for the scene, the save and the load below work on the current one.
    zSceneSave(nullptr, nullptr);
    // 99 is neither zero nor what the last five counters were given, so for them it can only mean
    // the load left them alone.
    for (int i = 0; i < 130; ++i) c(i)->count = 99;
    zSceneLoad(nullptr, nullptr);
    // 65 + 125 × 25 bits fit the 3,200; the 126th counter would not.
    const int fit = int((kSceneSaveBlockBits - kSceneSaveHeaderBits) / zSceneSaveBitsOfType(22));
    EXPECT_EQ(fit, 125);
    for (int i = 0; i < 130; ++i) {
        EXPECT_EQ(c(i)->count, i < fit ? i + 10 : 99) << i;
        // A record read as zeros would also clear the enabled bit, so this catches it even apart
        // from the count.
        EXPECT_TRUE(xBaseIsEnabled(&c(i)->base)) << i;
    }
    scenedisc::LeaveScene();
    scenedisc::RemoveFixtureDisc("persistlimit");
}

// The bits each type writes are the ones the package tools count.
TEST(ScenePersistBits, TypesWriteWhatTheToolsCount) {
    // Room for the largest record of these types (a pickup carries its ride).
    alignas(16) static uint8_t record[4096] = {};
    static_assert(sizeof(zEntPickup) <= sizeof record && sizeof(zPlatform) <= sizeof record);
    for (uint32_t type : {1u, 4u, 5u, 6u, 7u, 11u, 13u, 14u, 16u, 17u, 19u, 22u, 24u, 27u, 29u, 36u, 42u, 49u,
                          53u, 57u, 62u, 69u}) {
        // The same storage serves for each type in turn and is cleared so that nothing carries
        // over. Only the base type is set, so the size must depend on the type alone.
        std::memset(record, 0, sizeof record);
        reinterpret_cast<xBase*>(record)->baseType = uint8_t(type);
        EXPECT_EQ(zSceneObjectSaveBits(reinterpret_cast<xBase*>(record)), zSceneSaveBitsOfType(type)) << type;
    }
    xBase player{};
    player.baseType = 3;
    // The player takes no bits among the scene's objects; his state has a client of its own.
    EXPECT_EQ(zSceneObjectSaveBits(&player), 0u);
    EXPECT_EQ(zSceneSaveBitsOfType(43), 0u);
}

}  // namespace
