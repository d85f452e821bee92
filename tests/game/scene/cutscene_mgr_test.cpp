// Cutscene managers in a scene: a Preload streams the cutscene in, the
// update plays it with the scene's entities hidden (but those marked to
// stay), the player may skip it only after its first second and only when
// its name allows, and the NPC cinematic effects of a named cutscene run
// in their windows.
#include <gtest/gtest.h>

#include <string>

#include "engine/cutscene/xCutscene.h"
#include "engine/entity/xEnt.h"
#include "engine/pad/xPad.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCFXCinematic.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "platform/file/iFile.h"
#include "scene_disc.h"
#include "tools/common/cutscene_writer.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/rw_shapes.h"

namespace {

using renderwrite::CameraKey;
using renderwrite::Cutscene;
using renderwrite::CutsceneChunk;
using renderwrite::CutsceneItem;

// A camera-only cutscene of one chunk, `seconds` long.
Cutscene cameraCutscene(const char* name, float seconds) {
    Cutscene c;
    // The id is the hash of the name, which is how the manager lines and the seen-names checks
    // refer to the same cutscene.
    c.assetId = xStrHash(name);
    CutsceneChunk k;
    k.start = 0;
    k.end = seconds;
    std::vector<CameraKey> keys;
    // One key for each frame at 30 a second, plus one for the closing instant: 3 seconds give 91
    // keys, frames 0 to 90.
    for (uint32_t f = 0; f < uint32_t(seconds * 30) + 1; ++f) {
        CameraKey key;
        key.frame = f;
        key.pos[2] = float(f);
        keys.push_back(key);
    }
    k.items.push_back(CutsceneItem{3, 0, renderwrite::cameraItemData(keys)});
    c.chunks.push_back(k);
    return c;
}

// The cast checks nothing, so the name must be that of a manager in the scene.
zCutsceneMgr* mgr(const char* name) { return reinterpret_cast<zCutsceneMgr*>(zSceneFindObject(xStrHash(name))); }
const xEnt* ent(const char* name) { return reinterpret_cast<const xEnt*>(zSceneFindObject(xStrHash(name))); }

// Writes one manager object as a manifest line: the cutscene id, the HUD flag and a zero, then 30
// float zeros and 15 integer zeros, 48 values in all. A changed count would shift or cut the
// fields read after it.
std::string manager(const char* name, const char* cutscene, uint32_t hudHide) {
    std::string s = std::string("object ") + name + " CSNM 40 1 id:" + cutscene + " u32:" + std::to_string(hudHide) +
                    " u32:0";
    for (int i = 0; i < 45; ++i) s += i < 30 ? " f32:0" : " u32:0";
    return s + "\n";
}

// Stands in for the player's pad. It has static storage because globals.activePad points at it
// while a test runs.
_tagxPad sPad;

class SceneCutscene : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rwshapes::ShapeOptions o;
        RpClump* c = rwshapes::makeBox(o);
        pkgtool::AssetSpec box;
        box.id = xStrHash("C_BOX");
        box.type = pkgtool::TypeCode("MODL");
        box.data = rwshapes::clumpStream(c);
        box.align = 32;
        // The clump can go here, since box.data already holds its serialized form.
        RpClumpDestroy(c);
        const std::vector<Cutscene> all = {cameraCutscene("cin_2", 3), cameraCutscene("cin_11", 3),
                                           cameraCutscene("cin_dm04", 3)};
        std::vector<pkgtool::AssetSpec> extra = {box};
        pkgtool::AssetSpec table;
        table.id = xStrHash("C_TABLE");
        table.type = pkgtool::TypeCode("CTOC");
        // Table and streams are written from the same list, so the two agree on the cutscenes.
        table.data = renderwrite::cutsceneTable(all);
        table.align = 4;
        extra.push_back(table);
        for (const Cutscene& cs : all) {
            pkgtool::AssetSpec a;
            a.id = cs.assetId;
            a.type = pkgtool::TypeCode("CSN ");
            a.data = renderwrite::cutsceneStream(cs);
            a.align = 2048;
            extra.push_back(a);
        }
        // HIDDEN and STAYS differ, apart from their place, only in the number after the type, 1
        // against 9. The added bit of 8 is what keeps STAYS in view. Only SKIPPABLE asks for the
        // HUD to be hidden.
        scenedisc::BuildSceneDisc("cutscene_mgr", "CM01",
                                  manager("SKIPPABLE", "cin_2", 1) + manager("UNSKIPPABLE", "cin_11", 0) +
                                      manager("EFFECTS", "cin_dm04", 0) +
                                      "entity HIDDEN SIMP 11 1 model=C_BOX pos=0,0,0 u32:0 u32:0 u8:0 u8:0 u8:0 u8:0\n"
                                      "entity STAYS SIMP 11 9 model=C_BOX pos=2,0,0 u32:0 u32:0 u8:0 u8:0 u8:0 u8:0\n"
                                      "entity HERO PLYR 3 1 model=C_BOX pos=0,0,5\n",
                                  extra);
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("cutscene_mgr"); }
    void SetUp() override {
        scenedisc::EnterScene("CM01");
        zSceneSetup();
        sPad = {};
        globals.activePad = &sPad;
        // Names seen in one test would otherwise still count as seen in the next.
        zCutSceneNamesTable_clearAll();
    }
    void TearDown() override {
        // Some tests end with a cutscene still playing. It is destroyed before the scene is left,
        // and the globals are cleared so that they do not point at things of the old scene.
        if (globals.activeCutsceneMgr && globals.activeCutsceneMgr->csn) xCutscene_Destroy(globals.activeCutsceneMgr->csn);
        globals.activeCutsceneMgr = nullptr;
        globals.activePad = nullptr;
        scenedisc::LeaveScene();
    }
    // Preload, then frames until the cutscene plays.
    static void start(zCutsceneMgr* m) {
        zEntEvent(&m->base, 190);
        ASSERT_EQ(globals.activeCutsceneMgr, m);
        // Frames of zero length let the manager go on loading without moving the cutscene's time,
        // while the file service completes the reads. The guard turns a load that never ends into
        // a failed assertion. That assertion leaves only this helper, not the calling test.
        for (int guard = 0; guard < 1000 && !(m->csn && m->csn->Ready); ++guard) {
            zCutsceneMgrUpdate(&m->base, g_xSceneCur, 0.0f);
            iFileAsyncService();
        }
        ASSERT_TRUE(m->csn && m->csn->Ready);
    }
    static void frame(zCutsceneMgr* m, float dt, uint32_t pressed = 0) {
        // Written on every call, so a press lasts one frame and the default clears it.
        sPad.pressed = pressed;
        zCutsceneMgrUpdate(&m->base, g_xSceneCur, dt);
    }
};

TEST_F(SceneCutscene, EntitiesHideWhilePlayingButThoseMarkedToStay) {
    zCutsceneMgr* m = mgr("SKIPPABLE");
    start(m);
    EXPECT_TRUE(ent("HIDDEN")->flags & XENT_CUTSCENE_HIDDEN);
    EXPECT_FALSE(ent("STAYS")->flags & XENT_CUTSCENE_HIDDEN);
    EXPECT_TRUE(zCutSceneNamesTable_seen(xStrHash("cin_2")));
    EXPECT_FALSE(zCutSceneNamesTable_seen(xStrHash("cin_3")));
    // Up to 40 frames of 0.1 s allow 4 s for a 3 s cutscene. The loop stops as soon as the manager
    // lets go.
    for (int i = 0; i < 40 && globals.activeCutsceneMgr; ++i) frame(m, 0.1f);
    EXPECT_EQ(globals.activeCutsceneMgr, nullptr);  // ended after its 3 s
    EXPECT_EQ(m->csn, nullptr);
    EXPECT_FALSE(ent("HIDDEN")->flags & XENT_CUTSCENE_HIDDEN);
}

TEST_F(SceneCutscene, NoSkipInTheFirstSecondNorOfAnUnskippableOne) {
    struct Case {
        const char* manager;
        float at;
        bool skipped;
    } cases[] = {{"SKIPPABLE", 0.5f, false}, {"SKIPPABLE", 0.95f, false}, {"SKIPPABLE", 1.2f, true},
                 {"UNSKIPPABLE", 2.0f, false}};
    for (const Case& c : cases) {
        zCutsceneMgr* m = mgr(c.manager);
        // Each case plays from the start, up to the last 0.05 s step before its time, and presses
        // A in the next frame. For 0.95 the press comes at about 0.9 s, still within the first
        // second; for 1.2 it comes at about 1.15 s, when a skip is allowed.
        start(m);
        while (m->csn->Time + 0.05f < c.at) frame(m, 0.05f);
        frame(m, 0.05f, XPAD_A);
        EXPECT_EQ(m->stop, c.skipped ? 1u : 0u) << c.manager << " " << c.at;
        // The press only sets `stop`; the cutscene is gone after one more update, so the outcome
        // is checked a frame later.
        frame(m, 0.05f);
        EXPECT_EQ(globals.activeCutsceneMgr == nullptr, c.skipped) << c.manager << " " << c.at;
        // A cutscene that was not skipped has to be ended by hand, since a Preload starts nothing
        // while another one is active.
        if (globals.activeCutsceneMgr) zCutsceneMgrFinishExit(m);
        ASSERT_EQ(globals.activeCutsceneMgr, nullptr);
    }
}

TEST_F(SceneCutscene, TheHudHidesOnlyWhileAnAskingCutscenePlays) {
    EXPECT_FALSE(zCutsceneMgrHidesHud(nullptr));
    zCutsceneMgr* m = mgr("SKIPPABLE");
    // Asking is not enough: the manager has the HUD flag set but plays nothing yet.
    EXPECT_FALSE(zCutsceneMgrHidesHud(m));
    start(m);
    EXPECT_TRUE(zCutsceneMgrHidesHud(m));
    // Ends the first cutscene so that the second can start, and shows that the HUD comes back.
    zCutsceneMgrFinishExit(m);
    EXPECT_FALSE(zCutsceneMgrHidesHud(m));
    zCutsceneMgr* quiet = mgr("UNSKIPPABLE");
    start(quiet);
    EXPECT_FALSE(zCutsceneMgrHidesHud(quiet));
}

TEST_F(SceneCutscene, APreloadWhileAnotherPlaysStartsNothing) {
    zCutsceneMgr* m = mgr("SKIPPABLE");
    start(m);
    zEntEvent(&mgr("UNSKIPPABLE")->base, 190);
    EXPECT_EQ(globals.activeCutsceneMgr, m);
    // The refused manager must not have begun to load a cutscene of its own either.
    EXPECT_EQ(mgr("UNSKIPPABLE")->csn, nullptr);
}

// Steps of 0.5 s run at 0, 0.5, 1.0, 1.5 and 2.0. They are wider than the slam's window of 0.1 s,
// so no step falls inside it, while the trail's window holds three of them.
TEST_F(SceneCutscene, CinematicEffectsRunInTheirWindows) {
    zCutsceneMgr* m = mgr("EFFECTS");
    start(m);
    NCINEntry* table = zNPCFXCutscenePickTable(m);
    ASSERT_NE(table, nullptr);
    // References, not copies, because the updates change the flags in the table itself.
    NCINEntry& slam = table[0];   // 1.2 to 1.3 s, acts once
    NCINEntry& trail = table[1];  // 0.2 to 1.8 s, a bone function
    EXPECT_EQ(slam.flg_entry, NCIN_FLG_FIRST | NCIN_FLG_FRESH);
    frame(m, 0.5f);  // the step runs at the frame's start time, 0
    frame(m, 0.5f);  // 0.5: the trail runs; the listener is set for it
    EXPECT_TRUE(trail.flg_entry & NCIN_FLG_RUNNING);
    EXPECT_EQ(m->csn->cb_nosey, g_noz_ncin);
    EXPECT_EQ(g_noz_ncin->flags, 2u);
    frame(m, 0.5f);  // 1.0: before the slam's window
    EXPECT_EQ(slam.flg_entry & (NCIN_FLG_RUNNING | NCIN_FLG_DONE), 0u);
    frame(m, 0.5f);  // 1.5: past the slam's window, which fell between frames: it still acts
    EXPECT_TRUE(slam.flg_entry & NCIN_FLG_DONE);
    EXPECT_FALSE(slam.flg_entry & NCIN_FLG_RUNNING);
    frame(m, 0.5f);  // 2.0: past the trail's window: finished, and no listener
    EXPECT_TRUE(trail.flg_entry & NCIN_FLG_DONE);
    EXPECT_EQ(m->csn->cb_nosey, nullptr);
}

TEST_F(SceneCutscene, EndingACutsceneCallsTheFinishingUpdateOfRunningEntries) {
    zCutsceneMgr* m = mgr("EFFECTS");
    start(m);
    NCINEntry* table = zNPCFXCutscenePickTable(m);
    frame(m, 0.5f);
    frame(m, 0.5f);
    ASSERT_TRUE(table[1].flg_entry & NCIN_FLG_RUNNING);
    frame(m, 0.05f);
    // The time is about 1.05 s here, well inside the trail's window that lasts until 1.8, so the
    // entry can only be finished by the stop and not by its window closing.
    zEntEvent(&m->base, 19);  // Stop
    frame(m, 0.05f);
    EXPECT_TRUE(table[1].flg_entry & NCIN_FLG_DONE);
    EXPECT_FALSE(table[1].flg_entry & NCIN_FLG_RUNNING);
    EXPECT_EQ(globals.activeCutsceneMgr, nullptr);
}

}  // namespace

namespace {

TEST_F(SceneCutscene, AResetDestroysTheCutsceneInHand) {
    zCutsceneMgr* m = mgr("SKIPPABLE");
    start(m);
    // Without this the check after the reset would also pass for an entity that was never hidden.
    ASSERT_TRUE(ent("HIDDEN")->flags & XENT_CUTSCENE_HIDDEN);
    // No frame follows the event, so the reset itself has to show the entities again, destroy the
    // cutscene, clear the active manager and give back the 0x8000 control bit.
    zEntEvent(&m->base, 10);
    EXPECT_FALSE(ent("HIDDEN")->flags & XENT_CUTSCENE_HIDDEN);
    EXPECT_EQ(m->csn, nullptr);
    EXPECT_EQ(globals.activeCutsceneMgr, nullptr);
    EXPECT_EQ(xCutscene_CurrentCutscene()->Info, nullptr);
    EXPECT_EQ(globals.controlOffMask & 0x8000u, 0u);
}

}  // namespace
