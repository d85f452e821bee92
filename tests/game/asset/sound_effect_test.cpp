// The sound effects of animation tables, footsteps included.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/anim/xAnim.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetAnimTable.h"
#include "game/npc/zNPCSndTable.h"
#include "game/shell/zGlobals.h"
#include "tests/game/npc/npc_fixture.h"
#include "tests/engine/sound/sound_fixture.h"

namespace {

constexpr uint32_t kWexleyStep = 0x42B584CB, kKessraStep = 0x56E1F71E, kOrlupStep = 0x331BDF8F;
constexpr uint32_t kSplash = 0x5A5A;

struct SoundEffect {
    xAnimEffect effect{};
    zAnimFxSound sound{};
};

class AnimSound : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        FootstepHackSceneEnter();
        std::vector<TestSound> sounds;
        for (const char* n : {"WX_run1L", "WX_run1R", "KR_run_kelpL", "Orl_run_rock_dryL", "Orl_run_rock_dryR"})
            sounds.push_back({xStrHash(n), squareWave(8000, 40)});
        sounds.push_back({kSplash, squareWave(8000, 40)});
        pushSamples(sounds);
    }
    // Starts the effect; the voice it plays, or null.
    xSndVoiceInfo* Start(uint32_t id, float vol = 1.0f, void* object = nullptr) {
        fx_.sound = {id, vol, 0.0f, 10, 0, 20.0f};
        active_ = {&fx_.effect, 0};
        active_.handle = soundEffectCB(kAnimEffectStart, &active_, nullptr, object);
        return voiceOf(active_.handle);
    }

    SoundEffect fx_;
    xAnimActiveEffect active_{};
};

TEST_F(AnimSound, FootstepsAlternateFeet) {
    const uint32_t a = xStrHash("WX_run1L"), b = xStrHash("WX_run1R");
    xSndVoiceInfo* first = Start(kWexleyStep);
    ASSERT_NE(first, nullptr);
    const uint32_t foot = first->sndID;
    EXPECT_TRUE(foot == a || foot == b);
    EXPECT_NEAR(first->vol, 0.77f * 0.65f * 0.6f, 1e-6f);
    xSndVoiceInfo* second = Start(kWexleyStep);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->sndID, foot == a ? b : a);
}

// The count of sound effects lasts the whole run: in a program started
// afresh (the death-test style) the first footstep is the left foot's.
TEST_F(AnimSound, TheFirstFootstepOfARunIsTheLeft) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            xSndVoiceInfo* first = Start(kWexleyStep);
            if (!first || first->sndID != xStrHash("WX_run1L")) std::exit(1);
            xSndVoiceInfo* second = Start(kWexleyStep);
            if (!second || second->sndID != xStrHash("WX_run1R")) std::exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AnimSound, EveryStartCountsTowardTheFeet) {
    xSndVoiceInfo* first = Start(kOrlupStep);
    ASSERT_NE(first, nullptr);
    const uint32_t foot = first->sndID;
    EXPECT_TRUE(foot == xStrHash("Orl_run_rock_dryL") || foot == xStrHash("Orl_run_rock_dryR"));
    Start(kSplash);  // not a footstep, but it advances the count
    xSndVoiceInfo* again = Start(kOrlupStep);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->sndID, foot);
}

TEST_F(AnimSound, ThirdCharacterUsesOneSound) {
    for (int i = 0; i < 3; ++i) {
        xSndVoiceInfo* v = Start(kKessraStep, 0.5f);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->sndID, xStrHash("KR_run_kelpL"));
        EXPECT_NEAR(v->vol, 0.77f * 0.5f * 0.65f * 0.4f, 1e-6f);
    }
}

TEST_F(AnimSound, OtherSoundsPlayAtTheObjectAndStopAtTheEnd) {
    xSndVoiceInfo* v = Start(kSplash, 0.5f);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->sndID, kSplash);
    EXPECT_EQ(v->priority, 10);
    const uint32_t handle = active_.handle;
    EXPECT_TRUE(xSndIsPlayingByHandle(handle));
    EXPECT_EQ(soundEffectCB(kAnimEffectEnd, &active_, nullptr, nullptr), 0u);
    EXPECT_FALSE(xSndIsPlayingByHandle(handle));
    EXPECT_EQ(soundEffectCB(kAnimEffectDuring, &active_, nullptr, nullptr), 0u);
    EXPECT_EQ(dummyEffectCB(kAnimEffectStart, &active_, nullptr, nullptr), 0u);
}

// On an NPC its own sound rules decide: the effect's sound is of its list's
// "Laugh", which plays quietly at the NPC and then rests for 7 seconds.
TEST_F(AnimSound, AnNPCsAnimationSoundsFollowItsSoundRules) {
    npctest::Npc npc(npctest::type("NT01"), 0x44, {0.0f, 0.0f, 2.0f});
    NPCConfig config{};
    config.soundRadius = 50.0f;
    NPCSndTrax own[] = {{NPC_STYP_LAUGH, "a_laugh", kSplash}, {NPC_STYP_LISTEND, nullptr, 0}};
    config.soundTables[0] = own;
    npc.config = &config;
    globals.camera.mat.pos = {0.0f, 0.0f, 0.0f};
    NPCS_SndTimersReset();
    xSndVoiceInfo* v = Start(kSplash, 1.0f, static_cast<xEnt*>(&npc));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->sndID, kSplash);
    EXPECT_NEAR(v->vol, 0.7f * 0.77f, 1e-6f);
    EXPECT_EQ(Start(kSplash, 1.0f, static_cast<xEnt*>(&npc)), nullptr);  // within its rest
    EXPECT_EQ(active_.handle, 0u);
    // Beyond the NPC's sound range nothing plays and no rest starts.
    NPCS_SndTimersReset();
    config.soundRadius = 1.0f;
    EXPECT_EQ(Start(kSplash, 1.0f, static_cast<xEnt*>(&npc)), nullptr);
    EXPECT_EQ(NPCS_SndOkToPlay(NPC_STYP_LAUGH), 1);
    npc.config = nullptr;
}

// A looped effect sound requested twice plays once; during a cutscene it
// does not start.
TEST_F(AnimSound, ALoopedNPCSoundPlaysOnce) {
    pushSamples({{xStrHash("Glove_hover_loop"), squareWave(8000, 40), true}}, 1);
    zNPC_SNDInit();
    npctest::Npc npc(npctest::type("NT01"), 0x45, {0.0f, 0.0f, 2.0f});
    globals.activeCutsceneMgr = reinterpret_cast<zCutsceneMgr*>(&npc);  // any record
    zNPC_SNDPlay3D(NPC_SND_GLOVE_HOVER, static_cast<xEnt*>(&npc));
    globals.activeCutsceneMgr = nullptr;
    EXPECT_EQ(zNPC_SNDHandle(NPC_SND_GLOVE_HOVER), 0u);
    zNPC_SNDPlay3D(NPC_SND_GLOVE_HOVER, static_cast<xEnt*>(&npc));
    const uint32_t first = zNPC_SNDHandle(NPC_SND_GLOVE_HOVER);
    ASSERT_NE(first, 0u);
    EXPECT_NEAR(voiceOf(first)->vol, 0.77f, 1e-6f);
    zNPC_SNDPlay3D(NPC_SND_GLOVE_HOVER, static_cast<xEnt*>(&npc));
    EXPECT_EQ(zNPC_SNDHandle(NPC_SND_GLOVE_HOVER), first);
    zNPC_SNDStop(NPC_SND_GLOVE_HOVER);
    EXPECT_EQ(zNPC_SNDHandle(NPC_SND_GLOVE_HOVER), 0u);
    EXPECT_FALSE(xSndIsPlayingByHandle(first));
}

}  // namespace
