// The messenger and the manager's list: delays, the pool's limit, area
// notifications by family, height and radius, nesting, delivery by id once
// the list is sorted, and the type registry.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/behave/xBehaveMgr.h"
#include "engine/memory/xMemMgr.h"
#include "engine/scene/xScene.h"
#include "engine/util/xString.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCTypes.h"
#include "tests/game/npc/npc_fixture.h"

namespace {

using npctest::Npc;

// Gives each messenger test a fresh NPC list inside its own stretch of engine memory, while the
// manager itself is started once for the suite. A test adds its NPCs, calls zNPCMgr_scenePostInit
// so that ids can be looked up, and then sends messages or steps time. The NPCs record what they
// receive in got, which the tests read back. The fixture owns the NPCs and the manager's list only
// points at them, so teardown empties that list before the scene is finished and the NPCs are
// destroyed.
class Messenger : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    void SetUp() override {
        // The mark remembers where the heap stood, so that TearDown can release whatever the scene
        // allocated after it.
        mark = xMemPushBase();
        // Prepares for eight NPCs; a test that adds more has to raise this number.
        zNPCMgr_scenePrepare(8);
    }
    void TearDown() override {
        st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
        XOrdReset(list);  // the tests' NPCs are not the manager's to destroy
        zNPCMgr_sceneFinish();
        npcs.clear();
        // Popped last, once neither the manager nor the NPCs need memory taken after the mark.
        xMemPopBase(mark);
    }
    // The array reference accepts exactly a four-letter type code with its terminator. The NPC
    // goes to the end of the list whatever its id, so sorting is left to zNPCMgr_scenePostInit.
    Npc* add(const char (&type)[5], uint32_t id, xVec3 pos) {
        npcs.emplace_back(npctest::type(type), id, pos);
        XOrdAppend(zNPCMgr_GetNPCList(), &npcs.back());
        return &npcs.back();
    }
    int32_t mark = 0;
    // A deque keeps its elements in place when it grows at the end. The manager's list and the
    // tests hold pointers to them, which a growing vector would break.
    std::deque<Npc> npcs;
};

TEST_F(Messenger, ADelayedMessageArrivesInTheFirstFrameItsDelayIsBelowZero) {
    Npc* to = add("NT01", 0x20, {0, 0, 0});
    zNPCMgr_scenePostInit();
    NPCMsg msg{};
    msg.msgid = NPC_MID_CHEERING;
    msg.sendto = 0x20;
    zNPCMsg_SendMsg(&msg, 0.5f, nullptr);
    EXPECT_TRUE(to->got.empty());
    zNPCMsg_Timestep(nullptr, 0.25f);
    zNPCMsg_Timestep(nullptr, 0.25f);  // exactly 0 left: not yet
    EXPECT_TRUE(to->got.empty());
    // The remaining time drops from 0 to -0.0166, and only now is the message delivered and its
    // slot freed.
    zNPCMsg_Timestep(nullptr, 0.0166f);
    ASSERT_EQ(to->got.size(), 1u);
    EXPECT_EQ(to->got[0].msgid, NPC_MID_CHEERING);
    EXPECT_EQ(zNPCMsg_PendingCount(), 0);
}

TEST_F(Messenger, The65thPendingMessageGoesAtOnce) {
    Npc* to = add("NT01", 0x20, {0, 0, 0});
    zNPCMgr_scenePostInit();
    NPCMsg msg{};
    msg.msgid = NPC_MID_PLAYERNEAR;
    msg.sendto = 0x20;
    // Fills every slot of the pool with messages that are not yet due.
    for (int i = 0; i < kNPCMsgPool; ++i) zNPCMsg_SendMsg(&msg, 1.0f, nullptr);
    EXPECT_TRUE(to->got.empty());
    EXPECT_EQ(zNPCMsg_PendingCount(), kNPCMsgPool);
    // With no slot free the message cannot wait, so it is delivered at once despite its delay of
    // one second.
    zNPCMsg_SendMsg(&msg, 1.0f, nullptr);
    EXPECT_EQ(to->got.size(), 1u);
    // A scene reset drops what waits.
    zNPCMsg_SceneReset();
    EXPECT_EQ(zNPCMsg_PendingCount(), 0);
}

TEST_F(Messenger, TheListIsSortedOnceAfterTheInitPassSoEveryIdIsFound) {
    // Fewer NPCs than were prepared for (an asset made none), added out of order.
    Npc* c = add("NT01", 0x300, {0, 0, 0});
    Npc* a = add("NT01", 0x100, {0, 0, 0});
    Npc* b = add("NT01", 0x200, {0, 0, 0});
    zNPCMgr_scenePostInit();
    // This short form takes just a message and an id and delivers without a delay.
    for (Npc* n : {a, b, c}) zNPCMsg_SendMsg(NPC_MID_TALKSTART, n->base.id);
    for (Npc* n : {a, b, c}) EXPECT_EQ(n->got.size(), 1u) << n->base.id;
    // An id no NPC has reaches nobody.
    zNPCMsg_SendMsg(NPC_MID_TALKSTART, 0x250u);
    // The total stays at the three messages from before, so the unknown id 0x250 did not fall to a
    // neighbour such as 0x200 or 0x300.
    EXPECT_EQ(a->got.size() + b->got.size() + c->got.size(), 3u);
}

TEST_F(Messenger, AreaNotificationsReachTheChosenFamiliesWithinRadiusAndHeight) {
    Npc* sender = add("NTR0", 0x1, {0, 0, 0});
    Npc* robotNear = add("NTR2", 0x2, {3, 1.5f, 0});
    // Only about 2.7 from the sender and so within the radius of 5, but 2.5 above it: height is
    // limited separately, while the 1.5 of robotNear still passes.
    Npc* robotHigh = add("NTR2", 0x3, {1, 2.5f, 0});
    Npc* robotFar = add("NTR2", 0x4, {0, 0, 5.5f});
    Npc* totem = add("NTT0", 0x5, {1, 0, 0});
    Npc* fish = add("NTF1", 0x6, {1, 0, 0});
    Npc* robotDead = add("NTR3", 0x7, {1, 0, 1});
    // Near enough and of the right family, so being dead is the only thing that keeps it out of
    // the first notification.
    robotDead->alive = 0;
    zNPCMgr_scenePostInit();
    // Only robotNear passes every test. The others fail on height, distance, family or life, and
    // the sender is left out unless asked for.
    zNPCMsg_AreaNotify(&sender->base, NPC_MID_NPCDIED, 5.0f, NPC_AREA_ROBOTS, nullptr, 0);
    EXPECT_EQ(robotNear->got.size(), 1u);
    for (Npc* n : {sender, robotHigh, robotFar, totem, fish, robotDead}) EXPECT_TRUE(n->got.empty()) << n->base.id;
    ASSERT_EQ(robotNear->got.size(), 1u);
    EXPECT_EQ(robotNear->got[0].from, 0x1u);
    EXPECT_EQ(robotNear->got[0].infotype, NPC_MDAT_AREANOTIFY);
    EXPECT_EQ(robotNear->got[0].area.sender, sender);
    // Every family, the sender and the dead too.
    zNPCMsg_AreaNotify(&sender->base, NPC_MID_NPCDIED, 5.0f, NPC_AREA_ANY_FAMILY | NPC_AREA_SENDER | NPC_AREA_NOT_ALIVE,
                       nullptr, 0);
    for (Npc* n : {sender, robotNear, totem, fish, robotDead}) EXPECT_FALSE(n->got.empty()) << n->base.id;
    // The extra flags lift the limits on family, sender and life, but not the one on height.
    EXPECT_TRUE(robotHigh->got.empty());
}

// Answers each message it gets with a new area notification that includes itself. If nested
// notifications were delivered, this would recurse without end.
class Nester : public Npc {
public:
    using Npc::Npc;
    int32_t NPCMessage(NPCMsg* msg) override {
        // The base class records the message before the nested call, so got would show any further
        // delivery.
        const int32_t r = Npc::NPCMessage(msg);
        zNPCMsg_AreaNotify(&base, NPC_MID_PLAYERNEAR, 10.0f, NPC_AREA_ANY_FAMILY | NPC_AREA_SENDER, nullptr, 0);
        return r;
    }
};

TEST_F(Messenger, ANestedShortFormNotificationIsDropped) {
    // The fixture's deque stores plain Npc objects and could not keep the override, so this test
    // holds its own.
    std::deque<Nester> one;
    Nester* nester = &one.emplace_back(npctest::type("NT01"), 0x9, xVec3{0, 0, 0});
    XOrdAppend(zNPCMgr_GetNPCList(), nester);
    zNPCMgr_scenePostInit();
    zNPCMsg_AreaNotify(&nester->base, NPC_MID_NPCDIED, 10.0f, NPC_AREA_ANY_FAMILY | NPC_AREA_SENDER, nullptr, 0);
    // One entry means that only the outer notification arrived; the PLAYERNEAR sent from inside
    // its delivery was dropped.
    ASSERT_EQ(nester->got.size(), 1u);
    EXPECT_EQ(nester->got[0].msgid, NPC_MID_NPCDIED);
}

TEST_F(Messenger, TheAreaStunTakesOnlyStunnableLivingNPCsInReach) {
    Npc* a = add("NT01", 0x1, {1, 0, 0});
    Npc* b = add("NT01", 0x2, {1, 0, 0});
    Npc* c = add("NT01", 0x3, {4, 0, 0});
    // b stands at the same spot as a but lacks the flag, while c has the flag but stands 4 away,
    // outside the radius of 3. Each of them fails for one reason only.
    a->vulnerability = c->vulnerability = NPC_VULN_STUN;
    zNPCMgr_scenePostInit();
    const xVec3 at{0, 0, 0};
    // The first number is the radius and the second the stun time, which a takes over unchanged.
    zNPCMsg_AreaPlayerStun(3.0f, 2.5f, &at);
    EXPECT_FLOAT_EQ(a->stunned, 2.5f);
    EXPECT_FLOAT_EQ(b->stunned, 0.0f);
    EXPECT_FLOAT_EQ(c->stunned, 0.0f);
}

TEST_F(Messenger, CulledNPCsGetOneShortUpdateInTheFirstFrame) {
    Npc* culled = add("NT01", 0x1, {0, 0, 0});
    Npc* shown = add("NT01", 0x2, {0, 0, 0});
    // Static, so that the lambda can use it without a capture; it therefore has to be cleared in
    // case the test runs more than once.
    static std::vector<float> steps;
    steps.clear();
    culled->update = shown->update = [](xEnt*, xScene*, float dt) { steps.push_back(dt); };
    culled->base.flags |= XBASE_CULLED;
    xScene scene{};
    zNPCMgr_sceneTimestep(&scene, 0.0166f);
    zNPCMgr_sceneTimestep(&scene, 0.0166f);
    // Both NPCs write to the same list, so a single entry after two frames rules out a second
    // update for either. The step passed on is 0.02 and not the frame's 0.0166.
    EXPECT_EQ(steps, (std::vector<float>{0.02f}));
}

TEST(NPCTypes, TheBrainBeatsTheModelAndUnknownModelsAreCommon) {
    zNPCMgr_Startup();
    struct Case {
        const char* brain;
        const char* model;
        int32_t type;
    };
    // The same ham_bind gives NTS4 with a known brain and NTR0 without one. An unknown brain falls
    // back to the model, as the tiki_stone_bind row shows, and a brain alone is enough when there
    // is no model.
    const Case cases[] = {
        {"NPC_TYPE_TEST", "ham_bind", xFactoryTypeId("NTS4")},
        {nullptr, "ham_bind", xFactoryTypeId("NTR0")},
        {nullptr, "no_such_model_bind", xFactoryTypeId("NT01")},
        {"NPC_TYPE_NO_SUCH_BRAIN", "tiki_stone_bind", xFactoryTypeId("NTT4")},
        {nullptr, "fish_h_yd02_bind03", xFactoryTypeId("NTF1")},
        {nullptr, "fish_b_snow_bind02", xFactoryTypeId("NTF5")},
        {nullptr, "critter_q_bind", xFactoryTypeId("NTR@")},
        {"NPC_TYPE_BOSS_WX1", nullptr, xFactoryTypeId("NTB2")},
        {nullptr, kNPCSentryModelName, kNPCTypeSentry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.brain ? c.brain : "-") + " " + (c.model ? c.model : "-"));
        // A missing name is passed as hash 0, which stands for no brain or no model.
        EXPECT_EQ(NPCTypeForModel(c.brain ? xStrHash(c.brain) : 0, c.model ? xStrHash(c.model) : 0), c.type);
    }
    // The three counts pin the table sizes, so adding or removing a row means changing the number
    // here too.
    EXPECT_EQ(zNPCTypes_BrainRowCount(), 63);
    EXPECT_EQ(zNPCTypes_ModelRowCount(), 249 + 1);  // and the demo scene's own
    EXPECT_EQ(zNPCMgrSelf()->npcFactory->RowCount(), 70 + 1);
    // This test does not use the fixture, so it shuts down the manager it started itself.
    zNPCMgr_Shutdown();
}

}  // namespace
