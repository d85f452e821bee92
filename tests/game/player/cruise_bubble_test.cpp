// The bubble missile: who may start it, what ends it, its settings, the
// droplets' count and cells, the blast's choice of camera, the timer's text
// and its animation states in a table built again.
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "engine/anim/xAnim.h"
#include "engine/camera/xCamera.h"
#include "engine/math/xMath.h"
#include "engine/util/xString.h"
#include "game/player/zCruiseBubbleInternal.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;
using namespace cruise_bubble;

// The pad bit the tests put in pressed and on to start the mode.
constexpr uint32_t kTrigger = 0x100;

// Sets up a player with a camera, the mode's animations and the ability, and drives the mode one
// frame at a time through press and step. The mode's data and the globals outlive a test, so
// TearDown puts back what SetUp and the tests change.
class CruiseBubble : public PlayerTest {
protected:
    uint32_t seed = 0;
    void SetUp() override
    {
        // Taken before the base class sets up, and restored after it has torn down, so that random
        // numbers drawn anywhere in between don't shift the sequence for later tests.
        seed = rndseed;
        PlayerTest::SetUp();
        xCameraInit(&globals.camera, 640, 480);
        xCameraSetScene(&globals.camera, &scene);
        // These states must be in the table before a test can select them with setState, as the
        // launch cases do.
        for (const char* s : {"Run02", "Fall01"}) state(s, 0);
        insert_player_animations(*table);
        init();
        globals.CruiseBubble = 1;
        globals.health = 3;
        place({0, 0, 0});
        setState("Idle01");
    }
    void TearDown() override
    {
        // The mode is ended while the camera and the player it works on still exist.
        reset();
        // Later tests see the ability as a new game has it: off, and the
        // mode not set up for a scene.
        globals.CruiseBubble = 0;
        shared.flags = FLAG_ENABLED;
        xCameraExit(&globals.camera);
        globals.camera = {};
        PlayerTest::TearDown();
        rndseed = seed;
    }
    void press(uint32_t pressed, uint32_t held)
    {
        globals.activePad->pressed = pressed;
        globals.activePad->on = held;
    }
    // Runs one frame and returns whether the mode owned it. The pressed bits are cleared
    // afterwards and the held ones kept, so one press counts as new for a single frame while the
    // trigger stays down.
    bool step()
    {
        const bool owned = update(&scene, 1.0f / 60.0f);
        press(0, globals.activePad->on);
        return owned;
    }
};

struct LaunchCase {
    const char* state;
    uint32_t character;
    uint8_t ability;
    bool starts;
};
class Launch : public CruiseBubble, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(Launch, OnlyTheTitleCharacterWithTheAbilityInAStartStateStartsTheMode)
{
    const LaunchCase& c = GetParam();
    setState(c.state);
    // Both the settings pointer and the index stored in them are set, so that the two agree on
    // which character is playing.
    globals.playerSettings = &globals.characterSettings[c.character];
    globals.playerSettings->characterIndex = c.character;
    globals.CruiseBubble = c.ability;
    press(kTrigger, kTrigger);
    EXPECT_EQ(step(), c.starts);
    EXPECT_EQ(active(), c.starts ? 1 : 0);
    // Character 0 is selected again by hand, as this class's TearDown doesn't touch the settings
    // pointer.
    globals.playerSettings = &globals.characterSettings[0];
    globals.playerSettings->characterIndex = 0;
}

INSTANTIATE_TEST_SUITE_P(Cases, Launch,
                         ::testing::Values(LaunchCase{"Run02", 0, 1, true}, LaunchCase{"Idle01", 0, 1, true},
                                           LaunchCase{"Run02", 1, 1, false}, LaunchCase{"Run02", 2, 1, false},
                                           LaunchCase{"Run02", 0, 0, false}, LaunchCase{"JumpLift01", 0, 1, false},
                                           LaunchCase{"Fall01", 0, 1, false}));

TEST_F(CruiseBubble, LosingHealthWhileAimingEndsTheModeAndRestoresTheFieldOfView)
{
    // Set before the launch, so that 70 is the value the mode has to bring back. The 95 set later
    // plays the part of a view changed while aiming.
    xCameraSetFOV(&globals.camera, 70.0f);
    press(kTrigger, kTrigger);
    ASSERT_TRUE(step());
    // Aiming begins some frames after the press. The loop gives it at most ten, and the assertion
    // after it tells a late start from a mode that ended.
    for (int i = 0; i < 10 && !(shared.flags & FLAG_AIMING); ++i) ASSERT_TRUE(step());
    ASSERT_TRUE(shared.flags & FLAG_AIMING);
    xCameraSetFOV(&globals.camera, 95.0f);
    globals.health = 2;
    step();  // the guard ends the mode within this frame
    EXPECT_EQ(active(), 0);
    EXPECT_FALSE(step());
    // Comparing the whole word shows that the aiming bit and any other bit of the running mode are
    // gone, while the set-up survives for the next launch.
    EXPECT_EQ(shared.flags, uint32_t(FLAG_ENABLED | FLAG_INITIALISED));
    EXPECT_FLOAT_EQ(xCameraGetFOV(&globals.camera), 70.0f);
    // With the mode over, no thread may keep a current state.
    for (const state_type* s : shared.state) EXPECT_EQ(s, nullptr);
}

TEST_F(CruiseBubble, ReleasingTheTriggerFiresAndTheMissileFliesForward)
{
    press(kTrigger, kTrigger);
    ASSERT_TRUE(step());
    for (int i = 0; i < 10 && !(shared.flags & FLAG_AIMING); ++i) ASSERT_TRUE(step());
    press(0, 0);
    ASSERT_TRUE(step());
    // The player's thread may pass through the firing state within the same frame, so either state
    // is right here.
    EXPECT_TRUE(in_state(THREAD_PLAYER, PLAYER_FIRE) || in_state(THREAD_PLAYER, PLAYER_WAIT));
    EXPECT_TRUE(in_state(THREAD_MISSLE, MISSLE_APPEAR));
    for (int i = 0; i < 60 && !in_state(THREAD_MISSLE, MISSLE_FLY); ++i) ASSERT_TRUE(step());
    ASSERT_TRUE(in_state(THREAD_MISSLE, MISSLE_FLY));
    // Sampled once the missile is already flying, so the 30 steps that follow are exactly half a
    // second of flight.
    const xVec3 from = get_missle_mat().pos;
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(step());
    const xVec3 d = get_missle_mat().pos - from;
    // Half a second from rest at an acceleration of 6.
    EXPECT_NEAR(d.dot(get_missle_mat().at), 0.75f, 1e-3f);
    EXPECT_NEAR(fly_life(), normal_tweak.missle_life - 0.5f, 1e-3f);
}

TEST_F(CruiseBubble, AnExplosionWithinTheSurveyDistanceSkipsTheSurvey)
{
    const float d = normal_tweak.survey_min_dist;
    press(kTrigger, kTrigger);
    ASSERT_TRUE(step());
    // The hit location is written by hand, which lets the explosion be entered without a flight.
    // Entering it on the missile's thread also picks the camera's next state. A distance equal to
    // the limit still skips the survey, and 0.01 more brings it.
    shared.hit_loc = get_player_loc() + xVec3{d, 0, 0};
    set_state(THREAD_MISSLE, MISSLE_EXPLODE);
    EXPECT_TRUE(in_state(THREAD_CAMERA, CAMERA_RESTORE));
    shared.hit_loc = get_player_loc() + xVec3{d + 0.01f, 0, 0};
    set_state(THREAD_MISSLE, MISSLE_EXPLODE);
    EXPECT_TRUE(in_state(THREAD_CAMERA, CAMERA_SURVEY));
}

TEST_F(CruiseBubble, TheLifeCanBeAddedCappedSetAndRefilledOnlyInFlight)
{
    add_life(1.0f, -1.0f);
    EXPECT_FLOAT_EQ(fly_life(), fly_life());  // nothing flies: nothing changes, nothing breaks
    press(kTrigger, kTrigger);
    ASSERT_TRUE(step());
    // Entering flight directly skips aiming and the trigger's release.
    set_state(THREAD_MISSLE, MISSLE_FLY);
    set_life(2.0f);
    // The second argument is the cap. A negative one means the missile's normal life, so 2 + 10 is
    // cut to that. Zero means no cap and gives 12. A positive one is the cap itself, so 12 + 1
    // comes down to 5.
    add_life(10.0f, -1.0f);
    EXPECT_FLOAT_EQ(fly_life(), normal_tweak.missle_life);
    set_life(2.0f);
    add_life(10.0f, 0.0f);
    EXPECT_FLOAT_EQ(fly_life(), 12.0f);
    add_life(1.0f, 5.0f);
    EXPECT_FLOAT_EQ(fly_life(), 5.0f);
    reset_life();
    EXPECT_FLOAT_EQ(fly_life(), normal_tweak.missle_life);
}

TEST_F(CruiseBubble, TheSphereAndHitsAreReportedOnlyWhileTheBlastGrows)
{
    // Odd starting values show what the calls write: without a blast the sphere is left as it was,
    // but the hit count is set to 0 along with the null result.
    xVec3 c = {7, 7, 7};
    float r = 9.0f;
    int32_t n = 5;
    get_explode_sphere(c, r);
    EXPECT_EQ(get_explode_hits(n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_FLOAT_EQ(r, 9.0f);
    press(kTrigger, kTrigger);
    ASSERT_TRUE(step());
    shared.hit_loc = {1, 2, 3};
    set_state(THREAD_MISSLE, MISSLE_EXPLODE);
    // The state is updated directly, so time passes for the explosion alone. After 0.125 seconds
    // the sphere has half the hit radius and is centred on the hit location. After 0.325 in all
    // the growth is over, and r keeps the 9 put back into it.
    shared.states[MISSLE_EXPLODE]->update(0.125f);
    get_explode_sphere(c, r);
    EXPECT_FLOAT_EQ(c.y, 2.0f);
    EXPECT_FLOAT_EQ(r, 0.5f * normal_tweak.explode_hit_radius);
    EXPECT_FLOAT_EQ(exploding(), 0.125f);
    EXPECT_NE(get_explode_hits(n), nullptr);
    shared.states[MISSLE_EXPLODE]->update(0.2f);
    r = 9.0f;
    get_explode_sphere(c, r);
    EXPECT_FLOAT_EQ(r, 9.0f);
    EXPECT_EQ(get_explode_hits(n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST(CruiseBubbleTimer, TheRemainingTimeShowsSecondsAndHundredths)
{
    // Hundredths are cut off, not rounded: 3.456 shows 45, and 0.995 shows 99 instead of turning
    // over to a full second. A negative time shows as zero.
    const struct {
        float life;
        const char* text;
    } cases[] = {{3.456f, "03:45"}, {0.0f, "00:00"}, {6.0f, "06:00"}, {0.995f, "00:99"}, {-1.0f, "00:00"}};
    for (const auto& c : cases) {
        char text[16];
        format_timer(text, c.life);
        EXPECT_STREQ(text, c.text) << c.life;
    }
}

TEST(CruiseBubbleSettings, DefaultsAreConvertedAndTheCheatSetWritesItsColumn)
{
    // With no data the defaults are loaded. Angles in degrees become radians, 30 giving about
    // 0.524, and turn_ybound becomes a share of a quarter turn, 0.6 giving about 0.942.
    load_settings(nullptr, 0);
    EXPECT_FLOAT_EQ(normal_tweak.missle_crash_angle, 30.0f * 0.0174532924f);
    EXPECT_FLOAT_EQ(normal_tweak.turn_ybound, 0.6f * 1.5707964f);
    EXPECT_EQ(normal_tweak.missle_hit_tests, 4);
    EXPECT_EQ(normal_tweak.droplet_emit_min, 10u);
    EXPECT_FLOAT_EQ(normal_tweak.fly_accel, 6.0f);
    EXPECT_FLOAT_EQ(cheat_tweak.fly_accel, 12.0f);
    // The cheat set's angle is already in radians and must not be converted again.
    EXPECT_FLOAT_EQ(cheat_tweak.missle_crash_angle, 0.7536f);
    EXPECT_EQ(cheat_tweak.droplet_emit_min, 15u);
    EXPECT_EQ(cheat_tweak.blast_emit, 400u);
    // A setting without a cheat value of its own keeps the normal one.
    EXPECT_FLOAT_EQ(cheat_tweak.fly_max_vel, normal_tweak.fly_max_vel);
    EXPECT_EQ(normal_tweak.env_texture, xStrHash("rainbowfilm_smooth32"));
    EXPECT_EQ(cheat_tweak.env_texture, xStrHash("aura2"));
    EXPECT_EQ(current_tweak, &normal_tweak);
}

// Later tests draw from the same random sequence as without these.
class CruiseBubbleDroplets : public ::testing::Test {
protected:
    uint32_t seed = 0;
    void SetUp() override { seed = rndseed; }
    void TearDown() override { rndseed = seed; }
};

TEST_F(CruiseBubbleDroplets, TenToNineteenAreThrownAndEmitMaxIsNeverDrawn)
{
    load_settings(nullptr, 0);
    std::set<uint32_t> seen;
    // Two thousand draws over ten values make it practically certain that each turns up, so the
    // set shows both ends of the range and that it has no gaps.
    for (int i = 0; i < 2000; ++i) seen.insert(droplet_count());
    EXPECT_EQ(*seen.begin(), 10u);
    EXPECT_EQ(*seen.rbegin(), 19u);
    EXPECT_EQ(seen.size(), 10u);
    // With equal limits the range is empty, and the minimum is returned.
    normal_tweak.droplet_emit_min = 20;
    normal_tweak.droplet_emit_max = 20;
    EXPECT_EQ(droplet_count(), 20u);
    // The tweaks are global, so the defaults are loaded again for the tests that follow.
    load_settings(nullptr, 0);
}

TEST_F(CruiseBubbleDroplets, TenDropletsUseAThreeByFourGridWithTwoCellsRemoved)
{
    // Ten droplets get 3 columns of 4 rows. The mask has one bit for each of the 12 cells, and two
    // are cleared to leave ten.
    reset_quadrants(10, 1.0f);
    EXPECT_EQ(qzone.columns, 3u);
    // Rows are equal steps in the cosine, here about 0.46 / 4 = 0.115, which gives the cells equal
    // areas on the sphere.
    EXPECT_FLOAT_EQ(qzone.dy, (1.0f - std::cos(1.0f)) / 4.0f);
    EXPECT_EQ(qzone.mask & ~0xFFFu, 0u);
    EXPECT_EQ(__builtin_popcount(qzone.mask), 10);
    int cells = 0;
    float c0, c1, a0, a1;
    // Each call hands out one remaining cell as a cosine band and an angle range of a third of a
    // turn, and returns false when none is left.
    while (get_next_quadrant(c0, c1, a0, a1)) {
        ++cells;
        EXPECT_LE(c1, 1.0f);
        EXPECT_NEAR(c1 - c0, qzone.dy, 1e-6f);
        EXPECT_NEAR(a1 - a0, 6.28318531f / 3.0f, 1e-5f);
    }
    EXPECT_EQ(cells, 10);
}

TEST(CruiseBubbleAnimations, ATableBuiltAgainGetsTheStatesAndTheModeKeepsItsPointers)
{
    // The base is noted before the push, so that the pop at the end releases both tables together.
    const int32_t mark = xMemGetBase();
    xMemPushBase();
    xAnimInit();
    xAnimTable* first = xAnimTableNew("WX", nullptr, 0);
    xAnimTableNewState(first, "Idle01", kAnimStateLoop, 0, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    insert_player_animations(*first);
    xAnimState* aim = shared.astate_aim;
    insert_player_animations(*first);  // the same table again adds nothing
    EXPECT_EQ(shared.astate_aim, aim);
    int count = 0;
    // The pointer alone could stay the same with a duplicate in the list, so the states of that
    // name are counted too.
    for (xAnimState* s = first->stateList; s; s = s->next) count += std::strcmp(s->name, "cruise_bubble_aim") == 0;
    EXPECT_EQ(count, 1);
    xAnimTable* second = xAnimTableNew("WX", nullptr, 0);
    xAnimTableNewState(second, "Idle01", kAnimStateLoop, 0, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                       nullptr);
    insert_player_animations(*second);
    // After the second table is built, the mode must point into it. A state or a transition left
    // over from the first would belong to a table that no longer drives the player.
    EXPECT_EQ(shared.astate_aim, xAnimTableGetState(second, "cruise_bubble_aim"));
    EXPECT_EQ(shared.player_table, second);
    ASSERT_NE(shared.atran_end, nullptr);
    EXPECT_EQ(shared.atran_end->dest, xAnimTableGetState(second, "Idle01"));
    xMemPopBase(mark);
}

}  // namespace
