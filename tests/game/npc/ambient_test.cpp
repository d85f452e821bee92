// The ambient creatures: the family's creator and goals, the jelly's anger
// (it attacks only after lingering), its recoil and fade when hit, and an
// owned jelly that waits dead until its owner spawns it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/math/xMath.h"
#include "engine/util/xString.h"
#include "game/enemies/zNPCTypeAmbient.h"
#include "game/npc/zNPCGoals.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCMsg.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

namespace {

// A four-character id from a string held at run time.
int32_t id4(const char* s) {
    // The bytes go in through uint8_t because a plain char may be signed and would spread its sign
    // over the higher bytes. The first character lands in the top byte: "NTA0" gives 0x4E544130.
    return int32_t((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
                   uint32_t(uint8_t(s[3])));
}

// What is made here is not deleted piece by piece: the heap is marked first and popped back to the
// mark at the end.
TEST(AmbientFamily, TheCreatorMakesTheClassOfEachTypeAndNothingElse) {
    struct Row {
        const char* type;
        int kind;  // 0 none, 1 jelly, 2 king, 3 mime fish, 4 plain
    };
    const Row rows[] = {{"NTA0", 1}, {"NTA1", 1}, {"NTA2", 2}, {"NTA3", 3},
                        {"NTA4", 3}, {"NTS0", 4}, {"NTA5", 0}, {"NTT0", 0}};
    const int32_t mark = xMemPushBase();
    for (const Row& r : rows) {
        xFactoryInst* made = ZNPC_Create_Ambient(id4(r.type), nullptr, nullptr);
        auto* npc = static_cast<zNPCAmbient*>(made);
        // Null is sorted out first, since a dynamic_cast of null gives null and would fall through
        // to 4, the plain kind.
        const int kind = !made                                        ? 0
                         : dynamic_cast<zNPCJelly*>(npc)             ? 1
                         : dynamic_cast<zNPCDrellmar*>(npc)          ? 2
                         : dynamic_cast<zNPCMimeFish*>(npc)          ? 3
                                                                      : 4;
        EXPECT_EQ(kind, r.kind) << r.type;
    }
    xMemPopBase(mark);
}

TEST(AmbientFamily, TheGoalCreatorMakesTheThreeJellyGoalsOnly) {
    const int32_t mark = xMemPushBase();
    xFactoryInst* a = GOALCreate_Ambient(NPC_GOAL_JELLYATTACK, nullptr, nullptr);
    xFactoryInst* b = GOALCreate_Ambient(NPC_GOAL_JELLYBUMPED, nullptr, nullptr);
    xFactoryInst* c = GOALCreate_Ambient(NPC_GOAL_JELLYBIRTH, nullptr, nullptr);
    EXPECT_NE(dynamic_cast<zNPCGoalJellyAttack*>(static_cast<xGoal*>(a)), nullptr);
    EXPECT_NE(dynamic_cast<zNPCGoalJellyBumped*>(static_cast<xGoal*>(b)), nullptr);
    EXPECT_NE(dynamic_cast<zNPCGoalJellyBirth*>(static_cast<xGoal*>(c)), nullptr);
    EXPECT_EQ(static_cast<xGoal*>(a)->GetFlags(), 0x2u);
    // Ids outside the three give null rather than some default goal.
    EXPECT_EQ(GOALCreate_Ambient(zNPCGoalId('J', 3), nullptr, nullptr), nullptr);
    EXPECT_EQ(GOALCreate_Ambient(NPC_GOAL_IDLE, nullptr, nullptr), nullptr);
    xMemPopBase(mark);
}

// Records the goals entered, in order.
class Notes : public xPSYNote {
public:
    // Only entries are kept; other notes are ignored. A goal entered and left within one update is
    // gone from GIDOfActive by the time a test looks, but still shows up here.
    void Notice(en_psynote note, xGoal* goal, void*) override {
        if (note == PSY_NOTE_ENTERED) entered.push_back(goal->GetID());
    }
    bool saw(int32_t id) const {
        for (int32_t g : entered)
            if (g == id) return true;
        return false;
    }
    std::vector<int32_t> entered;
};

// The seed is fixed, so the picks repeat from run to run. Ninety picks a goal must hit each of the
// king's three animations at least once; for patrol the row has one animation, so any other pick
// fails.
TEST(AmbientFamily, TheKingPicksAmongItsThreeIdlesAndFidgetsAndTheOthersIdle) {
    const int32_t mark = xMemPushBase();
    ZNPC_Ambient_Startup();
    xsrand(7);
    auto* king = static_cast<zNPCAmbient*>(ZNPC_Create_Ambient(xFactoryTypeId("NTA2"), nullptr, nullptr));
    auto* fish = static_cast<zNPCAmbient*>(ZNPC_Create_Ambient(xFactoryTypeId("NTA3"), nullptr, nullptr));
    struct Row {
        int32_t goal;
        en_ambianim first;
        int32_t count;
    };
    const Row rows[] = {{NPC_GOAL_IDLE, AMBI_ANIM_IDLE01, 3},
                        {NPC_GOAL_FIDGET, AMBI_ANIM_FIDGET01, 3},
                        {NPC_GOAL_PATROL, AMBI_ANIM_IDLE01, 1}};
    for (const Row& r : rows) {
        std::vector<int32_t> seen(size_t(r.count), 0);
        for (int32_t i = 0; i < 90; ++i) {
            const uint32_t a = king->AnimPick(r.goal, NPC_GSPOT_START, nullptr);
            int32_t k = -1;
            // Turns the picked hash back into its place in the row; k stays -1 when the hash is
            // not one of the row's, and the assert below stops the test before seen is indexed
            // with it.
            for (int32_t j = 0; j < r.count; ++j)
                if (a == g_hash_ambianim[r.first + j]) k = j;
            ASSERT_GE(k, 0) << std::hex << r.goal;
            ++seen[size_t(k)];
        }
        for (int32_t n : seen) EXPECT_GT(n, 0) << std::hex << r.goal;
        EXPECT_EQ(fish->AnimPick(r.goal, NPC_GSPOT_START, nullptr), g_hash_ambianim[AMBI_ANIM_IDLE01]);
    }
    EXPECT_EQ(g_hash_ambianim[AMBI_ANIM_ATTACK01], xStrHash("Attack01"));
    xMemPopBase(mark);
}

// Holds a jelly at the origin and a player on its z axis, both with hand-made models and matrices,
// and drives the jelly through its update hook. A test calls make() first, sets the distance with
// playerAt(), runs frames with step() and reads from notes which goals were entered on the way.
class Jelly : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    // Started once a suite, so that a later suite's start-up and shut-down pair is whole.
    static void TearDownTestSuite() { zNPCMgr_Shutdown(); }
    // The heap is marked before the scene is prepared, so that the pop in TearDown covers both
    // scene and jelly. The player starts 40 units off, out of the jelly's reach, with health left
    // and no hurt timer running, since lacking the one or having the other would keep the jelly
    // calm.
    void SetUp() override {
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(1);
        zNPCCommon::ConfigSceneDone();
        keptModel = globals.player.model;
        keptScene = globals.sceneCur;
        keptHealth = globals.health;
        globals.health = 3;
        globals.hurtTimer = 0.0f;
        playerMat = xMat4x3{};
        playerMat.at = {0.0f, 0.0f, 1.0f};
        playerMat.pos = {0.0f, 0.0f, 40.0f};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
        scene = xScene{};
    }
    // The globals point at members of this fixture and must be put back before it is destroyed;
    // the scene is finished before the heap is popped, the reverse of SetUp.
    void TearDown() override {
        globals.player.model = keptModel;
        globals.sceneCur = keptScene;
        globals.health = keptHealth;
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }
    // The order matters: model, hit points and owner are set after Init and before Setup, so that
    // Setup sees them. A second call uses the same asset, matrix and model storage again, so an
    // earlier jelly then shares them with the new one, and the member jelly points at the latest.
    zNPCJelly* make(const char* type, int32_t hitPoints = 3, zNPCCommon* owner = nullptr) {
        asset = {};
        asset.entity.base.id = 0x7E11;
        asset.entity.base.baseType = 43;
        asset.entity.flags = XENT_VISIBLE;
        xFactoryInst* made = zNPCMgrSelf()->npcFactory->CreateItem(id4(type), nullptr, nullptr);
        jelly = static_cast<zNPCJelly*>(made);
        jelly->Init(&asset.entity);
        jellyMat = xMat4x3{};
        jellyMat.right = {1, 0, 0};
        jellyMat.up = {0, 1, 0};
        jellyMat.at = {0, 0, 1};
        jellyModel = xModelInstance{};
        jellyModel.mat = &jellyMat;
        jelly->model = &jellyModel;
        jelly->config->hitPoints = hitPoints;
        jelly->owner = owner;
        jelly->Setup();
        notes = Notes{};
        if (jelly->brain) jelly->brain->SetNotify(&notes);
        return jelly;
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) jelly->update(jelly, &scene, 1.0f / 60.0f);
    }
    void playerAt(float z) { playerMat.pos = {0.0f, 0.0f, z}; }

    // The NPC part lies directly behind the entity header, as in a stored asset; Init is given the
    // header's address.
    struct Asset {
        xEntAsset entity;
        zNPCAssetPart part;
    };
    int32_t mark = 0;
    Asset asset{};
    zNPCJelly* jelly = nullptr;
    xMat4x3 jellyMat{}, playerMat{};
    xModelInstance jellyModel{}, playerModel{};
    xModelInstance* keptModel = nullptr;
    zScene* keptScene = nullptr;
    uint32_t keptHealth = 0;
    xScene scene{};
    Notes notes;
};

// Each frame within 5 units adds one to cnt_angry, up to 10 above the limit. The attack needs both
// a count above the limit and a player within 3: with a limit of 150, 170 frames at 4 units stop
// at 160 without an attack, and at 2.5 units frame 150 does nothing while frame 151 attacks.
TEST_F(Jelly, AttacksOnlyAfterLingeringBeyondItsLimitThenWithinThree) {
    struct Row {
        const char* type;
        const char* sceneId;  // null: no scene
        int32_t limit;
    };
    const Row rows[] = {{"NTA0", nullptr, 300}, {"NTA1", nullptr, 150}, {"NTA0", "VH04", 100}};
    for (const Row& r : rows) {
        std::unique_ptr<zScene> sc;
        if (r.sceneId) {
            sc = std::make_unique<zScene>();
            std::memset(static_cast<void*>(sc.get()), 0, sizeof(zScene));
            sc->id = uint32_t(id4(r.sceneId));
            globals.sceneCur = sc.get();
        }
        make(r.type);
        step(1);
        ASSERT_EQ(jelly->brain->GIDOfActive(), NPC_GOAL_IDLE) << r.type;
        EXPECT_EQ(jelly->AngerLimit(), r.limit);
        // Within 5 but not 3: anger builds to the limit and is capped above it.
        playerAt(4.0f);
        step(r.limit + 20);
        EXPECT_EQ(jelly->cnt_angry, r.limit + 10) << r.type;
        EXPECT_EQ(jelly->brain->GIDOfActive(), NPC_GOAL_IDLE);
        // Away, it calms a step at a time, never below 0.
        playerAt(6.0f);
        // The count starts from limit + 10 and loses one a frame, so this many frames bring it
        // exactly to 0.
        step(r.limit + 10);
        EXPECT_EQ(jelly->cnt_angry, 0);
        step(5);
        EXPECT_EQ(jelly->cnt_angry, 0);
        // Within 3 from the start: at the limit nothing, one step more it attacks.
        playerAt(2.5f);
        step(r.limit);
        EXPECT_EQ(jelly->cnt_angry, r.limit) << r.type;
        EXPECT_FALSE(notes.saw(NPC_GOAL_JELLYATTACK));
        step(1);
        // The attack (of no animation here) ends at once; the anger starts again.
        EXPECT_TRUE(notes.saw(NPC_GOAL_JELLYATTACK)) << r.type;
        EXPECT_LE(jelly->cnt_angry, 1) << r.type;
        playerAt(40.0f);
        // sc is freed at the end of this turn of the loop, so the global must let go of it first;
        // the scene is then finished and prepared afresh for the next jelly.
        globals.sceneCur = keptScene;
        zNPCMgr_sceneFinish();
        zNPCMgr_scenePrepare(1);
        zNPCCommon::ConfigSceneDone();
    }
}

TEST_F(Jelly, StaysCalmWhileThePlayerIsHurtOrHasNoHealth) {
    make("NTA1");
    step(1);
    playerAt(2.0f);
    globals.hurtTimer = 1.0f;
    // 200 frames at 2 units would pass this type's limit of 150 and start an attack if the count
    // ran.
    step(200);
    EXPECT_EQ(jelly->cnt_angry, 0);
    globals.hurtTimer = 0.0f;
    globals.health = 0;
    step(200);
    EXPECT_EQ(jelly->cnt_angry, 0);
    EXPECT_EQ(jelly->brain->GIDOfActive(), NPC_GOAL_IDLE);
}

TEST_F(Jelly, AMissileHitLeavesOneHitPointAndTheBumpFadesItOut) {
    make("NTA0", 3);
    step(1);
    jelly->cnt_angry = 100;
    NPCMsg msg{};
    msg.msgid = NPC_MID_DAMAGE;
    msg.infotype = NPC_MDAT_DAMAGE;
    msg.dmgdata.kind = DMGTYP_CRUISEBUBBLE;
    // The hit leaves 1, the bump (entered at once) takes it.
    EXPECT_EQ(jelly->NPCMessage(&msg), 1);
    step(1);
    EXPECT_TRUE(notes.saw(NPC_GOAL_JELLYBUMPED));
    EXPECT_EQ(jelly->hitPoints, 0);
    // The hit also takes the edge off the anger: 100 has dropped to 60 by now.
    EXPECT_EQ(jelly->cnt_angry, 60);
    // Without hit points the bump fades it out (at once: no animation here).
    step(3);
    EXPECT_EQ(jelly->brain->GIDOfActive(), NPC_GOAL_DEAD);
    EXPECT_LT(jellyModel.alpha, 0.1f);
    EXPECT_FALSE(jelly->IsAlive());
    // A hit on a dead jelly is swallowed.
    EXPECT_EQ(jelly->NPCMessage(&msg), 1);
    EXPECT_EQ(jelly->hitPoints, 0);
}

TEST_F(Jelly, APlainHitCostsOneHitPointAndItGoesOn) {
    make("NTA1", 3);
    step(1);
    NPCMsg msg{};
    msg.msgid = NPC_MID_DAMAGE;
    msg.infotype = NPC_MDAT_DAMAGE;
    msg.dmgdata.kind = DMGTYP_SIDE;
    EXPECT_EQ(jelly->NPCMessage(&msg), 1);
    step(1);
    EXPECT_TRUE(notes.saw(NPC_GOAL_JELLYBUMPED));
    EXPECT_EQ(jelly->hitPoints, 2);
    // With hit points left, the bump ends without the fade and the jelly is idle again within five
    // frames.
    step(5);
    EXPECT_EQ(jelly->brain->GIDOfActive(), NPC_GOAL_IDLE);
    EXPECT_TRUE(jelly->IsAlive());
}

TEST_F(Jelly, AnOwnedJellyWaitsDeadUntilSpawnedAndJellyKillSendsItBack) {
    zNPCCommon* owner = make("NTA0", 2);  // any NPC stands in for the owner
    // The second call replaces jelly, so from here on step() drives the owned one while the first
    // gets no more updates.
    make("NTA0", 2, owner);
    step(1);
    EXPECT_EQ(jelly->hitPoints, 0);
    EXPECT_EQ(jelly->brain->GIDOfActive(), NPC_GOAL_DEAD);
    // Reset alone does not wake it; JellySpawn does, with its hit points back at 2 and its x and z
    // taken from the point given.
    jelly->Reset();
    step(1);
    EXPECT_EQ(jelly->brain->GIDOfActive(), NPC_GOAL_DEAD);
    const xVec3 at{1.0f, 6.0f, 2.0f};
    jelly->JellySpawn(&at, 0.0f);
    step(1);
    EXPECT_EQ(jelly->brain->GIDOfActive(), NPC_GOAL_JELLYBIRTH);
    EXPECT_EQ(jelly->hitPoints, 2);
    EXPECT_FLOAT_EQ(jellyMat.pos.x, 1.0f);
    EXPECT_FLOAT_EQ(jellyMat.pos.z, 2.0f);
    jelly->JellyKill();
    step(1);
    EXPECT_EQ(jelly->hitPoints, 0);
    EXPECT_EQ(jelly->brain->GIDOfActive(), NPC_GOAL_DEAD);
}

}  // namespace
