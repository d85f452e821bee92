// The bungee ride: catching a hook in the air, the flight onto it, the hooks
// and drop points it considers, the hook's fade and the settings' ranges.
#include <cstring>
#include <string>

#include "engine/ini/xIni.h"
#include "engine/math/xMath.h"
#include "engine/objects/xDynAsset.h"
#include "game/player/zEntPlayerBungeeStateInternal.h"
#include "platform/memory/iHeapHooks.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;
using namespace bungee_state;

// A hook hanging from a small box at `at`, with detect radius, attach time
// and drop-off search radius.
struct TestHook {
    hook_asset asset = {};
    hook_type hook = {};
    TestHook(xEnt* ent, float detect, float attach, float dropRadius = 10.0f)
    {
        asset.detect_radius = detect;
        asset.attach_time = attach;
        asset.drop_off_radius = dropRadius;
        asset.drop_off_time = 0.5f;
        hook.base.baseType = 61;
        hook.asset = &asset;
        hook.entity = ent;
    }
};

class Bungee : public PlayerTest {
protected:
    uint32_t seed = 0;
    void SetUp() override
    {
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
        shared.hook = nullptr;
        shared.hooks_size = 0;
        PlayerTest::TearDown();
        rndseed = seed;
    }
    xEnt* post(xVec3 at)
    {
        Prop& p = box(at - xVec3{0.1f, 0.1f, 0.1f}, at + xVec3{0.1f, 0.1f, 0.1f});
        p.ent.model->mat->pos = at;  // exactly, whatever the box's rounding
        return &p.ent;
    }
    void offer(TestHook& h)
    {
        shared.hooks[shared.hooks_size++] = &h.hook;
    }
    xVec3 playerPos() const { return globals.player.frame->mat.pos; }
};

TEST_F(Bungee, AHookThirtyUnitsAwayWithAnAttachTimeOfOneTakesThreeSeconds)
{
    const xVec3 from = zEntPlayer_ModelMat()->pos;
    TestHook h(post(from + xVec3{30, 0, 0}), 40.0f, 1.0f);
    offer(h);
    int frames = 0;
    while (frames < 400) {
        ++frames;
        const bool owns = update(&scene, 0.01f);
        if (!owns) break;
        EXPECT_TRUE(active());
    }
    EXPECT_NEAR(frames * 0.01f, 3.0f, 0.011f);
    EXPECT_FALSE(active());
    EXPECT_NEAR(playerPos().x, from.x + 30.0f, 1e-4f);
    EXPECT_NEAR(playerPos().y, from.y, 1e-4f);
    // The ride's pause: the drop-off flight time.
    EXPECT_FLOAT_EQ(shared.post_ride_timer, 0.5f);
    EXPECT_FALSE(landed());
}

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
    EXPECT_EQ(frame()->vel.length(), 0.0f);
}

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
    setState(c.state);
    globals.playerSettings->characterIndex = c.character;
    globals.controlOffMask = c.controlOff;
    EXPECT_EQ(update(&scene, 1.0f / 60.0f), c.catches);
}

INSTANTIATE_TEST_SUITE_P(Table, Catch,
                         ::testing::Values(CatchCase{"JumpLift01", 0, 0, true}, CatchCase{"Run01", 0, 0, false},
                                           CatchCase{"Idle01", 0, 0, false}, CatchCase{"JumpLift01", 1, 0, false},
                                           CatchCase{"JumpLift01", 2, 0, false},
                                           CatchCase{"JumpLift01", 0, 0x4000, true},
                                           CatchCase{"JumpLift01", 0, 0x2, false}));

TEST_F(Bungee, TheFirstAttemptAfterARideOnlyForgetsTheOldHook)
{
    TestHook h(post({0.5f, 2, 0}), 5.0f, 0.01f);
    offer(h);
    ASSERT_TRUE(update(&scene, 1.0f / 60.0f) || !active());
    while (active()) update(&scene, 1.0f / 60.0f);
    shared.post_ride_timer = 0.0f;
    place({0, 2, 0});
    setState("JumpLift01");
    EXPECT_FALSE(update(&scene, 1.0f / 60.0f));
    EXPECT_EQ(shared.hook, nullptr);
    EXPECT_TRUE(update(&scene, 1.0f / 60.0f));
}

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
    scene.objects = nullptr;
    scene.objectCount = 0;
}

TEST_F(Bungee, ADropPointWithoutItsMarkerIsSkipped)
{
    drop_asset d = {};
    d.marker = 0x12345678;
    cache_drop(reinterpret_cast<const xDynAsset&>(d), sizeof d);
    EXPECT_EQ(shared.drops_size, 0);
    cache_drop(reinterpret_cast<const xDynAsset&>(d), 20);
    EXPECT_EQ(shared.drops_size, 0);
}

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
    EXPECT_EQ(m->flags & 0x4000, 0);
    EXPECT_EQ(m->pipeFlags & 0x30, 0u);
    shared.hook = nullptr;
}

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

struct RangeCase {
    const char* line;
    float (*read)();
    float want;
};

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

}  // namespace
