// The robot-spawner machine: its countdown from the first hit to the
// explosion, what a full hazard pool leaves of the explosion, its mail, its
// lamps and its animation picks, made through the NPC factory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "game/enemies/zNPCTypeVroonex.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCHazardInternal.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSpawner.h"
#include "game/shell/zCombo.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rp_clump.h"
#include "tools/common/rw_shapes.h"

namespace {

// Not exact in binary, so the timer checks below compare with a tolerance; the countdown to the
// explosion is counted in whole steps and is checked exactly.
constexpr float kDt = 1.0f / 60.0f;

// Holds one machine at a time, together with the asset, matrix and model parts it points to, so
// these must outlive it. Tests build it with make(), then drive it by messages (hit, sysEvent) and
// by step(), and read the result from the brain, the spawner and the shared hazard pool.
class Machines : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    void SetUp() override {
        // Taken before anything is prepared and popped last in TearDown, so that the scene's
        // memory goes back after its last user is done.
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(1);
        zNPCCommon::ConfigSceneDone();
        // The blast's model, as if the scene had it.
        xModelPoolListSet(nullptr);
        xModelPoolInit(80, 1);
        rwshapes::ShapeOptions o;
        quad = rwshapes::makeQuad(o);
        // Only borrowed: the clump keeps the atomic, and TearDown clears this slot before it
        // destroys the clump, or the global would point at freed memory.
        g_hazard_rawModel[NPC_HAZMDL_VROONBLAST] = quad->atomics[0];
        keptModel = globals.player.model;
        playerMat = xMat4x3{};
        // 100 units from the machine, which make() puts at the origin.
        playerMat.pos = {0.0f, 0.0f, 100.0f};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
        globals.health = 3;
        scene = xScene{};
        // The count is kept outside the machine, so a new machine alone would not clear what an
        // earlier test left.
        zNPCVroonex_ResetSteamCount();
    }
    void TearDown() override {
        globals.player.model = keptModel;
        zNPCMgr_sceneFinish();
        g_hazard_rawModel[NPC_HAZMDL_VROONBLAST] = nullptr;
        RpClumpDestroy(quad);
        xModelPoolListSet(nullptr);
        xMemPopBase(mark);
    }
    // Returns null when the factory makes nothing or makes another class, so callers assert on it
    // first. A second call reuses the same asset, matrix and parts, and an earlier machine must
    // not be stepped after it. The model is attached before Setup and Reset run.
    zNPCVroonex* make() {
        asset = {};
        asset.entity.base.id = 0x7D00;
        asset.entity.base.baseType = 43;
        asset.entity.base.flags = XBASE_ENABLED;
        asset.entity.flags = XENT_VISIBLE;
        xFactoryInst* made = zNPCMgrSelf()->npcFactory->CreateItem(kNPCTypeVroonex, nullptr, nullptr);
        machine = made ? dynamic_cast<zNPCVroonex*>(made) : nullptr;
        if (!machine) return nullptr;
        machine->Init(&asset.entity);
        mat = xMat4x3{};
        mat.right = {1, 0, 0};
        mat.up = {0, 1, 0};
        mat.at = {0, 0, 1};
        // Six parts linked through next, the last ending the chain with null. Part 0 is the body's
        // root; the lamps are parts 1 to 5, which the lamp test reads.
        for (int i = 0; i < 6; ++i) {
            parts[i] = xModelInstance{};
            parts[i].mat = &mat;
            parts[i].next = i < 5 ? &parts[i + 1] : nullptr;
        }
        machine->model = &parts[0];
        machine->Setup();
        machine->Reset();
        return machine;
    }
    // Looks the goal up by its id instead of taking the current one, so its fields can be read
    // whichever goal is active. Null if the brain has no such goal.
    zNPCGoalVroonLive* live() const {
        return dynamic_cast<zNPCGoalVroonLive*>(machine->brain->FindGoal(NPC_GOAL_VROONLIVE));
    }
    // Goes through NPCMessage, the whole path a real hit takes, and returns its answer: 1 when the
    // hit was taken.
    int32_t hit() {
        NPCMsg m{};
        m.msgid = NPC_MID_DAMAGE;
        m.infotype = NPC_MDAT_DAMAGE;
        m.dmgdata.kind = DMGTYP_SIDE;
        return machine->NPCMessage(&m);
    }
    int32_t sysEvent(uint32_t ev) {
        NPCMsg m{};
        m.msgid = NPC_MID_SYSEVENT;
        m.infotype = NPC_MDAT_SYSEVENT;
        m.sysevent.event = ev;
        return machine->NPCMessage(&m);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) machine->update(machine, &scene, kDt);
    }
    int32_t active() const { return machine->brain->GIDOfActive(); }

    struct Asset {
        xEntAsset entity;
        zNPCAssetPart part;
    };
    int32_t mark = 0;
    Asset asset{};
    zNPCVroonex* machine = nullptr;
    xMat4x3 mat{}, playerMat{};
    xModelInstance parts[6]{};
    xModelInstance playerModel{};
    xModelInstance* keptModel = nullptr;
    xScene scene{};
    RpClump* quad = nullptr;
};

TEST_F(Machines, TheCreatorMakesTheMachineAndItsTwoGoals) {
    ASSERT_NE(make(), nullptr);
    EXPECT_EQ(machine->vulnerability, 0x9EFF0007u);
    EXPECT_EQ(machine->moveFlags, 1u);
    EXPECT_EQ(machine->ColChkFlags(), 0);
    EXPECT_EQ(machine->ColChkByFlags(), 0x18);
    EXPECT_EQ(machine->PhysicsFlags(), 0);
    EXPECT_NE(machine->spawner, nullptr);
    EXPECT_EQ(active(), NPC_GOAL_VROONLIVE);
    EXPECT_EQ(machine->IsAlive(), 1);
    EXPECT_EQ(ZNPC_Create_Vroonex(xFactoryTypeId("NTR<"), nullptr, nullptr), nullptr);
    EXPECT_EQ(GOALCreate_Vroonex(zNPCGoalId('D', 2), nullptr, nullptr), nullptr);
    ASSERT_NE(live(), nullptr);
    EXPECT_EQ(live()->GetFlags(), 0xCu);
    auto* dead = dynamic_cast<zNPCGoalVroonDead*>(machine->brain->FindGoal(NPC_GOAL_VROONDEAD));
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(dead->GetFlags(), 0x8u);
    // Entered once more by hand, so that the two values read next are the ones Enter itself sets,
    // with no step in between.
    live()->Enter(0.0f, nullptr);
    EXPECT_FLOAT_EQ(live()->tmr_checkPlayer, 20.0f);
    EXPECT_EQ(live()->sdsState, 0);
}

TEST_F(Machines, TheMachineExplodesOnThe121stStepAfterItsFirstHit) {
    ASSERT_NE(make(), nullptr);
    step(3);
    // Read after the first steps, so that whatever they may take from the pool is not counted as
    // the explosion's.
    const int32_t freeBefore = HAZ_AvailablePool();
    ASSERT_EQ(hit(), 1);
    EXPECT_EQ(live()->sdsState, 1);
    EXPECT_EQ(live()->cnt_countdown, 120);
    EXPECT_NE(machine->spawner->flg_spawner & SM_FLAG_STOPPED, 0u);  // no more births
    step(60);
    // A second hit during the countdown changes nothing.
    EXPECT_EQ(hit(), 1);
    // 120 less the 60 steps made. Had the second hit restarted the countdown, this would be 120
    // again.
    EXPECT_EQ(live()->cnt_countdown, 60);
    step(60);
    EXPECT_EQ(live()->cnt_countdown, 0);
    // The count reaches 0 on step 120 without exploding; only the next step finds it at 0 and
    // changes the goal, hence 121.
    EXPECT_EQ(machine->IsAlive(), 1);
    EXPECT_EQ(HAZ_AvailablePool(), freeBefore);
    step(1);
    EXPECT_EQ(active(), NPC_GOAL_VROONDEAD);
    EXPECT_EQ(machine->IsAlive(), 0);
    EXPECT_FALSE(xEntIsVisible(machine));
    EXPECT_EQ(HAZ_AvailablePool(), freeBefore - 3);  // two blasts and the cloud
}

TEST_F(Machines, AFullHazardPoolCostsOnlyTheBlastsNotTheReward) {
    struct Case {
        const char* what;
        int32_t keepFree;
        int32_t used;
    };
    // keepFree is how many hazards are left for the explosion, which wants three. With the whole
    // pool free none are held back and three are used; with one left it gets one; with none it
    // gets none and must still finish.
    for (const Case& c : {Case{"free pool", kHazardPoolSize, 3}, Case{"one left", 1, 1}, Case{"full pool", 0, 0}}) {
        ASSERT_NE(make(), nullptr) << c.what;
        std::vector<NPCHazard*> held;
        while (HAZ_AvailablePool() > c.keepFree) held.push_back(HAZ_Acquire());
        zCombo_Setup();
        zCombo_Add(1);  // the window opens: the explosion's reward counts its weight
        // Read after the opening Add, so that the 1 added there is not part of the 3 expected from
        // the explosion.
        const int32_t comboBefore = zCombo_Counter();
        ASSERT_EQ(hit(), 1);
        step(121);
        EXPECT_EQ(active(), NPC_GOAL_VROONDEAD) << c.what;
        // In the first case keepFree is the pool's size, so this also requires that nothing but
        // the explosion holds a hazard.
        EXPECT_EQ(c.keepFree - HAZ_AvailablePool(), c.used) << c.what;
        // The reward is given whatever the pool held.
        EXPECT_EQ(zCombo_Counter() - comboBefore, 3) << c.what;
        for (NPCHazard* h : held) h->Discard();
        // Closes this case's scene and opens a new one, after the last case too, so that TearDown
        // finds one to finish.
        zNPCMgr_sceneFinish();
        zNPCMgr_scenePrepare(1);
        zNPCCommon::ConfigSceneDone();
        g_hazard_rawModel[NPC_HAZMDL_VROONBLAST] = quad->atomics[0];
    }
}

TEST_F(Machines, AHitWhileDeathIsPendingStartsNothing) {
    ASSERT_NE(make(), nullptr);
    // With immediate transitions off, GoalSet leaves the death goal waiting. The hit arriving in
    // that gap is answered, but must not start a countdown.
    machine->brain->ImmTranOff();
    machine->brain->GoalSet(NPC_GOAL_VROONDEAD, 0);
    EXPECT_EQ(hit(), 1);
    EXPECT_EQ(live()->sdsState, 0);
}

TEST_F(Machines, ItsMailPausesResumesAndSwallowsTheSpawnerEvents) {
    ASSERT_NE(make(), nullptr);
    struct Case {
        uint32_t event;
        int32_t answer;
        bool paused;
    };
    // The order matters, because the pause carries over from row to row: 313 pauses, 314 resumes,
    // 473 pauses again though it answers 0, and the second 314 resumes, so that 456 and the
    // unknown 999 are seen to leave the spawner running.
    for (const Case& c : {Case{308, 1, false}, Case{309, 1, false}, Case{311, 1, false}, Case{312, 1, false},
                          Case{313, 1, true}, Case{314, 1, false}, Case{473, 0, true}, Case{314, 1, false},
                          Case{456, 1, false}, Case{999, 0, false}}) {
        NPCMsg m{};
        m.msgid = NPC_MID_SYSEVENT;
        m.sysevent.event = c.event;
        EXPECT_EQ(machine->VroxHandleMail(&m), c.answer) << c.event;
        EXPECT_EQ((machine->spawner->flg_spawner & SM_FLAG_PAUSED) != 0, c.paused) << c.event;
    }
    NPCMsg dmg{};
    dmg.msgid = NPC_MID_DAMAGE;
    EXPECT_EQ(machine->VroxHandleMail(&dmg), 1);
    NPCMsg other{};
    other.msgid = NPC_MID_STUN;
    EXPECT_EQ(machine->VroxHandleMail(&other), 0);
    // A birth is the live goal's, whatever the animation.
    EXPECT_EQ(sysEvent(SM_EVENT_NPCBORN), 1);
}

TEST_F(Machines, TheLampsWalkWhileLiveAndRaceDuringTheCountdown) {
    ASSERT_NE(make(), nullptr);
    // Lists the lamp parts now drawn. Lamp index i is part i + 1, so index 0 shows up here as 1.
    auto lit = [&] {
        std::vector<int> on;
        for (int i = 1; i <= 5; ++i)
            if (parts[i].flags & kModelRender) on.push_back(i);
        return on;
    };
    machine->tmr_lamp = -0.5f;
    machine->idx_lamp = 4;
    machine->VFXCycleLights(kDt, 0);
    EXPECT_EQ(machine->idx_lamp, 0);  // 5 wraps to 0
    EXPECT_FLOAT_EQ(machine->tmr_lamp, 0.5f - kDt);
    EXPECT_EQ(lit(), std::vector<int>{1});
    // The countdown's two calls a step take three steps' time off.
    machine->tmr_lamp = 0.4f;
    // Mode 1 takes two steps' time and mode 0 one: 0.4 - 3/60 is 0.35, still above zero, so the
    // lit lamp does not move on.
    machine->VFXCycleLights(kDt, 1);
    machine->VFXCycleLights(kDt, 0);
    EXPECT_NEAR(machine->tmr_lamp, 0.4f - 3.0f * kDt, 1e-6f);
    EXPECT_EQ(lit(), std::vector<int>{1});  // the mode 0 call made last decides
    // A paused spawner leaves every lamp dark.
    machine->VroonNotice(SM_NOTE_PAUSE, nullptr);
    machine->VFXCycleLights(kDt, 0);
    EXPECT_TRUE(lit().empty());
}

TEST_F(Machines, AnimationPicksByGoalAndSpot) {
    ASSERT_NE(make(), nullptr);
    struct Case {
        int32_t goal;
        int32_t spot;
        int32_t anim;
    };
    // The last row asks for ALTB, which means the hurt animation under the live goal, but under a
    // goal that is not the machine's own it falls back to idle.
    for (const Case& c : {Case{NPC_GOAL_VROONLIVE, NPC_GSPOT_STARTALT, VROX_ANIM_SHIVER01},
                          Case{NPC_GOAL_VROONLIVE, NPC_GSPOT_ALTA, VROX_ANIM_SPAWN01},
                          Case{NPC_GOAL_VROONLIVE, NPC_GSPOT_ALTB, VROX_ANIM_HURT01},
                          Case{NPC_GOAL_VROONLIVE, NPC_GSPOT_RESUME, VROX_ANIM_IDLE01},
                          Case{NPC_GOAL_VROONDEAD, NPC_GSPOT_START, VROX_ANIM_HURT01},
                          Case{NPC_GOAL_LIMBO, NPC_GSPOT_ALTB, VROX_ANIM_IDLE01}})
        EXPECT_EQ(machine->AnimPick(c.goal, c.spot, nullptr), g_hash_vroxanim[c.anim]) << c.goal << " " << c.spot;
    // Without this, a hash table left at zero would let the comparisons above pass with nothing
    // picked.
    EXPECT_NE(g_hash_vroxanim[VROX_ANIM_IDLE01], 0u);
}

}  // namespace
