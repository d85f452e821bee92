// The sentry's brain, made through the factories: it patrols, notices the
// player who comes within its detect radius, and is hurt for a second by a
// damage message before it goes back to its patrol.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/behave/xBehaveMgr.h"
#include "engine/entity/xEntFrame.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "game/npc/zNPCGoalStd.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCSentry.h"
#include "game/npc/zNPCTypes.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zMovePoint.h"

namespace {

class Sentry : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    void SetUp() override {
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(1);
        zNPCCommon::ConfigSceneDone();
        asset = {};
        asset.entity.base.id = 0x5E1;
        asset.entity.base.baseType = 43;
        asset.entity.flags = XENT_VISIBLE;
        asset.entity.pos = {0.0f, 0.0f, -4.0f};
        xFactoryInst* made = zNPCMgrSelf()->npcFactory->CreateItem(kNPCTypeSentry, nullptr, nullptr);
        ASSERT_NE(made, nullptr);
        npc = static_cast<zNPCSentry*>(made);
        npc->Init(&asset.entity);
        // A model of no geometry places it.
        sentryMat = xMat4x3{};
        sentryModel = xModelInstance{};
        sentryModel.mat = &sentryMat;
        npc->model = &sentryModel;
        npc->Setup();
        ASSERT_NE(npc->brain, nullptr);
        // The player, far away.
        playerMat = xMat4x3{};
        playerMat.pos = {0.0f, 0.0f, 40.0f};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        keptModel = globals.player.model;
        globals.player.model = &playerModel;
        scene = xScene{};
    }
    void TearDown() override {
        globals.player.model = keptModel;
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) npc->update(npc, &scene, 1.0f / 60.0f);
    }

    struct Asset {
        xEntAsset entity;
        zNPCAssetPart part;
    };
    int32_t mark = 0;
    Asset asset{};
    zNPCSentry* npc = nullptr;
    xMat4x3 sentryMat{};
    xModelInstance sentryModel{};
    xMat4x3 playerMat{};
    xModelInstance playerModel{};
    xModelInstance* keptModel = nullptr;
    xScene scene{};
};

TEST_F(Sentry, PatrolsItsPointsNoticesThePlayerAndIsHurtByDamage) {
    // Two points 3 apart along z, the first where it stands.
    struct Point {
        xMovePointAsset a;
        uint32_t next;
    };
    Point pa{}, pb{};
    pa.a.base = {0x901, kMovePointBaseType, 0, XBASE_ENABLED};
    pa.a.pos = {0.0f, 0.0f, -4.0f};
    pb.a.base = {0x902, kMovePointBaseType, 0, XBASE_ENABLED};
    pb.a.pos = {0.0f, 0.0f, -1.0f};
    for (Point* p : {&pa, &pb}) {
        p->a.wt = 1;
        p->a.on = 1;
        p->a.numPoints = 1;
    }
    pa.next = 0x902;
    pb.next = 0x901;
    zMovePoint* pool = zMovePoint_GetMemPool(2);
    zMovePointInit(&pool[0], &pa.a);
    zMovePointInit(&pool[1], &pb.a);
    static zMovePoint* sPool = nullptr;
    sPool = pool;
    scene.resolveId = [](uint32_t id) -> xBase* { return id == 0x901 ? &sPool[0].base : id == 0x902 ? &sPool[1].base : nullptr; };
    zMovePointSetup(&pool[0], &scene);
    zMovePointSetup(&pool[1], &scene);
    npc->MvptReset(&pool[0]);
    step(2);
    EXPECT_EQ(npc->brain->GIDOfActive(), NPC_GOAL_PATROL);  // pushed on its idle goal
    EXPECT_EQ(npc->brain->StackTop(), 1);
    step(150);  // it speeds up to 1.5 and walks toward the second point
    EXPECT_GT(npc->frame->mat.pos.z, -3.0f);
    EXPECT_LE(npc->frame->mat.pos.z, -1.0f + 1e-4f);
    EXPECT_NEAR(npc->frame->mat.pos.x, 0.0f, 1e-4f);
    // Within its detect radius (3 by default) it stops and turns to the player.
    playerMat.pos = {2.0f, 0.0f, npc->frame->mat.pos.z + 1.0f};
    step(2);
    EXPECT_EQ(npc->brain->GIDOfActive(), kGoalSentryNotice);
    EXPECT_EQ(npc->brain->StackTop(), 0);
    const float z = npc->frame->mat.pos.z;
    step(60);
    EXPECT_NEAR(npc->yaw, std::atan2(2.0f, playerMat.pos.z - npc->frame->mat.pos.z), 0.05f);
    EXPECT_NEAR(npc->frame->mat.pos.z, z, 1e-4f);
    // A hit: hurt for a second, then back to its patrol (the player gone).
    npc->vulnerability = 0xFFFFFFFFu;
    npc->Damage(DMGTYP_UNDECIDED, nullptr, nullptr);
    EXPECT_EQ(npc->hits, 1);
    EXPECT_EQ(npc->brain->GIDOfActive(), kGoalSentryHit);
    EXPECT_LT(npc->model ? npc->model->greenMultiplier : 0.35f, 1.0f);
    playerMat.pos = {0.0f, 0.0f, 40.0f};
    step(50);
    EXPECT_EQ(npc->brain->GIDOfActive(), kGoalSentryHit);
    step(20);
    EXPECT_EQ(npc->brain->GIDOfActive(), NPC_GOAL_PATROL);
    EXPECT_EQ(npc->model->greenMultiplier, 1.0f);
}

TEST_F(Sentry, WithoutAPsycheItStandsStill) {
    // Every psyche handed out: the next sentry gets no brain and goes on without.
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    xBase owner{};
    while (mgr->Subscribe(&owner, 0)) {
    }
    Asset second = asset;
    second.entity.base.id = 0x5E2;
    auto* other = static_cast<zNPCSentry*>(zNPCMgrSelf()->npcFactory->CreateItem(kNPCTypeSentry, nullptr, nullptr));
    ASSERT_NE(other, nullptr);
    other->Init(&second.entity);
    other->Setup();
    EXPECT_EQ(other->brain, nullptr);
    for (int i = 0; i < 10; ++i) other->update(other, &scene, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(other->frame->mat.pos.z, -4.0f);
    other->Damage(DMGTYP_INSTAKILL, nullptr, nullptr);
    EXPECT_EQ(other->hits, 1);
}

}  // namespace
