// NPC sounds: the kinds' property rows and anti-repeat timers, the weighted
// pick from the lists, the range and channel rules of a start, the held-back
// sounds, the looped effect sounds, an animation's sound on an NPC, and the
// lasso record.
#include <gtest/gtest.h>

#include "engine/anim/xAnim.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetAnimTable.h"
#include "game/npc/zNPCSndTable.h"
#include "tests/game/npc/goal_fixture.h"

namespace {

using namespace goaltest;

// Two lists whose hashes stand in for loaded sounds.
NPCSndTrax sOwn[] = {{NPC_STYP_LAUGH, "own_laugh", 101}, {NPC_STYP_ALERT, "own_alert", 102},
                     {NPC_STYP_ALERT, "own_alert2", 0}, {NPC_STYP_OUCH, "own_ouch", 104},
                     {NPC_STYP_LISTEND, nullptr, 0}};
NPCSndTrax sShared[] = {{NPC_STYP_ALERT, "shared_alert", 201}, {NPC_STYP_ATTACK, "shared_attack", 202},
                        {NPC_STYP_LISTEND, nullptr, 0}};

class NpcSounds : public NpcGoals {
protected:
    void SetUp() override {
        NpcGoals::SetUp();
        NPCS_SndTimersReset();
        make();
        npc->config->soundTables[0] = sOwn;
        npc->config->soundTables[1] = sShared;
        npc->config->soundRadius = 10.0f;
        globals.camera.mat.pos = {0.0f, 0.0f, -5.0f};
    }
};

TEST(NpcSoundTables, PropertyRowsAndTimers) {
    NPCS_SndTimersReset();
    EXPECT_FLOAT_EQ(NPCS_SndFindProps(NPC_STYP_LAUGH)->delay, 7.0f);
    EXPECT_EQ(NPCS_SndFindProps(NPC_STYP_LAUGH)->flags, 0xC00u);
    // Kinds without a row take the end row.
    const NPCSndProp* def = NPCS_SndFindProps(NPC_STYP_TIKISTACK);
    EXPECT_EQ(def->sndtype, NPC_STYP_LISTEND);
    EXPECT_EQ(def->flags, 0x200u);
    EXPECT_EQ(NPCS_SndFindProps(NPC_STYP_ATTACK), def);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_BOGUS), 1);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LISTEND), 0);
    NPCS_SndTypePlayed(NPC_STYP_LAUGH, 7.0f);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 0);
    NPCS_SndTimersUpdate(6.9f);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 0);
    NPCS_SndTimersUpdate(0.2f);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 1);
    NPCS_SndTimersUpdate(10.0f);
    EXPECT_FLOAT_EQ(g_tmrz_sndplay[NPC_STYP_LAUGH], -1.0f);  // the floor
    // Special kinds' own delays; "Alert" of delay 0 is ready at once.
    NPCS_SndTypePlayed(NPC_STYP_TIKISTACK, 0.0f);
    EXPECT_FLOAT_EQ(g_tmrz_sndplay[NPC_STYP_TIKISTACK], 0.15f);
    NPCS_SndTypePlayed(NPC_STYP_TIKIEXPLODE, -1.0f);
    EXPECT_FLOAT_EQ(g_tmrz_sndplay[NPC_STYP_TIKIEXPLODE], 2.0f);
    NPCS_SndTypePlayed(NPC_STYP_ALERT, NPCS_SndFindProps(NPC_STYP_ALERT)->delay);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_ALERT), 1);
    EXPECT_STREQ(g_strz_sndgroup[NPC_STYP_ONELINERTOO], "OneLinerToo");
}

TEST(NpcSoundTables, KindFromHashAndWeightedPick) {
    EXPECT_EQ(NPCS_SndTypeFromHash(102, sOwn, sShared), NPC_STYP_ALERT);
    EXPECT_EQ(NPCS_SndTypeFromHash(202, sOwn, nullptr), NPC_STYP_BOGUS);
    EXPECT_EQ(NPCS_SndTypeFromHash(202, nullptr, sShared), NPC_STYP_ATTACK);
    EXPECT_EQ(NPCS_SndTypeFromHash(999, sOwn, sShared), NPC_STYP_BOGUS);
    // Alert: own 102 (weight 2, the unloaded row is skipped) and shared 201
    // (1.5): 4 to 3.
    xsrand(3);
    int32_t own = 0, shared = 0;
    for (int i = 0; i < 7000; ++i) {
        const uint32_t id = NPCS_SndPickSimilar(NPC_STYP_ALERT, sOwn, sShared);
        own += id == 102;
        shared += id == 201;
    }
    EXPECT_EQ(own + shared, 7000);
    EXPECT_NEAR(double(own) / shared, 4.0 / 3.0, 0.1);
    EXPECT_EQ(NPCS_SndPickSimilar(NPC_STYP_DANCE, sOwn, sShared), 0u);
    EXPECT_EQ(NPCS_SndPickSimilar(NPC_STYP_OUCH, sOwn, nullptr), 104u);
}

TEST(NpcSoundTables, PreparingKeepsOnlyLoadedSounds) {
    NPCSndTrax list[] = {{NPC_STYP_OUCH, "no_such_sound_here", 5}, {NPC_STYP_LISTEND, nullptr, 0}};
    NPCS_SndTablePrepare(list);
    EXPECT_EQ(list[0].hash, 0u);
}

TEST_F(NpcSounds, TwoLaughsWithinSevenSecondsPlayOnlyTheFirst) {
    NPCS_SndTimersReset();
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 1);
    npc->SndPlayRandom(NPC_STYP_LAUGH);  // no sound is loaded, so no handle; the kind is played
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 0);
    EXPECT_EQ(npc->SndPlayRandom(NPC_STYP_LAUGH), 0);
    NPCS_SndTimersUpdate(7.01f);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 1);
}

TEST_F(NpcSounds, BeyondTheRangeNothingPlaysAndNoCooldownStarts) {
    globals.camera.mat.pos = {0.0f, 0.0f, -50.0f};
    EXPECT_EQ(npc->SndStart(101, NPCS_SndFindProps(NPC_STYP_LAUGH), 10.0f), 0u);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 1);
    globals.camera.mat.pos = {0.0f, 0.0f, -5.0f};
    npc->SndStart(101, NPCS_SndFindProps(NPC_STYP_LAUGH), 10.0f);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 0);
}

TEST_F(NpcSounds, AnAnimationsSoundGoesThroughTheNPCsRules) {
    zAnimFxSound afx{101, 1.0f, 0.0f, 128, 0, 5.0f};  // a "Laugh" of its own list
    uint32_t handle = 77;
    EXPECT_EQ(npc->SndPlayFromAFX(&afx, &handle), 1);
    EXPECT_EQ(handle, 0u);  // nothing is loaded in the test
    EXPECT_EQ(npc->SndPlayFromAFX(&afx, &handle), -1);  // the laugh's cooldown
    zAnimFxSound other{0xABCDEF, 1.0f, 0.0f, 128, 0, 5.0f};  // in no list: always allowed
    EXPECT_EQ(npc->SndPlayFromAFX(&other, &handle), 1);
    EXPECT_EQ(npc->SndPlayFromAFX(&other, &handle), 1);
}

TEST_F(NpcSounds, HeldBackSoundsWaitTheirDelay) {
    EXPECT_EQ(npc->SndQueue(101, NPC_STYP_LAUGH, 0.5f, 10.0f), 1);
    EXPECT_TRUE(npc->npcFlags & NPC_FLAG_SOUND_QUEUE);
    EXPECT_EQ(npc->SndQueUpdate(0.3f), 1);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 1);
    EXPECT_EQ(npc->SndQueUpdate(0.3f), 0);
    EXPECT_FALSE(npc->npcFlags & NPC_FLAG_SOUND_QUEUE);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 0);  // it was started
    for (int i = 0; i < 4; ++i) EXPECT_EQ(npc->SndQueue(1, NPC_STYP_OUCH, 1.0f, 10.0f), 1);
    EXPECT_EQ(npc->SndQueue(1, NPC_STYP_OUCH, 1.0f, 10.0f), 0);  // four at most
}

TEST_F(NpcSounds, LoopedSoundsStartOnceAndNotDuringACutscene) {
    zNPC_SNDInit();
    EXPECT_EQ(zNPC_SNDHandle(NPC_SND_GLOVE_HOVER), 0u);
    globals.activeCutsceneMgr = reinterpret_cast<zCutsceneMgr*>(npc);  // any non-null record
    zNPC_SNDPlay3D(NPC_SND_GLOVE_HOVER, npc);
    globals.activeCutsceneMgr = nullptr;
    EXPECT_EQ(zNPC_SNDHandle(NPC_SND_GLOVE_HOVER), 0u);
    zNPC_SNDStop(NPC_SND_GLOVE_HOVER);
    EXPECT_EQ(zNPC_SNDHandle(NPC_SND_GLOVE_HOVER), 0u);
}

TEST_F(NpcSounds, LassoNotifyStepsTheStages) {
    zNPCLassoInfo record{};
    npc->lassoRecord = &record;
    npc->LassoNotify(2);
    EXPECT_EQ(record.stage, 0);  // idle: only 0 moves it
    npc->LassoNotify(0);
    EXPECT_EQ(record.stage, 1);
    npc->LassoNotify(2);
    EXPECT_EQ(record.stage, 2);
    npc->LassoNotify(3);
    EXPECT_EQ(record.stage, 2);
    npc->LassoNotify(4);
    EXPECT_EQ(record.stage, 3);
    npc->LassoNotify(5);
    EXPECT_EQ(record.stage, 0);
    // Without guide animations it is not roped.
    npc->vulnerability = NPC_VULN_LASSO;
    npc->LassoSetup();
    EXPECT_EQ(npc->CanRope(), 0);
    EXPECT_EQ(npc->GimmeLassInfo(), nullptr);
    npc->lassoRecord = nullptr;
}

TEST_F(NpcSounds, GuidePartsWithTheirAnimationsMakeTheNPCRopable) {
    // The main part, a guide without a player, and one playing the guide table.
    xAnimTable* table = ZNPC_AnimTable_LassoGuide();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->name, "LassoGuides");
    xAnimSingle single{};
    xAnimPlay play{};
    play.numSingle = 1;
    play.single = &single;
    play.table = table;
    xMat4x3 mats[2]{};
    xModelInstance grab{}, hold{};
    grab.mat = &mats[0];
    hold.mat = &mats[1];
    hold.anim = &play;
    hold.flags = kModelRender;
    grab.flags = kModelRender;
    npcModel.next = &grab;
    grab.next = &hold;
    zNPCLassoInfo record{};
    npc->lassoRecord = &record;
    ASSERT_EQ(npc->LassoUseGuides(1, 2), 1);
    EXPECT_EQ(grab.anim, &play);  // the part with a player lends it
    EXPECT_EQ(record.grabGuideModel, &grab);
    EXPECT_EQ(record.holdGuideModel, &hold);
    EXPECT_EQ(record.grabGuideAnim, xAnimTableGetStateID(table, xStrHash("LassoGuide_Grab01")));
    EXPECT_EQ(record.holdGuideAnim, xAnimTableGetStateID(table, xStrHash("LassoGuide_Hold01")));
    npc->vulnerability = 0;
    npc->LassoSetup();
    EXPECT_NE(npc->CanRope(), 0);
    EXPECT_EQ(npc->GimmeLassInfo(), &record);
    EXPECT_EQ(grab.flags & kModelRender, 0);
    EXPECT_EQ(hold.flags & kModelEvaluate, kModelEvaluate);
    npc->LassoSyncAnims(2);
    EXPECT_EQ(single.state, record.holdGuideAnim);
    npcModel.next = nullptr;
    npc->lassoRecord = nullptr;
}

TEST_F(NpcSounds, LassoInitReadiesTheClassesRecord) {
    class Ropable : public Npc {
    public:
        using Npc::Npc;
        zNPCLassoInfo* PRIV_GetLassoData() override { return &own; }
        zNPCLassoInfo own{7, nullptr, nullptr, nullptr, nullptr, nullptr};
    };
    Ropable r(kNPCCommonTypeId);
    EXPECT_EQ(r.LassoInit(), 1);
    EXPECT_EQ(r.own.stage, 1);
    EXPECT_EQ(r.own.lassoee, &r);
    EXPECT_EQ(npc->LassoInit(), 0);  // the plain NPC hands out none
}

}  // namespace
