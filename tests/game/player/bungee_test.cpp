// The bungee ride: catching a hook in the air, the flight onto it, the hooks
// and drop points it considers, the hook's fade and the settings' ranges.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/ini/xIni.h"
#include "engine/math/xMath.h"
#include "engine/objects/xDynAsset.h"
#include "engine/collision/xQuickCull.h"
#include "engine/npc/xNPCBasic.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zEntPlayerBungeeStateInternal.h"
#include "platform/memory/iHeapHooks.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;
using namespace bungee_state;

// A hook hanging from a small box at `at`, with detect radius, attach time
// and drop-off search radius.
struct TestHook {
    // The hook points at the asset beside it, so a TestHook must stay where it was built and
    // outlive the pointers that offer() and the tests put into shared.
    hook_asset asset = {};
    hook_type hook = {};
    TestHook(xEnt* ent, float detect, float attach, float dropRadius = 10.0f)
    {
        asset.detect_radius = detect;
        asset.attach_time = attach;
        asset.drop_off_radius = dropRadius;
        asset.drop_off_time = 0.5f;
        // In the order Spring uses below: frequency 1, gravity 10, dive strength 0.5, minimum
        // distance 2, maximum distance 6, damping 0.2.
        asset.vertical = {1.0f, 10.0f, 0.5f, 2.0f, 6.0f, 0.2f};
        asset.horizontal.max_dist = 2.0f;
        asset.detach_pull = 2.0f;
        hook.base.baseType = 61;
        hook.asset = &asset;
        hook.entity = ent;
    }
};

// Puts the player in a jump at height 2 with fresh bungee state. The settings and shared are
// globals that tests write to directly, so SetUp loads the defaults again, and TearDown drops the
// hook pointers before the base fixture is taken down.
class Bungee : public PlayerTest {
protected:
    uint32_t seed = 0;
    void SetUp() override
    {
        // Saved before the base SetUp, so that random draws made while the fixture is built are
        // undone too.
        seed = rndseed;
        PlayerTest::SetUp();
        default_settings();
        init();
        place({0, 2, 0});
        setState("JumpLift01");
    }
    // Later tests draw from the same random sequence as without these.
    void TearDown() override
    {
        // The hook usually lives in the test body, which has ended by now, so shared must not keep
        // its address.
        shared.hook = nullptr;
        shared.hooks_size = 0;
        PlayerTest::TearDown();
        rndseed = seed;
    }
    // Builds a box 0.2 wide around the point and returns its entity, which the fixture's Prop
    // holds. Tests that place a hook exactly at a radius rely on the position being exact.
    xEnt* post(xVec3 at)
    {
        Prop& p = box(at - xVec3{0.1f, 0.1f, 0.1f}, at + xVec3{0.1f, 0.1f, 0.1f});
        p.ent.model->mat->pos = at;  // exactly, whatever the box's rounding
        return &p.ent;
    }
    // Writes straight into the hook list, past init_cache and cache_hook. That lets a test offer a
    // hook with no drop point in reach, which init_cache would leave out.
    void offer(TestHook& h)
    {
        shared.hooks[shared.hooks_size++] = &h.hook;
    }
    xVec3 playerPos() const { return globals.player.frame->mat.pos; }
};

// 30 units take three times the attach time, while the 4 units of
// TheFlightBlendsFromTheJumpOntoTheHook take just the attach time itself.
TEST_F(Bungee, AHookThirtyUnitsAwayWithAnAttachTimeOfOneTakesThreeSeconds)
{
    const xVec3 from = zEntPlayer_ModelMat()->pos;
    TestHook h(post(from + xVec3{30, 0, 0}), 40.0f, 1.0f);
    offer(h);
    int frames = 0;
    // The cap of 400 steps is 4 s, enough for the 3 s flight, and ends the loop if the player does
    // not come to hang.
    while (frames < 400 && !(shared.flags & FLAG_HANGING)) {
        ++frames;
        EXPECT_TRUE(update(&scene, 0.01f));
    }
    // The tolerance is a little over one step of 0.01 s, since summed steps may cross the end one
    // frame early or late.
    EXPECT_NEAR(frames * 0.01f, 3.0f, 0.011f);
    EXPECT_TRUE(active());
    EXPECT_EQ(shared.state->type, STATE_HANGING);
}

// Rides onto the hook and on until the player hangs.
class Hanging : public Bungee {
protected:
    // Held by pointer because post() needs the scene that Bungee::SetUp builds, so the hook cannot
    // be made with the fixture itself.
    std::unique_ptr<TestHook> h;
    hanging_state* hang = nullptr;
    void SetUp() override
    {
        Bungee::SetUp();
        // One unit above the player with an attach time of 0.05 s, so the flight lasts about three
        // frames of 1/60 s and the ten-frame cap leaves room.
        h = std::make_unique<TestHook>(post(zEntPlayer_ModelMat()->pos + xVec3{0, 1, 0}), 5.0f, 0.05f);
        offer(*h);
        for (int i = 0; i < 10 && !(shared.flags & FLAG_HANGING); ++i) update(&scene, 1.0f / 60.0f);
        // A fatal failure here makes gtest skip the test body, which would otherwise use hang
        // while it is still null.
        ASSERT_TRUE(shared.flags & FLAG_HANGING);
        hang = static_cast<hanging_state*>(shared.states[STATE_HANGING]);
    }
    // Replaces the whole mask, so press(0) lets go of every button.
    void press(uint32_t mask) { globals.activePad->pressed = mask; }
};

TEST_F(Hanging, ADiveNeverRaisesTheEnergyAboveTheMaximum)
{
    // Caught at the hook, the player holds more than a bounce from the
    // bottom; the damping takes it below that first.
    for (int i = 0; i < 1200 && hang->energy(hang->loc.y, hang->vel.y) >= hang->max_energy; ++i)
        update(&scene, 1.0f / 60.0f);
    // The loop above may also end by running out of its 20 s. The limit checked below means
    // something only if the player starts under it.
    ASSERT_LT(hang->energy(hang->loc.y, hang->vel.y), hang->max_energy);
    bool dived = false;
    for (int i = 0; i < 600; ++i) {
        // Pressed again on each frame, so a new dive is asked for whenever one can start, and
        // energy added by repeated dives would show.
        press(0x10000);
        ASSERT_TRUE(update(&scene, 1.0f / 60.0f));
        if (hang->dive_timer > 0.0f) dived = true;
        EXPECT_LE(hang->energy(hang->loc.y, hang->vel.y), hang->max_energy + 1e-3f) << "frame " << i;
        // loc is relative to the hook, so y = 0 is the hook's own height and the player must not
        // rise past it.
        EXPECT_LE(hang->loc.y, 0.0f);
    }
    // Without a dive the energy checks above would pass without testing anything.
    EXPECT_TRUE(dived);
}

TEST_F(Hanging, TheBButtonPullsThePlayerUpAndThrowsHimAtTheDropPoint)
{
    drop_asset d = {};
    // drops and drop_locs are parallel arrays: one index names a drop point and its place. This
    // one is about 3.16 from the hook, inside the search radius of 10.
    shared.drops[0] = &d;
    shared.drop_locs[0] = shared.hook_loc + xVec3{3, -1, 0};
    shared.drops_size = 1;
    // One second of swinging brings the player below the hook, so the pull up has a way to go.
    for (int i = 0; i < 60; ++i) update(&scene, 1.0f / 60.0f);
    ASSERT_LT(hang->loc.y, 0.0f);
    press(0x80000);
    update(&scene, 1.0f / 60.0f);
    // The button is down for a single frame. detaching stays set after that and carries the pull
    // to its end without further input.
    press(0);
    EXPECT_EQ(hang->detaching, 1);
    int frames = 0;
    while (active() && frames < 600) {
        update(&scene, 1.0f / 60.0f);
        ++frames;
    }
    EXPECT_FALSE(active());
    // The throw starts at the hook and takes 0.5 s, the hook's drop_off_time. For an offset of (3,
    // -1, 0) that gives x = 3 / 0.5 = 6 and y = -1 / 0.5 + gravity * 0.5 / 2.
    const xVec3 want = calc_drop_off_velocity(shared.hook_loc, shared.drop_locs[0], globals.Gravity, 0.5f);
    EXPECT_NEAR(frame()->vel.x, want.x, 1e-4f);
    EXPECT_NEAR(frame()->vel.y, want.y, 1e-4f);
    EXPECT_NEAR(frame()->mat.pos.y, shared.hook_loc.y, 1e-4f);
    EXPECT_FLOAT_EQ(shared.post_ride_timer, 0.5f);
    // The ride is over, yet the bungee still holds the player's controls while post_ride_timer has
    // time left.
    EXPECT_TRUE(globals.controlOffMask & CONTROL_OWNER_BUNGEE);
}

TEST_F(Hanging, WithoutADropPointTheBButtonDoesNothing)
{
    press(0x80000);
    update(&scene, 1.0f / 60.0f);
    EXPECT_EQ(hang->detaching, 0);
    EXPECT_TRUE(active());
}

TEST_F(Hanging, DeathOnTheCordEndsTheRideAtTheHook)
{
    globals.health = 1;
    hang->last_health = 1;
    // Starting from 0 shows that the 20 s found below come from the fatal hit.
    globals.hurtTimer = 0.0f;
    hang->ouchie(false);
    EXPECT_EQ(globals.health, 0u);
    EXPECT_EQ(hang->dead, 1);
    EXPECT_FLOAT_EQ(globals.hurtTimer, 20.0f);
    int frames = 0;
    while (active() && frames < 2000) {
        update(&scene, 0.05f);
        ++frames;
    }
    // 20 s in steps of 0.05 s are 400 frames, with one frame of slack for rounding in the timer.
    EXPECT_NEAR(frames, 400, 1);  // the 20 s of the death
    EXPECT_NEAR(frame()->mat.pos.y, shared.hook_loc.y, 1e-4f);
}

// Half of the 1 s flight gives a blend of 0.5. With a gravity of 30, for example, the continued
// jump would be at 2 - 3.75 = -1.75, and the middle between that and the hook's height of 2 is
// 0.125.
TEST_F(Bungee, TheFlightBlendsFromTheJumpOntoTheHook)
{
    TestHook h(post({4, 2, 0}), 10.0f, 1.0f);
    offer(h);
    ASSERT_TRUE(update(&scene, 0.5f));
    // Half way: the S-curve's middle, between the continued jump and the hook.
    const float g = globals.Gravity;
    const float jumpY = 2.0f - 0.5f * g * 0.25f;
    EXPECT_NEAR(playerPos().x, 2.0f, 1e-4f);
    EXPECT_NEAR(playerPos().y, jumpY + (2.0f - jumpY) * 0.5f, 1e-4f);
    // The flight sets the position itself. A velocity left in the frame could move the player a
    // second time.
    EXPECT_EQ(frame()->vel.length(), 0.0f);
}

// One attempt at a catch: the animation state, the character index, the mask of control locks and
// whether update() should start a ride.
struct CatchCase {
    const char* state;
    int32_t character;
    uint32_t controlOff;
    bool catches;
};

class Catch : public Bungee, public ::testing::WithParamInterface<CatchCase> {};

TEST_P(Catch, OnlyTheTitleCharacterInTheAirAndInControlCatchesAHook)
{
    const CatchCase& c = GetParam();
    TestHook h(post({1, 2, 0}), 5.0f, 1.0f);
    offer(h);
    // Replaces the jump state that Bungee::SetUp has set, so each row decides whether the player
    // counts as in the air.
    setState(c.state);
    globals.playerSettings->characterIndex = c.character;
    globals.controlOffMask = c.controlOff;
    EXPECT_EQ(update(&scene, 1.0f / 60.0f), c.catches);
}

// The first row is a catch and each later row changes one condition of it. The two masks show that
// a lock on control does not block a catch by itself: 0x4000 lets it through, 0x2 does not.
INSTANTIATE_TEST_SUITE_P(Table, Catch,
                         ::testing::Values(CatchCase{"JumpLift01", 0, 0, true}, CatchCase{"Run01", 0, 0, false},
                                           CatchCase{"Idle01", 0, 0, false}, CatchCase{"JumpLift01", 1, 0, false},
                                           CatchCase{"JumpLift01", 2, 0, false},
                                           CatchCase{"JumpLift01", 0, 0x4000, true},
                                           CatchCase{"JumpLift01", 0, 0x2, false}));

// stop() leaves shared.hook set. The next update() finds the player in reach of a hook but just
// clears that pointer and returns false, and the update() after it can catch the same hook again.
TEST_F(Bungee, TheFirstAttemptAfterARideOnlyForgetsTheOldHook)
{
    TestHook h(post({0.5f, 2, 0}), 5.0f, 0.01f);
    offer(h);
    ASSERT_TRUE(update(&scene, 1.0f / 60.0f));
    stop();
    EXPECT_FALSE(active());
    // The wait after a ride is cut short, so that the remembered hook is all that holds back the
    // catch.
    shared.post_ride_timer = 0.0f;
    place({0, 2, 0});
    setState("JumpLift01");
    EXPECT_FALSE(update(&scene, 1.0f / 60.0f));
    EXPECT_EQ(shared.hook, nullptr);
    EXPECT_TRUE(update(&scene, 1.0f / 60.0f));
}

// The radius test includes its edge: distance 3 with radius 3 gives index 0. The hooks at distance
// 2 are nearer, and index 1 keeps its place because an equal distance does not replace it. From
// (0, 10, 0) all three are out of reach, which gives -1.
TEST_F(Bungee, AHookExactlyAtItsDetectRadiusQualifiesAndTheFirstOfTwoEqualOnesWins)
{
    TestHook far(post({3, 0, 0}), 3.0f, 1.0f), first(post({0, 0, 2}), 2.0f, 1.0f),
        second(post({0, 0, -2}), 2.0f, 1.0f);
    offer(far);
    EXPECT_EQ(find_nearest_hook({0, 0, 0}), 0);
    offer(first);
    offer(second);
    EXPECT_EQ(find_nearest_hook({0, 0, 0}), 1);
    EXPECT_EQ(find_nearest_hook({0, 10, 0}), -1);
}

// Unlike a hook's detect radius, the search radius leaves out its edge: distance 5 with radius 5
// fails, 4.5 passes. On success the place and both values of the drop are copied into shared.
TEST_F(Bungee, ADropPointExactlyAtTheSearchRadiusDoesNotQualify)
{
    TestHook h(post({0, 0, 0}), 1.0f, 1.0f, 5.0f);
    shared.hook = &h.hook;
    shared.hook_loc = {0, 0, 0};
    drop_asset near = {}, edge = {};
    shared.drops[0] = &edge;
    shared.drop_locs[0] = {5, 0, 0};
    shared.drops_size = 1;
    EXPECT_FALSE(find_drop_off());
    near.value0 = 7;
    near.value1 = 0.25f;
    shared.drops[1] = &near;
    shared.drop_locs[1] = {0, -4.5f, 0};
    shared.drops_size = 2;
    EXPECT_TRUE(find_drop_off());
    EXPECT_FLOAT_EQ(shared.drop_loc.y, -4.5f);
    EXPECT_EQ(shared.drop_value0, 7u);
    EXPECT_FLOAT_EQ(shared.drop_value1, 0.25f);
    // h is destroyed at the end of this body, before TearDown runs.
    shared.hook = nullptr;
}

TEST_F(Bungee, AHookWithoutADropPointInReachIsLeftOut)
{
    TestHook h(post({0, 0, 0}), 1.0f, 1.0f, 5.0f);
    xBase* objects[1] = {&h.hook.base};
    scene.objects = objects;
    scene.objectCount = 1;
    init_cache();
    EXPECT_EQ(shared.hooks_size, 0);
    // The scene belongs to the fixture and the array to this body, so the pointer is taken back
    // before the array is gone.
    scene.objects = nullptr;
    scene.objectCount = 0;
}

// cache_drop gets a general dynamic asset and its size, so it must tell from the contents whether
// this is a drop point. A marker that does not match leaves the list as it was.
TEST_F(Bungee, ADropPointWithoutItsMarkerIsSkipped)
{
    drop_asset d = {};
    d.marker = 0x12345678;
    cache_drop(reinterpret_cast<const xDynAsset&>(d), sizeof d);
    EXPECT_EQ(shared.drops_size, 0);
    cache_drop(reinterpret_cast<const xDynAsset&>(d), 20);
    EXPECT_EQ(shared.drops_size, 0);
}

// load() refuses the asset when the given size is too small for it, leaving asset null and the
// links cleared. cache_hook must then pass over such a hook instead of reading its asset.
TEST_F(Bungee, AHookAssetTooShortIsNeverOffered)
{
    alignas(4) uint8_t bytes[sizeof(hook_asset)] = {};
    xDynAsset& a = *reinterpret_cast<xDynAsset*>(bytes);
    a.base.id = 0x484F4F4B;
    a.base.linkCount = 3;  // links would lie past the short asset
    hook_type h = {};
    load(h.base, a, 100);
    EXPECT_EQ(h.asset, nullptr);
    EXPECT_EQ(h.base.linkCount, 0);
    EXPECT_EQ(h.base.links, nullptr);
    cache_hook(h);
    EXPECT_EQ(shared.hooks_size, 0);
}

TEST_F(Bungee, TheFastestHookFadeEndsInOneFrame)
{
    TestHook h(post({0, 0, 0}), 1.0f, 1.0f);
    xModelInstance* m = h.hook.entity->model;
    ASSERT_NE(m, nullptr);
    m->alpha = 1.0f;
    shared.hook = &h.hook;
    // The lowest value the settings allow. It is shorter than one frame of 1/60 s, so a single
    // update steps past the end of the fade and the alpha must stop exactly at its target.
    fixed.hook_fade_time = 0.01f;
    fixed.hook_fade_alpha = 0.3f;
    fade_hook_out();
    EXPECT_TRUE(m->flags & 0x4000);
    fade_hook_update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(m->alpha, 0.3f);
    EXPECT_EQ(shared.flags & FLAG_FADING_OUT, 0u);
    fade_hook_in();
    fade_hook_update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(m->alpha, 1.0f);
    // Once the hook is opaque again, the flags that the fade put on the model must be gone as
    // well.
    EXPECT_EQ(m->flags & 0x4000, 0);
    EXPECT_EQ(m->pipeFlags & 0x30, 0u);
    shared.hook = nullptr;
}

// Keeps the text and the parsed result together. The parser is handed the member's own buffer,
// which lives as long as ini, and the destructor gives the result back.
struct IniFile {
    std::string text;
    xIniFile* ini = nullptr;
    explicit IniFile(const std::string& t) : text(t)
    {
        // The reader takes its block from the platform heap.
        if (!psGetMemoryFunctions()->rwmalloc) ConsoleInitMemorySystem(&MemoryFunctions);
        ini = xIniParse(text.data(), int32_t(text.size()));
    }
    ~IniFile() { xIniDestroy(ini); }
};

// read is a plain function pointer to a lambda without captures, so each row can name its own
// field of fixed and read it after loading.
struct RangeCase {
    const char* line;
    float (*read)();
    float want;
};

// Values outside a range move to its nearest limit, as 0.2 becomes 0.51 and -3 becomes 0.01. A
// spring of 40 lies inside its range and is kept, and an unknown key leaves the camera speed at
// its default of 10.
TEST_F(Bungee, SettingsAreClampedIntoTheirRanges)
{
    const RangeCase cases[] = {
        {"WX.state.bungee.hook_fade_time=0", [] { return fixed.hook_fade_time; }, 0.01f},
        {"WX.state.bungee.damage_rot=1", [] { return fixed.damage_rot; }, 10.0f},
        {"WX.state.bungee.dive.max_dist=0.2", [] { return fixed.dive.max_dist; }, 0.51f},
        {"WX.state.bungee.dive.time=-3", [] { return fixed.dive.time; }, 0.01f},
        {"WX.state.bungee.horizontal.decay=2", [] { return fixed.horizontal.decay; }, 1.0f},
        {"WX.state.bungee.turn.spring=40", [] { return fixed.turn.spring; }, 40.0f},
        {"WX.state.bungee.other=1", [] { return fixed.camera.speed; }, 10.0f},
    };
    for (const RangeCase& c : cases) {
        IniFile f(std::string(c.line) + "\n");
        ASSERT_NE(f.ini, nullptr);
        load_settings(*f.ini);
        EXPECT_FLOAT_EQ(c.read(), c.want) << c.line;
    }
}

// The spring of a hook: frequency 1, gravity 10, min distance 2, max 6.
struct Spring : hanging_state {
    // Needs no scene or player: it fills the vertical settings, and reset_props_vertical derives
    // top, bottom, rest, damp, freq and max_energy from them. Call that again after changing a
    // setting.
    Spring(float damp, float diveStrength = 0.5f) : hanging_state(STATE_HANGING)
    {
        hook.vertical = {1.0f, 10.0f, diveStrength, 2.0f, 6.0f, damp};
        reset_props_vertical();
    }
    int32_t update(xScene&, float&) override { return STATE_HANGING; }
};

struct TopCase {
    float damp;
    float top;
};

class SpringTop : public ::testing::TestWithParam<TopCase> {};

// top is chosen so that a bounce from the bottom, after its damping, just reaches the minimum
// distance. With damping 0.5, e is about 0.257 and top about 0.367, so rest is -2.817. The bottom
// lies 3.183 below that, and 3.183 * 0.257 = 0.817 above rest is -2. Damping above 1 gives the
// same top as 1.
TEST_P(SpringTop, TheTopFollowsTheDamping)
{
    const Spring s(GetParam().damp);
    EXPECT_NEAR(s.top, GetParam().top, 1e-5f);
    EXPECT_FLOAT_EQ(s.bottom, -6.0f);
    EXPECT_FLOAT_EQ(s.rest, (s.top + s.bottom) / 2);
    EXPECT_FLOAT_EQ(s.max_energy, s.energy(s.bottom, 0.0f));
}

// e = exp(-pi z sqrt(1 - z^2)); top = (2 t0 + bottom (e - 1)) / (1 + e).
INSTANTIATE_TEST_SUITE_P(Table, SpringTop,
                         ::testing::Values(TopCase{0.0f, -2.0f}, TopCase{1.0f, -2.0f}, TopCase{2.0f, -2.0f},
                                           TopCase{0.5f, (-4.0f + -6.0f * (std::exp(-3.14159265f * 0.5f * std::sqrt(0.75f)) - 1.0f)) /
                                                             (1.0f + std::exp(-3.14159265f * 0.5f * std::sqrt(0.75f)))}));

TEST(SpringStep, AnUndampedBounceKeepsItsEnergyAndACriticalOneTakesTheLimit)
{
    Spring free(0.0f);
    float y = free.bottom, v = 0.0f;
    for (int i = 0; i < 100; ++i) free.calc_movement(y, v, 0.05f);
    EXPECT_NEAR(free.energy(y, v), free.max_energy, 1e-3f * std::fabs(free.max_energy) + 1e-3f);
    Spring critical(1.0f);
    // At critical damping the oscillation frequency is 0, so a solution that divides by it has no
    // value and calc_movement must use the limit. The finite check below guards that, and after 20
    // s the player has settled at rest, -4.
    ASSERT_EQ(critical.freq, 0.0f);
    y = critical.bottom;
    v = 0.0f;
    for (int i = 0; i < 400; ++i) critical.calc_movement(y, v, 0.05f);
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_NEAR(y, critical.rest, 1e-3f);
}

// 0.1 * 5 gives 0.5. The second call would give 2.5 and is held at 1, where the frequency becomes
// 0.
TEST(SpringStep, DeathDampsFiveTimesAsHardButNoMoreThanCritically)
{
    Spring s(0.1f);
    s.multiply_dampening(5.0f);
    EXPECT_FLOAT_EQ(s.damp, 0.5f);
    s.multiply_dampening(5.0f);
    EXPECT_FLOAT_EQ(s.damp, 1.0f);
    EXPECT_EQ(s.freq, 0.0f);
}

TEST(SpringStep, AVelocityNeverCarriesMoreThanTheEnergyAsked)
{
    const Spring s(0.2f);
    const float v = s.spring_velocity(s.rest, -1.0f, s.max_energy);
    EXPECT_LT(v, 0.0f);
    EXPECT_NEAR(s.energy(s.rest, v), s.max_energy, 1e-3f);
    // At the bottom the position alone already holds more than the energy asked. No real speed
    // fits, so the result is 0 and not the root of a negative number.
    EXPECT_EQ(s.spring_velocity(s.bottom, 1.0f, s.energy(s.bottom, 0.0f) - 1.0f), 0.0f);
}

// Here v is (3.75, 7, -5): y is -4 / 0.8 plus 30 * 0.8 / 2 to make up for the fall. A flight time
// of 0 gives a zero vector instead of a division by zero.
TEST(DropOff, TheFlightReachesTheDropPointInItsTime)
{
    const xVec3 from = {1, 5, 2}, to = {4, 1, -2};
    const float g = 30.0f, t = 0.8f;
    const xVec3 v = calc_drop_off_velocity(from, to, g, t);
    const xVec3 at = from + v * t + xVec3{0.0f, -0.5f * g * t * t, 0.0f};
    EXPECT_NEAR(at.x, to.x, 1e-4f);
    EXPECT_NEAR(at.y, to.y, 1e-4f);
    EXPECT_NEAR(at.z, to.z, 1e-4f);
    EXPECT_EQ(calc_drop_off_velocity(from, to, g, 0.0f).length(), 0.0f);
}

// The ride's camera over a hook at the origin with a rest distance of 4.
struct CameraRig : Spring {
    // speed goes into the global settings, while turn and rollSpeed belong to this rig's hook.
    // With two rigs alive, the speed given last holds for both.
    CameraRig(float speed, float turn, float rollSpeed) : Spring(0.2f)
    {
        hook.camera.rest_dist = 4.0f;
        hook.camera.turn_speed = turn;
        hook.camera.roll_speed = rollSpeed;
        fixed.camera.speed = speed;
        reset_props_camera();
    }
};

class HangingCamera : public Bungee {
protected:
    void SetUp() override
    {
        Bungee::SetUp();
        // With the hook at the origin, positions relative to it and world positions are the same
        // numbers.
        shared.hook_loc = {0, 0, 0};
    }
};

struct AimCase {
    xVec3 loc;
    xVec3 cam;
    const char* what;
};

class CameraAim : public HangingCamera, public ::testing::WithParamInterface<AimCase> {};

TEST_P(CameraAim, TheCameraSitsOnTheHooksSideOfThePlayer)
{
    const AimCase& c = GetParam();
    // The huge camera speed brings the camera to its target within the one frame that is run. For
    // the player at (3, -4, 0), 5 from the hook, the target is 4 back along the cord: (3 - 2.4, -4
    // + 3.2, 0) = (0.6, -0.8, 0).
    CameraRig rig(1e9f, 1.0f, 1.0f);
    rig.loc = c.loc;
    rig.vel = {0, 0, 0};
    rig.update_camera(1.0f / 60.0f);
    EXPECT_NEAR(rig.cam_loc.x, c.cam.x, 1e-4f) << c.what;
    EXPECT_NEAR(rig.cam_loc.y, c.cam.y, 1e-4f) << c.what;
    EXPECT_NEAR(rig.cam_loc.z, c.cam.z, 1e-4f) << c.what;
    EXPECT_NEAR(globals.camera.mat.pos.y, c.cam.y, 1e-4f) << c.what;
    // A turn speed of 1: the view is on the player at once.
    const xVec3 want = (c.loc - c.cam) * (1.0f / (c.loc - c.cam).length());
    EXPECT_NEAR(rig.cam_dir.x, want.x, 1e-4f);
    EXPECT_NEAR(rig.cam_dir.y, want.y, 1e-4f);
}

// Within the rest distance the direction blends toward straight down:
// loc (1.2, -1.6, 0), t = 0.5, d = unit(0.3, -0.9, 0).
INSTANTIATE_TEST_SUITE_P(
    Table, CameraAim,
    ::testing::Values(AimCase{{1, 0, 0}, {1, 4, 0}, "level with the hook: straight above"},
                      AimCase{{0, -6, 0}, {0, -2, 0}, "far below: above him along the cord"},
                      AimCase{{3, -4, 0}, {0.6f, -0.8f, 0}, "far out: back along the cord"},
                      AimCase{{1.2f, -1.6f, 0},
                              {1.2f - 4 * 0.3f / std::sqrt(0.9f), -1.6f + 4 * 0.9f / std::sqrt(0.9f), 0},
                              "near the hook: blended toward straight down"}));

// Just the place is frozen. The comparison is exact because a speed of 0 must add nothing at all,
// not merely a small step.
TEST_F(HangingCamera, ACameraSpeedOfZeroFreezesItsPlace)
{
    CameraRig rig(0.0f, 0.5f, 1.0f);
    rig.cam_loc = {2, 1, 3};
    rig.loc = {0, -5, 0};
    for (int i = 0; i < 10; ++i) rig.update_camera(1.0f / 60.0f);
    EXPECT_EQ(rig.cam_loc.x, 2.0f);
    EXPECT_EQ(rig.cam_loc.y, 1.0f);
    EXPECT_EQ(rig.cam_loc.z, 3.0f);
}

// A roll speed of 1 removes the whole roll of 0.7 in one call, and a roll speed of 0 leaves it
// untouched after 51 calls.
TEST_F(HangingCamera, TheRollSpeedDecidesHowLongTheRollCorrectionLasts)
{
    CameraRig quick(1.0f, 0.5f, 1.0f), never(1.0f, 0.5f, 0.0f);
    quick.roll = never.roll = 0.7f;
    quick.cam_dir = never.cam_dir = {0, -0.5f, 0.866f};
    quick.rotate_camera();
    never.rotate_camera();
    EXPECT_EQ(quick.roll, 0.0f);
    for (int i = 0; i < 50; ++i) never.rotate_camera();
    EXPECT_FLOAT_EQ(never.roll, 0.7f);
}

// A sentry-like NPC that counts the damage it takes.
class CountingNpc : public zNPCCommon {
public:
    explicit CountingNpc(xVec3 at) : zNPCCommon(0)
    {
        base.id = 0x7777;
        base.baseType = 43;
        base.eventHandler = NPC_entwrap_event;
        base.flags = XBASE_ENTITY | XBASE_ENABLED;
        chkby = penby = 0x10;
        bound.type = k_XBOUNDTYPE_SPHERE;
        bound.sph = {at, 0.5f};
        // The cull data is derived from the bound, so it has to be computed after the sphere is
        // set.
        xQuickCullForBound(&bound.qcd, &bound);
    }
    // Damage is counted and has no effect on healthy, so a test decides by itself when the NPC is
    // defeated.
    void Damage(uint32_t, xBase*, const xVec3*) override { ++damaged; }
    int32_t IsHealthy() override { return healthy; }
    int damaged = 0;
    int32_t healthy = 1;
};

// Each axis outside the box adds 1 or -1 to the normal, however far out it is, while the push
// holds the real distance. (2.5, -7, 0) is 0.5 too far in x and 1 too low: the push is (-0.5, 1,
// 0), and the normal (-1, 1, 0) is scaled by 1 / sqrt(2).
TEST(BungeeBoundary, EachAxisOutOfTheBoxPushesBackAndTheNormalIsScaledToUnitLength)
{
    struct probe : hanging_state {
        probe() : hanging_state(STATE_HANGING) {}
        int32_t update(xScene&, float&) override { return STATE_HANGING; }
    } h;
    h.hook.horizontal.max_dist = 2.0f;
    h.top = -1.0f;
    h.bottom = -6.0f;
    const struct {
        xVec3 p;
        bool hit;
        xVec3 n, push;
    } cases[] = {
        {{0, -3, 0}, false, {0, 0, 0}, {0, 0, 0}},
        {{2.5f, -3, 0}, true, {-1, 0, 0}, {-0.5f, 0, 0}},
        {{2.5f, -7, 0}, true, {-0.7071068f, 0.7071068f, 0}, {-0.5f, 1, 0}},
        {{-3, 0, 4}, true, {0.5773503f, -0.5773503f, -0.5773503f}, {1, -1, -2}},
        {{2, -1, -2}, false, {0, 0, 0}, {0, 0, 0}},  // on the edges is inside
    };
    for (const auto& c : cases) {
        // Filled with 9 so that a component hit_boundary failed to write would show up.
        xVec3 n = {9, 9, 9}, push = {9, 9, 9};
        EXPECT_EQ(h.hit_boundary(n, push, c.p), c.hit) << c.p.x << " " << c.p.y << " " << c.p.z;
        if (!c.hit) continue;
        EXPECT_NEAR(n.x, c.n.x, 1e-6f);
        EXPECT_NEAR(n.y, c.n.y, 1e-6f);
        EXPECT_NEAR(n.z, c.n.z, 1e-6f);
        EXPECT_FLOAT_EQ(push.x, c.push.x);
        EXPECT_FLOAT_EQ(push.y, c.push.y);
        EXPECT_FLOAT_EQ(push.z, c.push.z);
    }
}

TEST_F(Hanging, AnNpcIsStruckOncePerFrameAndADefeatedOneLetsThePlayerThrough)
{
    // The extreme speeds settle both limits in advance: any speed is enough to strike the NPC, and
    // none is enough to hurt the player.
    hang->hit_vel = -1e38f;
    hang->damage_vel = 1e38f;
    hang->hit_loss = 0.25f;
    CountingNpc npc(shared.hook_loc);
    // hits counts the passes that met this NPC within one frame. Damage is dealt when it is still
    // 0, so an entry starting at 0 stands for a new frame.
    ent_info entry = {&npc, 0};
    const xCollis coll = {};
    EXPECT_FLOAT_EQ(hang->trigger_collision(entry, 1.0f, coll), 1.0f);
    EXPECT_FLOAT_EQ(hang->trigger_collision(entry, 1.0f, coll), 1.0f);
    EXPECT_EQ(npc.damaged, 1);
    EXPECT_EQ(entry.hits, 2);
    npc.healthy = 0;
    ent_info fresh = {&npc, 0};
    EXPECT_FLOAT_EQ(hang->trigger_collision(fresh, 1.0f, coll), 0.25f);  // struck and defeated: the hit loss
    EXPECT_FLOAT_EQ(hang->trigger_collision(fresh, 1.0f, coll), 0.0f);   // later passes go through
    EXPECT_EQ(npc.damaged, 2);
    // Below the hit speed nothing is struck.
    hang->hit_vel = 2.0f;
    ent_info slow = {&npc, 0};
    // The NPC is still defeated here, but without a strike it stays as solid as a healthy one.
    EXPECT_FLOAT_EQ(hang->trigger_collision(slow, 1.0f, coll), 1.0f);
    EXPECT_EQ(npc.damaged, 2);
}

TEST_F(Hanging, ANinthPassNeverRuns)
{
    // The player squeezed between two walls closer than his width: each push
    // out of one drives him into the other.
    hang->loc = {0, (hang->top + hang->bottom) * 0.5f, 0};
    // With the last position equal to the current one and no velocity, the pushes from the walls
    // are what moves the player.
    hang->last_loc = hang->loc;
    hang->vel = {0, 0, 0};
    hang->damage_vel = 1e38f;
    const xVec3 at = shared.hook_loc + hang->loc;
    Prop& east = box(at + xVec3{0.2f, -2, -2}, at + xVec3{2, 2, 2});
    Prop& west = box(at + xVec3{-2, -2, -2}, at + xVec3{-0.2f, 2, 2});
    east.ent.chkby = east.ent.penby = west.ent.chkby = west.ent.penby = 0x10;
    hang->update_collision(scene, 1.0f / 60.0f);
    // The loop stops after eight passes even though the player still touches a wall. Each wall is
    // entered in the list once, however many passes hit it.
    EXPECT_EQ(hang->repaths, 8);
    EXPECT_EQ(hang->ents_size, 2);
}

TEST_F(Hanging, APassThatMovesNothingEndsTheLoop)
{
    // In the open, above the floor and inside the box around the hook.
    hang->top = 0.0f;
    hang->loc = {0, 1.5f - shared.hook_loc.y, 0};
    hang->last_loc = hang->loc;
    hang->update_collision(scene, 1.0f / 60.0f);
    EXPECT_EQ(hang->repaths, 1);
}

// 0x40 is the hit bit, and 0x2, 0x8, 0x20 and 0x80 stand for dive, top, bottom and death. Death
// wins over a dive, as 0xC2 shows, and the cycle is taken when none of them is set.
TEST(BungeeHitExits, EachExitClearsTheHitBitAndTestsItsPose)
{
    const struct {
        uint32_t flags;
        bool dive, top, bottom, cycle, death;
    } cases[] = {
        {0x40, false, false, false, true, false},  {0x42, true, false, false, false, false},
        {0x48, false, true, false, false, false},  {0x60, false, false, true, false, false},
        {0xC2, false, false, false, false, true},  {0xC0, false, false, false, false, true},
    };
    using check = uint32_t (*)(xAnimTransition*, xAnimSingle*, void*);
    const check checks[5] = {check_anim_hit_to_dive, check_anim_hit_to_top, check_anim_hit_to_bottom,
                             check_anim_hit_to_cycle, check_anim_hit_to_death};
    for (const auto& c : cases) {
        const bool want[5] = {c.dive, c.top, c.bottom, c.cycle, c.death};
        for (int i = 0; i < 5; ++i) {
            // Set again before each check, because a check clears the hit bit even when it answers
            // no.
            shared.anim_flags = c.flags;
            EXPECT_EQ(checks[i](nullptr, nullptr, nullptr) != 0, want[i]) << std::hex << c.flags << " exit " << i;
            EXPECT_EQ(shared.anim_flags, c.flags & ~0x40u);
        }
    }
    shared.anim_flags = 0;
}

TEST_F(Hanging, ADiveEndingInTheTopZonePassesToTheTopPoseAndInTheMiddleUndives)
{
    hang->dive_timer = 0.0f;
    // Negative, since the bottom lies below the top. Adding a fraction of it to top therefore goes
    // down: 0 is the top and 1 the bottom.
    const float span = hang->bottom - hang->top;
    hang->loc.y = hang->top;  // frac 0, in the top zone
    shared.anim_flags = 0x2;
    hang->update_animation(0.0f);
    EXPECT_EQ(shared.anim_flags, 0x8u);  // entered the top pose, no undive
    hang->loc.y = hang->top + 0.5f * span;
    shared.anim_flags = 0x2;
    hang->update_animation(0.0f);
    EXPECT_EQ(shared.anim_flags, 0u);  // the undive back to the cycle
    // While the hit reaction plays no height request starts anything.
    hang->loc.y = hang->top;
    shared.anim_flags = 0x40;
    hang->update_animation(0.0f);
    EXPECT_EQ(shared.anim_flags, 0x40u);
    shared.anim_flags = 0;
}

}  // namespace
