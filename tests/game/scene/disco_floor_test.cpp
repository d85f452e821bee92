// Disco floors in a scene: four tiles of three variants each, stepped
// through their states; the events that steer them; assets whose offsets,
// counts or tiles do not hold together.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/objects/xObjAsset.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zDiscoFloor.h"
#include "game/worldobj/zEntSimpleObj.h"
#include "scene_disc.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/rw_shapes.h"

namespace {

z_disco_floor* floorNamed(const char* name) {
    return reinterpret_cast<z_disco_floor*>(zSceneFindObject(xStrHash(name)));
}

// Tiles "OFF1".."OFF4", "TRN1".., "ON1".. in a row along x.
std::string tiles() {
    std::string t;
    const char* kinds[3] = {"OFF", "TRN", "ON"};
    for (const char* k : kinds)
        for (int i = 1; i <= 4; ++i)
            t += std::string("entity ") + k + std::to_string(i) + " SIMP 11 1 model=D_BOX pos=" + std::to_string(2 * i) +
                 ",0,0 u32:0 u32:0 u8:2 u8:0 u8:0 u8:0\n";
    return t;
}

// A floor's fields: flags, the two delays, then its names, table and masks.
// The names lie at 0x24, 0x2C and 0x34 from the asset plus 8 (each padded
// to 8 bytes), the table at 0x3C, the masks (one byte for four tiles) after.
std::string floorLine(const char* name, uint32_t flags, int tileCount, const std::vector<uint8_t>& masks,
                      const char* off = "OFF1", uint32_t stateCount = ~0u, uint32_t tableOff = 0x3C) {
    const uint32_t states = stateCount == ~0u ? uint32_t(masks.size()) : stateCount;
    std::string s = std::string("object ") + name + " DSCO 56 1 u32:" + std::to_string(flags) +
                    " f32:0.25 f32:1 u32:0x24 u32:0x2C u32:0x34 u32:" + std::to_string(tileCount) +
                    " u32:" + std::to_string(tableOff) + " u32:" + std::to_string(states) + " str:" + off +
                    " str:TRN1 str:ON01";
    const uint32_t masksAt = 0x3C + 4 * uint32_t(masks.size());
    for (size_t i = 0; i < masks.size(); ++i) s += " u32:" + std::to_string(masksAt + i);
    for (uint8_t m : masks) s += " u8:" + std::to_string(m);
    return s + "\n";
}

// Codes of four tiles in a byte: tile 0 in the lowest bits.
constexpr uint8_t codes(int a, int b, int c, int d) { return uint8_t(a | b << 2 | c << 4 | d << 6); }

class SceneDisco : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rwshapes::ShapeOptions o;
        RpClump* c = rwshapes::makeBox(o);
        pkgtool::AssetSpec box;
        box.id = xStrHash("D_BOX");
        box.type = pkgtool::TypeCode("MODL");
        box.data = rwshapes::clumpStream(c);
        box.align = 32;
        RpClumpDestroy(c);
        const std::vector<uint8_t> three = {codes(1, 0, 0, 0), codes(0, 1, 0, 0), codes(0, 0, 1, 1)};
        scenedisc::BuildSceneDisc(
            "disco", "DF01",
            tiles() + floorLine("LOOPING", 3, 4, three) + floorLine("ONCE", 2, 4, three) +
                floorLine("RANDOM", 2, 4, {codes(2, 2, 2, 2)}) +
                // A first name past the asset's end, a state table past it, no
                // states, a tile more than the scene holds (and a last mask past
                // the end), more tiles than a floor may have.
                "object BADNAME2 DSCO 56 1 u32:2 f32:0.25 f32:1 u32:0x7FFF u32:0x2C u32:0x34 u32:4 u32:0x3C u32:1 "
                "str:OFF1 str:TRN1 str:ON01 u32:0x40 u8:1\n" +
                floorLine("BADTABLE", 2, 4, three, "OFF1", 1000000) + floorLine("NOSTATES", 2, 4, {}) +
                floorLine("SHORT", 2, 5, {codes(1, 1, 1, 1), 1, 0}) +
                floorLine("HUGE", 2, 0x7FFFFFFF, three) +
                "entity PROBE SIMP 11 1 model=D_BOX pos=100,0,0 u32:0 u32:0 u8:0 u8:0 u8:0 u8:0\n",
            {box});
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("disco"); }
    void SetUp() override {
        z_disco_floor::reset_random();
        scenedisc::EnterScene("DF01");
        zSceneSetup();
        ASSERT_NE(floorNamed("LOOPING"), nullptr);
    }
    void TearDown() override { scenedisc::LeaveScene(); }

    static void step(z_disco_floor* f, float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) z_disco_floor::update(&f->base, g_xSceneCur, dt);
    }
    static bool shown(const char* tile) {
        const xEnt* e = reinterpret_cast<const xEnt*>(zSceneFindObject(xStrHash(tile)));
        return (e->flags & XENT_VISIBLE) && (e->chkby & 0x18) == 0x18;
    }
};

TEST_F(SceneDisco, TilesShowTheirStateAndOnlyTheShownOneIsSolid) {
    z_disco_floor* f = floorNamed("LOOPING");
    EXPECT_TRUE(f->enabled);
    EXPECT_EQ(f->tiles_size, 4u);
    f->refresh_state();  // the floors of this scene share their tiles
    EXPECT_TRUE(shown("ON1"));
    EXPECT_FALSE(shown("OFF1"));
    EXPECT_TRUE(shown("OFF2"));
    EXPECT_FALSE(shown("ON2"));
    EXPECT_FALSE(shown("TRN2"));
    // Tiles are drawn by the floor alone.
    for (const char* t : {"OFF1", "TRN3", "ON4"})
        EXPECT_EQ(reinterpret_cast<zEntSimpleObj*>(zSceneFindObject(xStrHash(t)))->sflags, 16u) << t;
}

// Each tile's sphere lies on its own tile (the tiles stand along x at 2, 4,
// 6, 8), and the floor's bound round all of them.
TEST_F(SceneDisco, TileSpheresLieOnTheirTiles) {
    z_disco_floor* f = floorNamed("LOOPING");
    for (int k = 0; k < 3; ++k)
        for (uint32_t i = 0; i < f->tiles_size; ++i) {
            EXPECT_FLOAT_EQ(f->tiles[k][i].sphere.center.x, 2.0f * float(i + 1)) << k << " " << i;
            EXPECT_FLOAT_EQ(f->tiles[k][i].sphere.center.z, 0.0f) << k << " " << i;
        }
    EXPECT_FLOAT_EQ(f->bound.center.x, 5.0f);
}

TEST_F(SceneDisco, StatesStepWithATransitionBetween) {
    z_disco_floor* f = floorNamed("LOOPING");
    step(f, 0.5f, 2);  // the state delay of 1 s runs out: a transition to state 1
    EXPECT_EQ(f->state, 0u);
    EXPECT_EQ(f->next_state, 1u);
    EXPECT_TRUE(shown("TRN2"));  // on next, not on now: the transition variant
    EXPECT_TRUE(shown("OFF1"));  // off next
    step(f, 0.25f);              // the transition completes
    EXPECT_EQ(f->state, 1u);
    EXPECT_EQ(f->state_counter, 1u);
    EXPECT_TRUE(shown("ON2"));
    step(f, 1.0f);
    step(f, 0.25f);
    step(f, 1.0f);
    step(f, 0.25f);
    EXPECT_EQ(f->state, 0u);  // looped past the last state
}

TEST_F(SceneDisco, ANonLoopingFloorReentersItsLastState) {
    z_disco_floor* f = floorNamed("ONCE");
    for (int i = 0; i < 4; ++i) {
        step(f, 1.0f);
        step(f, 0.25f);
    }
    EXPECT_EQ(f->state, 2u);
    EXPECT_EQ(f->state_counter, 4u);  // the last two were the last state again
    EXPECT_TRUE(shown("ON4"));
}

TEST_F(SceneDisco, AStepWhoseLeftOverCoversTheTransitionSwitchesAtOnce) {
    z_disco_floor* f = floorNamed("ONCE");
    step(f, 1.3f);
    EXPECT_EQ(f->state, 1u);
    EXPECT_EQ(f->next_state, 1u);
    EXPECT_EQ(f->state_counter, 1u);
}

TEST_F(SceneDisco, SetStateEventsClampIntoTheRange) {
    z_disco_floor* f = floorNamed("ONCE");
    struct Case {
        float asked;
        uint32_t target;
    } cases[] = {{99, 2}, {-3, 0}, {1, 1}};
    for (const Case& c : cases) {
        zEntEvent(&f->base, 422, c.asked, 0, 0, 0);
        EXPECT_EQ(f->next_state, c.target) << c.asked;
    }
    zEntEvent(&f->base, 434, 1, 1, 0, 0);  // the range narrows to state 1
    zEntEvent(&f->base, 422, 0, 0, 0, 0);
    EXPECT_EQ(f->next_state, 1u);
}

TEST_F(SceneDisco, SetStateRangeWithTheStoredRangeDoesNothing) {
    z_disco_floor* f = floorNamed("ONCE");
    f->set_state(2, true);
    f->min_state = 0, f->max_state = 1;  // the state lies outside the stored range
    zEntEvent(&f->base, 434, 0, 1, 0, 0);
    EXPECT_EQ(f->state, 2u);
    zEntEvent(&f->base, 434, 0, 0, 0, 0);
    EXPECT_EQ(f->next_state, 0u);
}

TEST_F(SceneDisco, RandomTilesAreDrawnAnewOnEachEntry) {
    z_disco_floor* f = floorNamed("RANDOM");
    std::set<uint8_t> seen;
    for (int i = 0; i < 16; ++i) {
        f->set_state(0, true);
        seen.insert(f->active_state_mask[0]);
    }
    EXPECT_GT(seen.size(), 1u);
    for (int i = 0; i < 4; ++i) EXPECT_LE(z_disco_floor::get_tile(f->active_state_mask, i), 1u);
}

TEST_F(SceneDisco, NoNoteBeyondOneAndAHalfRadii) {
    z_disco_floor* f = floorNamed("LOOPING");
    // The player stands where a model of the scene stands, far off.
    xEnt* player = zEntPlayer_Entity();
    xModelInstance* own = player->model;
    player->model = reinterpret_cast<xEnt*>(zSceneFindObject(xStrHash("PROBE")))->model;
    const int32_t note = f->curr_note;
    EXPECT_GE(note, -9);
    EXPECT_LE(note, -5);
    step(f, 1.0f);
    step(f, 0.25f);  // a transition completes with the player far away
    EXPECT_EQ(f->state_counter, 1u);
    EXPECT_EQ(f->curr_note, note);
    const xVec3 reach = {f->bound.center.x + 1.4f * f->bound.r, f->bound.center.y, f->bound.center.z};
    xModelGetFrame(player->model)->pos = reach;
    step(f, 1.0f);
    step(f, 0.25f);
    EXPECT_EQ(f->curr_note, note + 1);
    player->model = own;
}

TEST_F(SceneDisco, AssetsThatDoNotHoldTogetherLeaveTheFloorOff) {
    struct Case {
        const char* name;
        uint32_t tiles, states;
    } cases[] = {{"BADNAME2", 0, 1}, {"BADTABLE", 4, 0}, {"NOSTATES", 4, 0}, {"SHORT", 4, 2}, {"HUGE", 0, 3}};
    for (const Case& c : cases) {
        z_disco_floor* f = floorNamed(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->tiles_size, c.tiles) << c.name;
        EXPECT_EQ(f->asset->state_count, c.states) << c.name;
        if (!c.tiles || !c.states) {
            EXPECT_FALSE(f->enabled) << c.name;
            zEntEvent(&f->base, 1);  // Enable keeps it off
            EXPECT_FALSE(f->enabled) << c.name;
            step(f, 2.0f);
            EXPECT_TRUE(f->culled) << c.name;
        }
    }
    // Five tiles asked of a scene holding four: the floor keeps four.
    EXPECT_TRUE(floorNamed("SHORT")->enabled);
}

TEST(DiscoRanges, RangeLimit) {
    struct Case {
        int32_t v, lo, hi, out;
    } cases[] = {{5, 0, 3, 3}, {-1, 0, 3, 0}, {2, 0, 3, 2}, {2, 4, 1, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(range_limit(c.v, c.lo, c.hi), c.out);
        if (c.v >= 0) {
            EXPECT_EQ(range_limit(uint32_t(c.v), uint32_t(c.lo), uint32_t(c.hi)), uint32_t(c.out));
        }
    }
}

}  // namespace
