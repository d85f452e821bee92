// World objects in a scene: plates held and left, buttons on a timer, hits
// that break a destructible once, scripts' timelines, generators' on times,
// lights' effects and table, a hangable's moving events, and assets too
// short for what they declare.
#include <gtest/gtest.h>

#include <string>

#include "engine/model/xModel.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/scene/zScenePersist.h"
#include "game/worldobj/zEGenerator.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntDestructObj.h"
#include "game/worldobj/zEntHangable.h"
#include "game/worldobj/zEntSimpleObj.h"
#include "game/worldobj/zEnv.h"
#include "engine/pad/xPad.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"
#include "sdk/host/host_input.h"
#include "game/worldobj/zEntPickup.h"
#include "engine/asset/xstransvc.h"
#include "engine/fx/xClimate.h"
#include "game/worldobj/zLight.h"
#include "game/worldobj/zScript.h"
#include "scene_disc.h"
#include "tests/support/pkg_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

xBase* obj(const char* name) { return zSceneFindObject(xStrHash(name)); }
int16_t count(const char* name) { return reinterpret_cast<_xCounter*>(obj(name))->count; }
template <typename T>
void send(T* o, uint32_t event) { zEntEvent(reinterpret_cast<xBase*>(o), event); }
template <typename T>
T* as(const char* name) { return reinterpret_cast<T*>(obj(name)); }

pkgtool::AssetSpec model(const char* name) {
    rwshapes::ShapeOptions o;
    RpClump* c = rwshapes::makeBox(o);
    pkgtool::AssetSpec s;
    s.id = xStrHash(name);
    s.type = testpkg::Code("MODL");
    s.data = rwshapes::clumpStream(c);
    s.align = 16;
    RpClumpDestroy(c);
    return s;
}

std::string lights(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "object L" + std::to_string(i) + " LITE 37 1 u8:0 u8:0 u16:0 u32:32 f32:1 f32:1 f32:1 f32:1 "
             "f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:5 u32:0\n";
    return s;
}

// A plate and a button that sink 0.2 in 0.1 s and come back (a returning
// mechanism); a button that returns 1 s after its press; a destructible of
// three hit points with a hit model; a script; a generator on for 2 s; a
// flickering light, one with an effect past the table and 31 plain ones (33
// in all); a hangable; and a script whose entries run past its bytes.
const std::string kScene =
    "entity PLATE BUTN 24 1 model=BOX pos=0,0,0 u32:0 u32:1 u32:0 u32:0 f32:0 u32:0x1400\n"
    "motion mech kind=slide mechflags=1 slide_axis=y slide=-0.2,0.1,0,0 delays=0,0\n"
    "link 55 11 PRESSES\n"
    "link 56 11 RELEASES\n"
    "entity TIMED BUTN 24 3 model=BOX pos=5,0,0 u32:0 u32:0 u32:0 u32:1 f32:1 u32:0x1\n"
    "motion mech kind=slide mechflags=1 slide_axis=y slide=-0.2,0.1,0,0 delays=0,0\n"
    "link 56 11 TIMED_UP\n"
    "entity CRATE DSTR 27 3 model=BOX pos=10,0,0 u32:0 u32:0 u32:3 u32:0 u32:0x1000 u8:2 u8:1 "
    "u8:0 u8:0 u8:0 u8:0 u8:0 u8:0 u8:0 u8:0 u8:0 u8:0 u32:0 u32:0 u32:0 u32:0 id:DENTED u32:0\n"
    "link 22 11 BROKEN\n"
    "object SCRIPT SCRP 42 1 f32:0.5 u32:4 "
    "f32:0.2 id:ORDER u32:11 f32:0 f32:0 f32:0 f32:0 u32:0 "   // before the start time: never
    "f32:1 id:ORDER u32:405 f32:0 f32:0 f32:0 f32:0 u32:0 "    // count 4, then
    "f32:1 id:ORDER u32:11 f32:0 f32:0 f32:0 f32:0 u32:0 "     // one more: 5 in asset order
    "f32:1.5 id:LATE u32:11 f32:0 f32:0 f32:0 f32:0 u32:0\n"
    "link 20 11 EXPIRED\n"
    "entity GEN EGEN 41 1 model=BOX pos=20,0,0 f32:0 f32:1 f32:0 u8:0 u8:1 u8:0 u8:0 f32:2 u32:0\n"
    "link 0 192 MARK 0 0 0\n"
    "link 39 11 GEN_OFF\n"
    "movepoint MARK 1 20,5,0\n"
    "object FLICKER LITE 37 1 u8:0 u8:3 u16:0 u32:32 f32:0.8 f32:0.6 f32:0.4 f32:1 "
    "f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:5 u32:0\n"
    "object PAST LITE 37 1 u8:0 u8:18 u16:0 u32:32 f32:0.8 f32:0.6 f32:0.4 f32:1 "
    "f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:5 u32:0\n" +
    lights(31) +
    "entity HOOK HANG 23 1 model=BOX pos=30,0,0 u32:0 f32:2 f32:3 f32:10 f32:0 f32:0 f32:0.5 f32:0\n"
    "link 226 11 STARTS\n"
    "link 227 11 STOPS\n"
    "object SHORT SCRP 42 1 f32:0 u32:3 f32:0 id:ORDER u32:11 f32:0 f32:0 f32:0 f32:0 u32:0\n"
    "entity PROP SIMP 11 1 model=BOX pos=40,0,0 u32:0 u32:0 u32:0x02000000\n"
    "entity HITCH SIMP 11 1 model=trailer_hitch pos=42,0,0 u32:0 u32:0 u32:0\n"
    "object ENVIRONMENT ENV 5 1 u32:0 id:CAMERA_MARK u32:0 f32:0 f32:0 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0 "
    "u32:0 u32:0 u32:0 f32:-7.5\n"
    "pickups PICKS RedShiny:NO_MODEL BlueShiny:NO_MODEL_EITHER\n"
    "entity LOST PKUP 4 1 pos=50,0,0 id:BlueShiny u16:2\n"
    "counter PRESSES 1 0\ncounter RELEASES 1 0\ncounter TIMED_UP 1 0\ncounter BROKEN 1 0\n"
    "counter ORDER 1 0\ncounter LATE 1 0\ncounter EXPIRED 1 0\ncounter GEN_OFF 1 0\n"
    "counter STARTS 1 0\ncounter STOPS 1 0\n";

class SceneWorldObjects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scenedisc::BuildSceneDisc("worldobj", "WO01", kScene, {model("BOX"), model("DENTED"), model("trailer_hitch")});
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("worldobj"); }
    void SetUp() override {
        scenedisc::EnterScene("WO01");
        ASSERT_NE(zSceneGetCurrent(), nullptr);
        zSceneSetup();
    }
    void TearDown() override {
        zLightDestroyAll();  // the scene's exit would
        scenedisc::LeaveScene();
        zPickupTableInit();  // a table bound from the scene went with it

    }
    static xScene* sc() { return zSceneGetCurrent(); }
};

// A plate held in every frame stays down; held only once in each 0.5-s
// period it stays down too; left alone it comes back up 0.5 to 1 s later
// and says so once.
TEST_F(SceneWorldObjects, APlateStaysDownWhileHeldAndReturnsAfterRelease) {
    struct Case {
        int holdEvery;  // frames between holds
    };
    for (const Case c : {Case{1}, Case{29}}) {
        _zEntButton* plate = as<_zEntButton>("PLATE");
        send(plate, 10);  // reset: the first update finds it up
        zEntButton_Update(plate, sc(), kDt);
        send(obj("PRESSES"), 10);
        send(obj("RELEASES"), 10);
        for (int f = 0; f < 180; ++f) {
            if (f % c.holdEvery == 0) zEntButton_Hold(plate, ZBUTTON_PRESS_BOULDER_RESTING);
            zEntButton_Update(plate, sc(), kDt);
            if (f > 20) {
                ASSERT_EQ(plate->state, ZBUTTON_DOWN) << "every " << c.holdEvery << " frame " << f;
            }
        }
        EXPECT_EQ(count("PRESSES"), 1);
        int upAt = -1;
        for (int f = 0; f < 120 && upAt < 0; ++f) {
            zEntButton_Update(plate, sc(), kDt);
            if (plate->state == ZBUTTON_UP) upAt = f;
        }
        // The release is seen at the next period's wrap, then the plate
        // travels 0.1 s back up.
        EXPECT_GE(upAt, 30) << c.holdEvery;
        EXPECT_LE(upAt, 60 + 8) << c.holdEvery;
        EXPECT_EQ(count("RELEASES"), 1) << c.holdEvery;
    }
}

// Presser bits outside the mask do nothing; a button on a timer comes back
// by itself after its delay; Toggle presses an up button.
TEST_F(SceneWorldObjects, PressersMasksAndTheResetTimer) {
    _zEntButton* plate = as<_zEntButton>("PLATE");
    zEntButton_Update(plate, sc(), kDt);
    zEntButton_Hold(plate, ZBUTTON_PRESS_NPC);
    zEntButton_Press(plate, ZBUTTON_PRESS_STANDING);  // a plate is held, not pressed: the bit still counts
    EXPECT_EQ(count("PRESSES"), 1);

    _zEntButton* timed = as<_zEntButton>("TIMED");
    zEntButton_Update(timed, sc(), kDt);
    zEntButton_Press(timed, ZBUTTON_PRESS_BASH);
    EXPECT_EQ(timed->state, ZBUTTON_UP);
    send(timed, 15);  // Toggle
    EXPECT_EQ(timed->state, ZBUTTON_PRESSED);
    int upAt = -1;
    for (int f = 0; f < 200 && upAt < 0; ++f) {
        zEntButton_Update(timed, sc(), kDt);
        if (f > 10 && timed->state == ZBUTTON_UP) upAt = f;
    }
    EXPECT_GE(upAt, 60);
    EXPECT_LE(upAt, 60 + 10);
    EXPECT_EQ(count("TIMED_UP"), 1);
}

// A button saved down, or on its way down, loads on its way down.
TEST_F(SceneWorldObjects, AButtonSavedDownLoadsTravellingDown) {
    static bool started = false;
    if (!started) xSerialStartup(kSerialGameClients, g_xser_sizeinfo);
    started = true;
    _zEntButton* timed = as<_zEntButton>("TIMED");
    const uint32_t saved[] = {ZBUTTON_DOWN, ZBUTTON_PRESSED, ZBUTTON_UP};
    const uint32_t loaded[] = {ZBUTTON_PRESSED, ZBUTTON_PRESSED, ZBUTTON_UP};
    for (int i = 0; i < 3; ++i) {
        xSerialWipeMainBuffer();
        timed->state = saved[i];
        zSceneSave(zSceneGetCurrent(), nullptr);
        timed->state = ZBUTTON_UP;
        zSceneLoad(zSceneGetCurrent(), nullptr);
        EXPECT_EQ(timed->state, loaded[i]) << saved[i];
    }
}

// Three hit points: dented after the first and second hit, broken on the
// third; later hits and Destroy replay nothing; a kind outside the mask
// does nothing.
TEST_F(SceneWorldObjects, ADestructibleBreaksOnItsLastHitPointOnce) {
    zEntDestructObj* crate = as<zEntDestructObj>("CRATE");
    ASSERT_NE(crate->hitModel, nullptr);
    xModelInstance* intact = crate->model;
    zEntDestructObj_Hit(crate, ZDESTRUCT_HIT_BASH);
    EXPECT_EQ(crate->healthCnt, 3u);
    EXPECT_FALSE(zEntDestructObj_GetHit(crate, ZDESTRUCT_HIT_BASH));
    const struct {
        uint32_t left;
        bool dented;
    } steps[] = {{2, true}, {1, true}, {0, false}};
    for (const auto& s : steps) {
        zEntDestructObj_Hit(crate, ZDESTRUCT_HIT_MELEE);
        EXPECT_EQ(crate->healthCnt, s.left);
        if (s.dented) {
            EXPECT_EQ(crate->model, crate->hitModel) << s.left;
        }
    }
    EXPECT_TRUE(zEntDestructObj_isDestroyed(crate));
    EXPECT_FALSE(xEntIsVisible(crate));
    EXPECT_EQ(crate->chkby & 0x18, 0);
    EXPECT_EQ(count("BROKEN"), 1);
    zEntDestructObj_Hit(crate, ZDESTRUCT_HIT_MELEE);
    zEntDestructObj_Hit(crate, ZDESTRUCT_HIT_MELEE);
    EXPECT_EQ(count("BROKEN"), 1);

    send(crate, 10);
    EXPECT_EQ(crate->model, intact);
    EXPECT_EQ(crate->healthCnt, 3u);
    EXPECT_EQ(crate->state, ZDESTRUCT_INTACT);
}

// Breaking rumbles the pad only with the player within 5 units.
TEST_F(SceneWorldObjects, BreakingRumblesOnlyNearThePlayer) {
    HostInputReset();
    ASSERT_EQ(xPadInit(), 1);
    globals.activePadIndex = 0;
    globals.activePad = xPadEnable(0);
    globals.rumbleOn = 1;
    xPadRumbleEnable(0, 1);
    xEnt* player = zEntPlayer_Entity();
    xModelInstance* keep = player->model;
    xMat4x3 mat = {};
    mat.right = {1, 0, 0}, mat.up = {0, 1, 0}, mat.at = {0, 0, 1};
    xModelInstance model = {};
    model.mat = &mat;
    player->model = &model;
    zEntDestructObj* crate = as<zEntDestructObj>("CRATE");  // at 10, 0, 0
    const struct {
        float x;
        bool rumbles;
    } cases[] = {{14.9f, true}, {15.1f, false}, {4.9f, false}, {5.5f, true}};
    for (const auto& c : cases) {
        xPadDestroyRumbleChain(0);
        send(crate, 10);
        mat.pos = {c.x, 0.0f, 0.0f};
        send(crate, 22);
        EXPECT_EQ(mPad[0].rumble_head != nullptr, c.rumbles) << c.x;
    }
    xPadDestroyRumbleChain(0);
    player->model = keep;
}

// Loaded destroyed, it is hidden and not solid again, with no effects.
TEST_F(SceneWorldObjects, ADestroyedObjectLoadsDestroyed) {
    static bool started = false;
    if (!started) xSerialStartup(kSerialGameClients, g_xser_sizeinfo);
    started = true;
    xSerialWipeMainBuffer();
    zEntDestructObj* crate = as<zEntDestructObj>("CRATE");
    send(crate, 22);
    ASSERT_EQ(count("BROKEN"), 1);
    zSceneSave(zSceneGetCurrent(), nullptr);
    send(crate, 10);
    ASSERT_TRUE(xEntIsVisible(crate));
    zSceneLoad(zSceneGetCurrent(), nullptr);
    EXPECT_EQ(crate->state, ZDESTRUCT_DESTROYED);
    EXPECT_FALSE(xEntIsVisible(crate));
    EXPECT_EQ(crate->chkby & 0x18, 0);
    EXPECT_EQ(count("BROKEN"), 1);
}

// Entries before the start time never fire, entries of one time fire in
// asset order, and the script expires once past its last entry.
TEST_F(SceneWorldObjects, AScriptFiresItsEntriesInOrderFromItsStartTime) {
    _zScript* s = as<_zScript>("SCRIPT");
    zScriptUpdate(&s->base, sc(), kDt);
    EXPECT_EQ(s->time, 0.5f);  // stopped: the clock waits
    send(s, 18);           // Run
    for (int f = 0; f < 40; ++f) zScriptUpdate(&s->base, sc(), kDt);  // to about 1.17 s
    EXPECT_EQ(count("ORDER"), 5);
    EXPECT_EQ(count("LATE"), 0);
    EXPECT_EQ(count("EXPIRED"), 0);
    for (int f = 0; f < 40; ++f) zScriptUpdate(&s->base, sc(), kDt);
    EXPECT_EQ(count("LATE"), 1);
    EXPECT_EQ(count("EXPIRED"), 1);
    EXPECT_EQ(s->state, ZSCRIPT_STOPPED);
    // Run again: past every entry, it expires at once and fires nothing.
    send(s, 18);
    zScriptUpdate(&s->base, sc(), kDt);
    EXPECT_EQ(count("LATE"), 1);
    EXPECT_EQ(count("EXPIRED"), 2);
}

// On at reset for 2 s towards its move point, then off, its Off links
// fired once.
TEST_F(SceneWorldObjects, AGeneratorTurnsItselfOffAfterItsOnTime) {
    zEGenerator* g = as<zEGenerator>("GEN");
    ASSERT_EQ(g->num_dsts, 1);
    EXPECT_TRUE(zEGenerator_IsOn(&g->ent));
    xVec3 a, b;
    ASSERT_TRUE(zEGenerator_ArcSegment(&g->ent, &a, &b));
    EXPECT_FLOAT_EQ(b.y, 5.0f);
    EXPECT_FLOAT_EQ(b.x, 20.0f);
    EXPECT_NE(g->lfx[0], nullptr);
    int offAt = -1;
    for (int f = 0; f < 200; ++f) {
        zEGenerator_Update(g, sc(), kDt);
        if (offAt < 0 && !zEGenerator_IsOn(&g->ent)) offAt = f;
    }
    EXPECT_GE(offAt, 118);
    EXPECT_LE(offAt, 120);
    EXPECT_EQ(count("GEN_OFF"), 1);
    EXPECT_EQ(g->lfx[0], nullptr);
}

// A flicker changes the colour below the asset's (even while off); an
// effect index past the tables changes nothing; the 33rd light stays out
// of the table.
TEST_F(SceneWorldObjects, LightsFlickerAndTheTableKeepsItsRoom) {
    EXPECT_EQ(zLightCount(), kLightMax);
    EXPECT_EQ(zLightGet(kLightMax), nullptr);
    _zLight* f = as<_zLight>("FLICKER");
    _zLight* past = as<_zLight>("PAST");
    send(f, 39);  // Off
    zLightUpdate(&f->base, sc(), kDt);
    zLightUpdate(&past->base, sc(), kDt);
    const float asset[3] = {0.8f, 0.6f, 0.4f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(f->light.color[i], asset[i] - 0.1f + 1e-6f) << i;
        EXPECT_GE(f->light.color[i], asset[i] - 0.3f - 1e-6f) << i;
        EXPECT_FLOAT_EQ(past->light.color[i], asset[i]) << i;
    }
    EXPECT_EQ(f->flags & 1, 0u);
}

// Pushed, a hangable says StartMoving once; it swings down to rest and says
// StopMoving once.
TEST_F(SceneWorldObjects, AHangableSaysWhenItStartsAndStopsMoving) {
    zEntHangable* h = as<zEntHangable>("HOOK");
    for (int f = 0; f < 3; ++f) zEntHangable_Update(h, sc(), kDt);
    const int16_t starts = count("STARTS");
    EXPECT_EQ(count("STOPS"), starts);
    h->vel = {4.0f, 0.0f, 0.0f};
    for (int f = 0; f < 1200; ++f) {
        zEntHangable_Update(h, sc(), kDt);
        // Each start is followed by one stop, never two of either in a row.
        ASSERT_GE(count("STARTS") - count("STOPS"), 0) << f;
        ASSERT_LE(count("STARTS") - count("STOPS"), 1) << f;
    }
    EXPECT_GT(count("STARTS"), starts);
    EXPECT_EQ(count("STOPS"), count("STARTS"));
    // The slow swing stops where gravity's pull of a frame is below the rest
    // speed: within about 11 degrees of straight down.
    EXPECT_NEAR(h->endpos.x, 30.0f, 0.6f);
    EXPECT_EQ(h->moving, 0u);
}

// A plain prop is batched; the trailer hitch keeps its own hooks. Destroy
// hides a prop and leaves its collision.
TEST_F(SceneWorldObjects, PlainPropsAreBatchedAndDestroyLeavesCollision) {
    EXPECT_EQ(zEntSimpleObj_MgrBatchedCount(), 1u);
    EXPECT_EQ(zEntSimpleObj_MgrCustomCount(), 1u);
    xEnt* prop = reinterpret_cast<xEnt*>(obj("PROP"));
    EXPECT_TRUE(prop->base.flags & XBASE_NEVERCULL);
    ASSERT_EQ(prop->chkby, 0x18);
    send(prop, 22);
    EXPECT_FALSE(xEntIsVisible(prop));
    EXPECT_EQ(prop->chkby, 0x18);
}

// The environment passes the rain and snow strengths through and gives the
// out-of-bounds margin of its asset.
TEST_F(SceneWorldObjects, TheEnvironmentsWeatherEventsAndMargin) {
    _zEnv* env = as<_zEnv>("ENVIRONMENT");
    ASSERT_NE(env, nullptr);
    EXPECT_FLOAT_EQ(zEnvOutOfBoundsHeight(env), -7.5f);
    const struct {
        uint32_t event;
        float strength;
        uint32_t type;
    } cases[] = {{289, 0.75f, XCLIMATE_RAIN}, {290, 0.0f, XCLIMATE_SNOW}, {289, 0.0f, XCLIMATE_RAIN}};
    for (const auto& c : cases) {
        zEntEvent(&env->base, c.event, c.strength, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(gClimate.type, c.type) << c.event;
        EXPECT_FLOAT_EQ(gClimate.strength, c.strength) << c.event;
    }
}

// A table whose rows all lack their model builds no pickup: it is neither
// drawn nor collected.
TEST_F(SceneWorldObjects, NoPickupIsBuiltWithoutAUsableRow) {
    zPickupTableInit();
    zEntPickup* p = as<zEntPickup>("LOST");
    zEntPickupInit(p, static_cast<xEntAsset*>(xSTFindAsset(xStrHash("LOST"), nullptr)));
    EXPECT_EQ(p->ent.model, nullptr);
    EXPECT_EQ(p->state & ZPICKUP_STATE_MASK, ZPICKUP_COLLECTED);
    EXPECT_FALSE(xEntIsVisible(&p->ent));
}

// A script whose entries run past its bytes is refused: nothing finds it.
TEST_F(SceneWorldObjects, AScriptTooShortForItsEntriesIsRefused) { EXPECT_EQ(obj("SHORT"), nullptr); }

}  // namespace
