// The out-of-bounds rescue: the countdown on marked ground, the hand's grab
// and drop with one lost chance, forced starts, the settings it divides by
// and the tutorial's per-scene flags.
#include <cstring>
#include <string>
#include <vector>

#include "engine/ini/xIni.h"
#include "engine/math/xMath.h"
#include "engine/surface/xSurface.h"
#include "engine/util/xString.h"
#include "game/player/zEntPlayerOOBStateInternal.h"
#include "game/shell/zGameState.h"
#include "platform/memory/iHeapHooks.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;
using namespace oob_state;

// A surface whose asset marks it out of bounds with the given delay (a
// negative delay: the settings' "out_time").
struct OobSurface {
    alignas(4) uint8_t asset[0x12C] = {};
    zSurfaceProps props = {};
    xSurface surf = {};
    // Bit 0x10 of byte 0x0F marks the surface as out of bounds; with out false it is ordinary
    // ground. As props and surf point into the object itself, it must not be copied or moved.
    explicit OobSurface(float delay, bool out = true)
    {
        asset[0x0F] = out ? 0x10 : 0;
        std::memcpy(asset + 0x118, &delay, sizeof delay);
        props.asset = asset;
        surf.base.baseType = 26;
        surf.friction = 1.0f;
        surf.props = &props;
    }
};

// Drives the rescue through update() alone, without the player's frame, so the floor surface and
// jump state stay as each test sets them. The hand is left out unless a test calls withHand(),
// because a rescue takes a different course without one.
class Rescue : public PlayerTest {
protected:
    xModelInstance hand = {};
    int lostChances = 0;

    uint32_t seed = 0;
    void SetUp() override
    {
        seed = rndseed;
        PlayerTest::SetUp();
        default_settings();
        init();
        // The shown flags are cleared by hand so that a tutorial shown in one test does not count
        // as shown in the next.
        std::memset(tutorial_shown(), 0, 6);
        oob_player_teleported = false;
        zGameStateSwitch(eGameState_Play);
        place({0, 0, 0});
    }
    void TearDown() override
    {
        // The surface was a local of the test body and is gone by now, and the hand goes with the
        // fixture, so neither pointer may stay behind.
        sFloorSurface = nullptr;
        shared.hand_model = nullptr;
        PlayerTest::TearDown();
        // Later tests draw from the same random sequence as without these.
        rndseed = seed;
    }
    void withHand() { shared.hand_model = &hand; }
    int state() const { return shared.state->type; }
    // One frame of the rescue; a lost chance is counted and the game goes
    // back to play, as the game loop does.
    bool step(float dt = 0.25f)
    {
        // The result is taken before the switch back to play, so callers see what update() itself
        // returned for the frame.
        const bool owns = update(&scene, dt);
        if (zGameStateGet() == eGameState_LoseChance) {
            ++lostChances;
            zGameStateSwitch(eGameState_Play);
        }
        return owns;
    }
    // Frames until the state is reached (-1: not within the limit).
    int framesUntil(int wanted, float dt = 0.25f, int limit = 400)
    {
        // Each pass steps before it looks, so the result counts frames run, and multiplied by dt
        // it gives the time: 8 frames of 0.25 are 2 s. A state already held at the call still
        // costs one frame.
        for (int i = 1; i <= limit; ++i) {
            step(dt);
            if (state() == wanted) return i;
        }
        return -1;
    }
};

TEST_F(Rescue, ASurfaceWithATwoSecondDelayGrabsAfterTwoSeconds)
{
    withHand();
    OobSurface two(2.0f);
    sFloorSurface = &two.surf;
    EXPECT_EQ(framesUntil(STATE_GRAB), 8);
    EXPECT_FALSE(IsPlayerInControl());
    EXPECT_TRUE(globals.controlOffMask & CONTROL_OWNER_OOB);
}

TEST_F(Rescue, MovingOntoALongerDelayKeepsTheTimeSpent)
{
    withHand();
    OobSurface two(2.0f), five(5.0f);
    sFloorSurface = &two.surf;
    for (int i = 0; i < 4; ++i) step();
    EXPECT_FLOAT_EQ(oob_timer(), 1.0f);
    sFloorSurface = &five.surf;
    // One second gone of two; the new surface adds three.
    EXPECT_EQ(framesUntil(STATE_GRAB), 16);
}

TEST_F(Rescue, ANegativeDelayTakesTheOutTime)
{
    withHand();
    fixed.out_time = 1.5f;
    init();
    // The hand is given again after init(), so the rescue has one whatever init() leaves in
    // shared. The grab is then due after 1.5 / 0.25 = 6 frames.
    withHand();
    OobSurface dflt(-1.0f);
    sFloorSurface = &dflt.surf;
    EXPECT_EQ(framesUntil(STATE_GRAB), 6);
}

TEST_F(Rescue, TheTimerIsNegativeInsideAndCountsDownOutside)
{
    OobSurface ground(0.0f, false), two(2.0f);
    sFloorSurface = &ground.surf;
    step();
    // Compared exactly, because -1 marks that no countdown runs and is not a computed time.
    EXPECT_EQ(oob_timer(), -1.0f);
    EXPECT_EQ(state(), STATE_IN);
    sFloorSurface = &two.surf;
    step();
    // The frame that first finds the marked ground already counts: 2 - 0.25 = 1.75.
    EXPECT_FLOAT_EQ(oob_timer(), 1.75f);
    step();
    EXPECT_FLOAT_EQ(oob_timer(), 1.5f);
}

TEST_F(Rescue, OrdinaryGroundEndsTheCountdownAtOnceButTheAirOnlyAfterTheResetTime)
{
    // Nine seconds is longer than the 3 s reset time, so the countdown cannot run out before the
    // reset is seen.
    OobSurface ground(0.0f, false), far(9.0f);
    sFloorSurface = &far.surf;
    step();
    ASSERT_EQ(state(), STATE_OUT);
    sFloorSurface = &ground.surf;
    globals.jumpState = 0;
    step();
    EXPECT_EQ(state(), STATE_IN);

    sFloorSurface = &far.surf;
    step();
    ASSERT_EQ(state(), STATE_OUT);
    sFloorSurface = nullptr;
    globals.jumpState = 2;
    // "reset_time" is 3 s: twelve frames of a quarter.
    EXPECT_EQ(framesUntil(STATE_IN), 12);
}

TEST_F(Rescue, NoGrabHappensFromTheAir)
{
    withHand();
    OobSurface quick(0.5f);
    sFloorSurface = &quick.surf;
    step();
    sFloorSurface = nullptr;
    globals.jumpState = 2;
    // One frame on the ground leaves 0.25 s of the delay. These eight frames last 2 s, long past
    // that but short of the 3 s reset, so it is being airborne that holds the grab back.
    for (int i = 0; i < 8; ++i) {
        step();
        EXPECT_NE(state(), STATE_GRAB);
    }
}

TEST_F(Rescue, ARescueReportsOneLostChanceAndDropsTheNextFrame)
{
    withHand();
    globals.checkpointPos = {4, 0, -3};
    globals.checkpointYaw = 1.0f;
    force_start();
    ASSERT_EQ(state(), STATE_GRAB);
    int lostAt = -1, dropAt = -1, inAt = -1;
    for (int i = 1; i <= 1200 && inAt < 0; ++i) {
        const int before = lostChances;
        // update() returns true while the rescue owns the frame. Only a frame that ends back
        // inside may return false.
        EXPECT_TRUE(step(1.0f / 60.0f) || state() == STATE_IN);
        if (lostChances != before) lostAt = i;
        if (dropAt < 0 && state() == STATE_DROP) dropAt = i;
        if (state() == STATE_IN) inAt = i;
    }
    EXPECT_EQ(lostChances, 1);
    ASSERT_GT(lostAt, 0);
    // The lost chance ends one update, step() puts the game back into play, and the next update
    // starts the drop.
    EXPECT_EQ(dropAt, lostAt + 1);
    ASSERT_GT(inAt, dropAt);
    // Fade to black over 2 s from the start; the hand leaves later than that.
    EXPECT_GE(lostAt, 120);

    const xEntFrame* f = frame();
    EXPECT_FLOAT_EQ(f->mat.pos.x, 4.0f);
    EXPECT_FLOAT_EQ(f->mat.pos.z, -3.0f);
    EXPECT_FLOAT_EQ(f->rot.angle, 1.0f);
    EXPECT_EQ(globals.controlOffMask & CONTROL_OWNER_OOB, 0u);
    EXPECT_FLOAT_EQ(globals.controlTimer, 1.0f);
    EXPECT_TRUE(IsPlayerInControl());
    // The fade is back at 1, the hand hidden and the rescue flag clear, so nothing carries over
    // into a later rescue.
    EXPECT_EQ(shared.fade, 1.0f);
    EXPECT_EQ(shared.hand_shown, 0);
    EXPECT_EQ(shared.flags & FLAG_RESCUE, 0u);
}

TEST_F(Rescue, WithoutAHandTheRescueEndsInOneFrameWithoutALostChance)
{
    globals.checkpointPos = {-2, 0, 5};
    // No hand was given, so the grab and drop are skipped: the player still goes to the checkpoint
    // and gets control back, but no chance is lost.
    force_start();
    EXPECT_FALSE(step());
    EXPECT_EQ(state(), STATE_IN);
    EXPECT_EQ(lostChances, 0);
    EXPECT_FLOAT_EQ(frame()->mat.pos.x, -2.0f);
    EXPECT_FLOAT_EQ(frame()->mat.pos.z, 5.0f);
    EXPECT_EQ(globals.controlOffMask & CONTROL_OWNER_OOB, 0u);
}

TEST_F(Rescue, StaleMarkedGroundUnderTheDroppedPlayerStartsNoSecondRescueThatFrame)
{
    // A delay of 0 runs out in the first frame, and without a hand the rescue can finish in that
    // same frame. sFloorSurface still names the marked ground then, and it must not lead to a
    // grab.
    OobSurface now(0.0f);
    sFloorSurface = &now.surf;
    step();
    EXPECT_NE(state(), STATE_GRAB);
    EXPECT_TRUE(IsPlayerInControl());
}

TEST_F(Rescue, AForcedStartWaitsForTheCutsceneUnlessAPortalComesFirst)
{
    withHand();
    globals.controlOffMask |= CONTROL_OWNER_CUTSCENE;
    force_start();
    step();
    EXPECT_EQ(state(), STATE_IN);
    globals.controlOffMask &= ~uint32_t(CONTROL_OWNER_CUTSCENE);
    step();
    EXPECT_EQ(state(), STATE_GRAB);

    init();
    withHand();
    globals.controlOffMask |= CONTROL_OWNER_CUTSCENE;
    force_start();
    // The teleport comes while the forced start is still waiting, so the start is dropped and does
    // not fire once the cutscene gives control back.
    oob_player_teleported = true;
    globals.controlOffMask &= ~uint32_t(CONTROL_OWNER_CUTSCENE);
    step();
    EXPECT_EQ(state(), STATE_IN);
}

TEST_F(Rescue, AForcedStartDuringARescueIsIgnored)
{
    withHand();
    force_start();
    // Half a second gives the hand time to leave its starting point, so a restart would show as a
    // change in hand_loc.
    for (int i = 0; i < 30; ++i) step(1.0f / 60.0f);
    const xVec2 loc = shared.hand_loc;
    force_start();
    EXPECT_EQ(state(), STATE_GRAB);
    EXPECT_EQ(shared.hand_loc.x, loc.x);
}

// The settings file as the game reads it.
struct IniFile {
    std::string text;
    xIniFile* ini = nullptr;
    // The text is copied into a member because the parser gets a pointer to its buffer, which has
    // to live as long as ini does.
    explicit IniFile(const std::string& t) : text(t)
    {
        // The reader takes its block from the platform heap.
        if (!psGetMemoryFunctions()->rwmalloc) ConsoleInitMemorySystem(&MemoryFunctions);
        ini = xIniParse(text.data(), int32_t(text.size()));
    }
    // The object owns ini, so a copy of an IniFile would destroy it twice.
    ~IniFile() { xIniDestroy(ini); }
};

struct DivisorCase {
    const char* line;
    // A plain function pointer, which the table's lambdas fit because they capture nothing. It
    // reads the setting when called, after the row's line has been loaded.
    float (*read)();
    float want;
};

// Zero, negative and tiny values all come up to 0.001, even 0.0001, while 3.5 passes unchanged.
// The pitch is given in degrees and held in radians, so 90 becomes 1.5707964.
const std::vector<DivisorCase> kDivisors = {
    {"player.state.out_of_bounds.grab.fade_time=0", [] { return fixed.grab.fade_time; }, 0.001f},
    {"player.state.out_of_bounds.drop.fade_time=-4", [] { return fixed.drop.fade_time; }, 0.001f},
    {"player.state.out_of_bounds.grab.out_start_dist=0", [] { return fixed.grab.out_start_dist; }, 0.001f},
    {"player.state.out_of_bounds.drop.out_start_dist=0.0001", [] { return fixed.drop.out_start_dist; }, 0.001f},
    {"player.state.out_of_bounds.grab.in_stop_dist=-1", [] { return fixed.grab.in_stop_dist; }, 0.001f},
    {"player.state.out_of_bounds.drop.in_stop_dist=0", [] { return fixed.drop.in_stop_dist; }, 0.001f},
    {"player.state.out_of_bounds.grab.fade_time=3.5", [] { return fixed.grab.fade_time; }, 3.5f},
    {"player.state.out_of_bounds.cam_pitch=90", [] { return fixed.cam_pitch; }, 1.5707964f},
    {"player.state.out_of_bounds.out_time=4", [] { return fixed.out_time; }, 4.0f},
};

TEST_F(Rescue, TimesAndDistancesItDividesByAreKeptAboveZero)
{
    for (const DivisorCase& c : kDivisors) {
        IniFile f(std::string(c.line) + "\n");
        ASSERT_NE(f.ini, nullptr);
        load_settings(*f.ini);
        EXPECT_FLOAT_EQ(c.read(), c.want) << c.line;
    }
}

TEST_F(Rescue, ZeroSettingsStillGiveARescueThatEnds)
{
    IniFile f(
        "player.state.out_of_bounds.in_loc.x=1\n"
        "player.state.out_of_bounds.grab.fade_time=0\n"
        "player.state.out_of_bounds.drop.fade_time=0\n"
        "player.state.out_of_bounds.grab.out_start_dist=0\n"
        "player.state.out_of_bounds.drop.out_start_dist=0\n");
    ASSERT_NE(f.ini, nullptr);
    load_settings(*f.ini);
    init();
    withHand();
    // A recognisable direction is planted first. When the two points coincide, the line between
    // them has no length to derive a direction from, so this one has to come through unchanged.
    shared.hand_dir = {0.0f, 1.0f};
    force_start();
    // The limit of 600 frames is 10 s, so a rescue stuck on a zero setting returns -1 and fails
    // the check below.
    const int frames = framesUntil(STATE_IN, 1.0f / 60.0f, 600);
    EXPECT_GT(frames, 0);
    EXPECT_EQ(lostChances, 1);
    // The hand keeps its direction when "in_loc" and "out_loc" meet.
    EXPECT_EQ(shared.hand_dir.x, 0.0f);
    EXPECT_EQ(shared.hand_dir.y, 1.0f);
    EXPECT_EQ(shared.fade, 1.0f);
}

TEST_F(Rescue, AHandOvershootingItsStopIsPutOnInLoc)
{
    withHand();
    fixed.grab.in_vel = 100.0f;  // one frame carries it far past "in_loc"
    force_start();
    step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(shared.hand_loc.x, fixed.in_loc.x);
    EXPECT_FLOAT_EQ(shared.hand_loc.y, fixed.in_loc.y);
    EXPECT_EQ(shared.hand_vel, 0.0f);
}

// The tutorial: scenes in order, whether it shows, and the six flags after.
struct TutorialCase {
    // scenes and shown run in parallel, one entry for each rescue, and must have the same length.
    std::vector<uint32_t> scenes;
    std::vector<bool> shown;
    uint8_t flags[6];
};

class Tutorial : public Rescue, public ::testing::WithParamInterface<TutorialCase> {};

TEST_P(Tutorial, ShowsOnTheFirstRescueAndOnceInEachListedScene)
{
    ztalkbox box = {};
    // Type 52 is what lets the object found under the name pass as a talk box; another test stores
    // type 11 there and is refused.
    box.base.baseType = 52;
    zSceneObjHashtableInit(16);
    zSceneObjHashtableAdd(xStrHash("OUT_OF_BOUNDS_TLKBX"), &box.base);
    const TutorialCase& c = GetParam();
    for (size_t i = 0; i < c.scenes.size(); ++i) {
        scene.id = c.scenes[i];
        EXPECT_EQ(assume_player_is_stupid(), c.shown[i]) << "rescue " << i;
    }
    EXPECT_EQ(shared.tutorial_box, &box);
    EXPECT_EQ(std::memcmp(tutorial_shown(), c.flags, 6), 0);
    zSceneObjHashtableExit();
}

// Each id packs the four letters of the scene's name, the first in the highest byte: 0x54 0x45
// 0x53 0x54 spells TEST.
constexpr uint32_t kTest = 0x54455354, kVH01 = 0x56483031, kQH01 = 0x51483031, kZC01 = 0x5A433031;
// Flag 0 stands for the first rescue and the others for listed scenes. In the last row QH01 sets
// flags 0 and 1 and ZC01 sets flag 5. TEST is not listed and the first rescue is spent, so it
// shows nothing, and neither does the second ZC01.
INSTANTIATE_TEST_SUITE_P(
    Table, Tutorial,
    ::testing::Values(TutorialCase{{kTest, kTest}, {true, false}, {1, 0, 0, 0, 0, 0}},
                      TutorialCase{{kTest, kVH01, kVH01}, {true, true, false}, {1, 0, 1, 0, 0, 0}},
                      TutorialCase{{kQH01, kZC01, kTest, kZC01}, {true, true, false, false}, {1, 1, 0, 0, 0, 1}}));

TEST_F(Rescue, WithoutATalkBoxTheTutorialNeverShowsAndMarksNothing)
{
    zSceneObjHashtableInit(16);
    // Two ways to have no talk box are tried: first an empty table, then an object of another type
    // under the right name. The flags must stay 0 both times, so a later rescue can still show the
    // tutorial.
    xBase notABox = {};
    notABox.baseType = 11;
    EXPECT_FALSE(assume_player_is_stupid());
    zSceneObjHashtableAdd(xStrHash("OUT_OF_BOUNDS_TLKBX"), &notABox);
    EXPECT_FALSE(assume_player_is_stupid());
    const uint8_t none[6] = {};
    EXPECT_EQ(std::memcmp(tutorial_shown(), none, 6), 0);
    zSceneObjHashtableExit();
}

TEST_F(Rescue, ATutorialThatCannotStartHoldsTheHandOnlyForTheWait)
{
    ztalkbox box = {};
    box.base.baseType = 52;
    zSceneObjHashtableInit(16);
    zSceneObjHashtableAdd(xStrHash("OUT_OF_BOUNDS_TLKBX"), &box.base);
    withHand();
    force_start();
    // The zeroed box never gets a conversation going, so only the end of the wait can release the
    // hand. The limit of 1200 frames is 20 s.
    EXPECT_GT(framesUntil(STATE_IN, 1.0f / 60.0f, 1200), 0);
    // The flag is set once the tutorial is chosen, even though it did not start, so the next
    // rescue in this scene will not try it again.
    EXPECT_EQ(tutorial_shown()[0], 1);
    EXPECT_EQ(lostChances, 1);
    zSceneObjHashtableExit();
}

}  // namespace
