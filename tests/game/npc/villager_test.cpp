// The villagers: noticing the player, the talk prompt and its lock, the
// talk's end, the size and trick cheats, and the newscaster's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "engine/scene/xScene.h"
#include "engine/util/xString.h"
#include "game/enemies/zNPCNewsFish.h"
#include "game/enemies/zNPCTypeVillager.h"
#include "game/npc/zNPCGoalVillager.h"
#include "game/npc/zNPCGoals.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"
#include "game/text/ztaskbox.h"
#include "game/worldobj/zEntPickup.h"

namespace {

constexpr int32_t T(const char (&s)[5]) { return xFactoryTypeId(s); }
constexpr float kDt = 1.0f / 64.0f;  // a step the timers count exactly
constexpr uint32_t kTaskId = 0x7A5C0001;

// Counts the goals entered.
class Notes : public xPSYNote {
public:
    void Notice(en_psynote note, xGoal* goal, void*) override {
        if (note == PSY_NOTE_ENTERED) entered.push_back(goal->GetID());
    }
    int count(int32_t id) const { return int(std::count(entered.begin(), entered.end(), id)); }
    std::vector<int32_t> entered;
};

// The talk prompt's interface text, showing and hiding itself as the real one does.
int32_t promptHandler(xBase*, xBase* to, uint32_t event, const float*, xBase*) {
    xEnt* ent = reinterpret_cast<xEnt*>(to);
    if (event == NPCW_EVENT_VISIBLE) ent->flags |= XENT_VISIBLE;
    if (event == NPCW_EVENT_INVISIBLE) ent->flags &= ~XENT_VISIBLE;
    return 1;
}

class Villagers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    // Balanced, so that the suites after these find the manager as they left it.
    static void TearDownTestSuite() { zNPCMgr_Shutdown(); }
    void SetUp() override {
        mark = xMemPushBase();
        prompt = xEnt{};
        prompt.base.baseType = 33;
        prompt.base.flags = XBASE_ENABLED;
        prompt.base.eventHandler = promptHandler;
        NPCWidget* widget = NPCWidget_Find(NPC_WIDGE_TALK);
        widget->base_widge = &prompt.base;
        widget->npc_ownerlock = nullptr;
        zNPCMgr_scenePrepare(4);
        zNPCCommon::ConfigSceneDone();
        zSceneObjHashtableInit(32);
        std::memset(static_cast<void*>(&scene), 0, sizeof scene);
        xsrand(7);
        keptModel = globals.player.model;
        playerMat = xMat4x3{};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
        globals.controlOffMask = 0;
        keptHealth = globals.health;
        globals.health = 3;
        keptPad = globals.activePad;
        pad = _tagxPad{};
        globals.activePad = &pad;
        keptCheats = zGameExtras_CheatFlags();
        GEC_CheatFlagToggle(keptCheats);  // none
        zEntPickup_GiveAllRewardsNow();
        // A player's death in an earlier test switches the reward queue off.
        zEntPickup_RewardQueueSwitch(1);
        globals.shinyCount = 0;
        task = ztaskbox{};
        task.base.id = kTaskId;
        task.base.baseType = 53;
        task.current = &task;
        zSceneObjHashtableAdd(kTaskId, &task.base);
    }
    void TearDown() override {
        NPCWidget_Find(NPC_WIDGE_TALK)->base_widge = nullptr;
        NPCWidget_Find(NPC_WIDGE_TALK)->npc_ownerlock = nullptr;
        GEC_CheatFlagToggle(zGameExtras_CheatFlags() ^ keptCheats);
        globals.activePad = keptPad;
        globals.health = keptHealth;
        globals.player.model = keptModel;
        zSceneObjHashtableExit();
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }

    xEnt prompt{};

    struct Made {
        xEntAsset entity;
        zNPCAssetPart part;
        xMat4x3 mat;
        xModelInstance model;
    };

    // A villager of the type standing at pos, with a task box or none.
    zNPCVillager* make(int32_t type, xVec3 pos, bool withTask, uint32_t modelInfo = 0x3D0) {
        Made& m = made.emplace_back();
        m.entity = {};
        m.entity.base.id = 0x7E570 + uint32_t(made.size());
        m.entity.base.baseType = 43;
        m.entity.base.flags = XBASE_ENABLED;
        m.entity.flags = XENT_VISIBLE;
        m.entity.pos = pos;
        m.entity.modelInfoID = modelInfo;
        m.part = {};
        if (withTask) m.part.extraIds[0] = m.part.extraIds[1] = kTaskId;
        auto* npc = static_cast<zNPCVillager*>(ZNPC_Create_Villager(type, nullptr, nullptr));
        npc->Init(&m.entity);
        npc->npcAsset = &m.part;
        m.mat = xMat4x3{};
        m.mat.right = {1, 0, 0};
        m.mat.up = {0, 1, 0};
        m.mat.at = {0, 0, 1};
        m.mat.pos = pos;
        m.model = xModelInstance{};
        m.model.mat = &m.mat;
        npc->model = &m.model;
        npc->Setup();
        npc->Reset();
        return npc;
    }
    void player(xVec3 p) { playerMat.pos = p; }
    // Holds the NPC's model in the named state, so that a goal looping it
    // lasts.
    void holdAnim(zNPCCommon* npc, const char* name) {
        heldState = xAnimState{};
        heldState.id = xStrHash(name);
        heldSingle = xAnimSingle{};
        heldSingle.state = &heldState;
        heldPlay = xAnimPlay{};
        heldPlay.single = &heldSingle;
        npc->model->anim = &heldPlay;
    }
    void step(zNPCCommon* npc, int frames = 1) {
        for (int i = 0; i < frames; ++i) npc->update(npc, &scene, kDt);
    }
    static int32_t active(zNPCCommon* npc) { return npc->brain->GIDOfActive(); }

    int32_t mark = 0;
    std::vector<Made> made = std::vector<Made>();
    xScene scene{};
    xMat4x3 playerMat{};
    xModelInstance playerModel{};
    xModelInstance* keptModel = nullptr;
    _tagxPad pad{};
    _tagxPad* keptPad = nullptr;
    uint32_t keptCheats = 0;
    uint32_t keptHealth = 0;
    ztaskbox task{};
    xAnimState heldState{};
    xAnimSingle heldSingle{};
    xAnimPlay heldPlay{};
};

// Noticing: within 5.0 (10.0 with a task box), from 5 above to 2 below the
// villager, never with control off or the notice switch off.
TEST_F(Villagers, NoticesWithinItsRadiusAndHeight) {
    struct Case {
        float x, y;
        bool task;
        uint32_t controlOff;
        uint8_t notice;
        int32_t staring;
    } cases[] = {
        {4.9f, 0, false, 0, 1, 1},  {5.1f, 0, false, 0, 1, 0},   {9.9f, 0, true, 0, 1, 1},
        {10.1f, 0, true, 0, 1, 0},  {1, 4.9f, false, 0, 1, 1},   {1, 5.1f, false, 0, 1, 0},
        {1, -1.9f, false, 0, 1, 1}, {1, -2.1f, false, 0, 1, 0},  {1, 0, false, 0x4, 1, 0},
        {1, 0, true, 0, 0, 0},
    };
    made.reserve(16);
    for (const Case& c : cases) {
        zNPCVillager* npc = make(T("NTF1"), {0, 0, 0}, c.task);
        npc->FlagNotice() = c.notice;
        player({c.x, c.y, 0});
        globals.controlOffMask = c.controlOff;
        EXPECT_EQ(npc->PlayerIsStaring(), c.staring) << c.x << "," << c.y << " task " << c.task;
        globals.controlOffMask = 0;
    }
}

// The prompt turns on within 4.0 and off beyond 5.0; between, it keeps what
// it was.
TEST_F(Villagers, ThePromptSwitchesWithItsTwoRadii) {
    made.reserve(4);
    player({4.5f, 0, 0});
    zNPCVillager* npc = make(T("NTF1"), {0, 0, 0}, true);
    NPCWidget* w = NPCWidget_Find(NPC_WIDGE_TALK);
    step(npc);
    ASSERT_EQ(active(npc), NPC_GOAL_PLAYERNEAR);
    const struct {
        float x;
        int32_t locked;
    } walk[] = {{4.5f, 0}, {3.99f, 1}, {4.5f, 1}, {4.99f, 1}, {5.01f, 0}, {4.5f, 0}, {4.0f, 0}, {3.9f, 1}};
    for (const auto& s : walk) {
        player({s.x, 0, 0});
        step(npc);
        ASSERT_EQ(active(npc), NPC_GOAL_PLAYERNEAR) << s.x;
        EXPECT_EQ(w->NPCIsTheLocker(npc), s.locked) << s.x << " step " << (&s - walk);
        EXPECT_EQ(w->IsVisible(), s.locked) << s.x;
    }
}

// The talk button is for the villager holding the prompt: the other one,
// as near, stays where it is.
TEST_F(Villagers, AnotherVillagersPromptIgnoresTheButton) {
    made.reserve(4);
    zNPCVillager* a = make(T("NTF1"), {0, 0, 0}, true);
    zNPCVillager* b = make(T("NTF2"), {6, 0, 0}, true, 0x3D1);
    player({3, 0, 0});
    step(a, 2);
    step(b, 2);
    ASSERT_EQ(active(a), NPC_GOAL_PLAYERNEAR);
    ASSERT_EQ(active(b), NPC_GOAL_PLAYERNEAR);
    NPCWidget* w = NPCWidget_Find(NPC_WIDGE_TALK);
    ASSERT_TRUE(w->NPCIsTheLocker(a));
    pad.pressed = XPAD_R;
    step(b);
    step(a);
    pad.pressed = 0;
    step(b);
    step(a);
    EXPECT_EQ(active(a), NPC_GOAL_TALK);
    EXPECT_EQ(active(b), NPC_GOAL_PLAYERNEAR);
    EXPECT_EQ(a->brain->IndexInStack(NPC_GOAL_TALK), 1);
}

// A talk ends one step after the task box reports it stopped, and no sooner
// than 0.25 s after it began; pushed over the near goal it pops back there.
TEST_F(Villagers, ATalkEndsOneStepAfterItStoppedAndNotBeforeAQuarterSecond) {
    struct Case {
        int stopAfter;  // steps of the talk before the stop arrives
        int endsAfter;  // steps of the talk until it is gone
    } cases[] = {{0, 17}, {5, 17}, {15, 17}, {16, 18}, {17, 19}, {30, 32}};
    made.reserve(8);
    for (const Case& c : cases) {
        zNPCVillager* npc = make(T("NTF1"), {0, 0, 0}, true);
        player({2, 0, 0});
        step(npc);
        ASSERT_EQ(active(npc), NPC_GOAL_PLAYERNEAR);
        npc->brain->GoalPush(NPC_GOAL_TALK, 0);
        step(npc);  // the push happens: the talk's first step
        ASSERT_EQ(active(npc), NPC_GOAL_TALK);
        EXPECT_EQ(npc->greeter.npc, npc);
        EXPECT_EQ(task.cb, &npc->greeter);
        int steps = 1;
        while (active(npc) == NPC_GOAL_TALK && steps < 100) {
            if (steps == c.stopAfter + 1) npc->greeter.on_talk_stop();
            step(npc);
            ++steps;
        }
        EXPECT_EQ(steps, c.endsAfter + 1) << c.stopAfter;
        EXPECT_EQ(active(npc), NPC_GOAL_PLAYERNEAR) << c.stopAfter;
    }
}

// A talk forced by the event on a villager idling on its own lies at the
// bottom of the stack: it ends by setting the safety goal and forgets the
// conversation.
TEST_F(Villagers, AForcedTalkAtTheBottomEndsBySettingTheSafetyGoal) {
    made.reserve(2);
    zNPCVillager* npc = make(T("NTF1"), {0, 0, 0}, true);
    player({50, 0, 0});
    step(npc);
    int32_t handled = 0;
    npc->SysEvent(nullptr, &npc->base, 526, nullptr, nullptr, &handled);
    step(npc);
    ASSERT_EQ(active(npc), NPC_GOAL_TALK);
    EXPECT_EQ(npc->brain->IndexInStack(NPC_GOAL_TALK), 0);
    EXPECT_EQ(npc->converse, &task);
    npc->greeter.on_talk_stop();
    step(npc, 40);
    EXPECT_EQ(active(npc), NPC_GOAL_IDLE);
    EXPECT_EQ(npc->converse, nullptr);
}

// The small-peep cheat shrinks ordinary folk to 0.7 but not the boy and the
// girl; the costars' cheat and the big one have their own scales.
TEST_F(Villagers, TheSizeCheatsScaleTheirKindsOnly) {
    struct Case {
        int32_t type;
        uint32_t cheat;
        float scale;  // 0: not scaled
    } cases[] = {
        {T("NTS1"), FOLK_CHEAT_SMALLPEEP, 0.7f},    {T("NTF0"), FOLK_CHEAT_SMALLPEEP, 0.7f},
        {T("NTF1"), FOLK_CHEAT_SMALLPEEP, 0.7f},    {T("NTF5"), FOLK_CHEAT_SMALLPEEP, 0.0f},
        {T("NTF6"), FOLK_CHEAT_SMALLPEEP, 0.0f},    {T("NTF9"), FOLK_CHEAT_SMALLPEEP, 0.0f},
        {T("NTF9"), FOLK_CHEAT_SMALLCOSTARS, 0.6f}, {T("NTFA"), FOLK_CHEAT_BIGGRUTT, 2.5f},
        {T("NTF1"), FOLK_CHEAT_BIGGRUTT, 0.0f},
    };
    made.reserve(16);
    uint32_t info = 0x500;
    for (const Case& c : cases) {
        GEC_CheatFlagToggle(zGameExtras_CheatFlags() ^ c.cheat);
        zNPCVillager* npc = make(c.type, {0, 0, 0}, false, ++info);
        player({50, 0, 0});
        step(npc);
        EXPECT_EQ(npc->model->scale.x, c.scale) << std::hex << c.type << " " << c.cheat;
        EXPECT_EQ(npc->config->modelScale.y, c.scale) << std::hex << c.type;
    }
}

// With the trick cheat, a villager watching the title character in its
// double jump gives five rewards and pushes its cheer.
TEST_F(Villagers, TheTrickCheatRewardsADoubleJumpAndCheers) {
    made.reserve(2);
    zNPCVillager* npc = make(T("NTF1"), {0, 0, 0}, false);
    player({2, 0, 0});
    step(npc);
    ASSERT_EQ(active(npc), NPC_GOAL_PLAYERNEAR);
    xAnimState state{};
    state.id = xStrHash("DJumpApex01");
    xAnimSingle single{};
    single.state = &state;
    xAnimPlay play{};
    play.single = &single;
    playerModel.anim = &play;
    const int32_t kept = gCurrentPlayer;
    gCurrentPlayer = 0;
    globals.ShinyValuePurple = 1;
    globals.ShinyValueBlue = 2;
    globals.ShinyValueGreen = 3;
    globals.ShinyValueYellow = 4;
    globals.ShinyValueRed = 5;
    Notes notes;
    npc->brain->SetNotify(&notes);
    holdAnim(npc, "Clap01");
    step(npc);
    EXPECT_EQ(active(npc), NPC_GOAL_PLAYERNEAR);  // no cheat: nothing
    GEC_CheatFlagToggle(FOLK_CHEAT_DOGTRIX);
    EXPECT_EQ(notes.count(NPC_GOAL_CHEER), 0);
    step(npc);
    EXPECT_EQ(notes.count(NPC_GOAL_CHEER), 1);
    EXPECT_EQ(active(npc), NPC_GOAL_CHEER);
    EXPECT_EQ(npc->brain->IndexInStack(NPC_GOAL_CHEER), 1);
    // Five rewards: red, yellow, green, blue, red.
    zEntPickup_GiveAllRewardsNow();
    EXPECT_EQ(globals.shinyCount, 5 + 4 + 3 + 2 + 5);
    npc->brain->SetNotify(nullptr);
    playerModel.anim = nullptr;
    gCurrentPlayer = kept;
}

// A fish that cheers does not cheer again for the next prize, and a kill
// reported by a villager (not a robot) is ignored.
TEST_F(Villagers, AFishCheersOnceAndOnlyForRobotKills) {
    made.reserve(4);
    zNPCVillager* fish = make(T("NTF1"), {0, 0, 0}, false);
    zNPCVillager* other = make(T("NTF2"), {3, 0, 0}, false, 0x3D1);
    player({50, 0, 0});
    step(fish);
    Notes notes;
    fish->brain->SetNotify(&notes);
    holdAnim(fish, "Clap01");
    NPCMsg kill{};
    kill.msgid = NPC_MID_NPCDIED;
    kill.infotype = NPC_MDAT_AREANOTIFY;
    kill.area.sender = other;
    fish->NPCMessage(&kill);
    step(fish);
    EXPECT_EQ(notes.count(NPC_GOAL_CHEER), 0);
    NPCMsg prize{};
    prize.msgid = NPC_MID_PLYRCOLLECT;
    EXPECT_EQ(fish->NPCMessage(&prize), 1);
    EXPECT_EQ(active(fish), NPC_GOAL_CHEER);
    // A second prize while it cheers adds none.
    fish->NPCMessage(&prize);
    step(fish);
    EXPECT_EQ(notes.count(NPC_GOAL_CHEER), 1);
    EXPECT_EQ(active(fish), NPC_GOAL_CHEER);
    fish->brain->SetNotify(nullptr);
}

// The newscaster's list: the least-said lines come first, and with a limit
// of 2 the list is spent after two rounds; a one-line list says its line
// every time.
TEST_F(Villagers, TheNewscastersListSaysEachLineUpToItsLimit) {
    made.reserve(2);
    auto* news = static_cast<zNPCNewsFish*>(make(T("NTFF"), {0, 0, 0}, false));
    const int32_t list[3] = {4, 9, 30};
    std::vector<int32_t> said;
    for (int round = 0; round < 7; ++round) said.push_back(news->say(list, 3, 0, 2));
    for (int i = 0; i < 6; ++i) EXPECT_GE(said[i], 0) << i;
    EXPECT_EQ(said[6], -1);
    // No line twice before every line once.
    EXPECT_NE(said[0], said[1]);
    EXPECT_NE(said[1], said[2]);
    EXPECT_NE(said[0], said[2]);
    for (int32_t line : list) EXPECT_EQ(news->get_said(line).count, 2u) << line;
    const int32_t one[1] = {12};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(news->say(one, 1, 0, -1), 0);
    EXPECT_EQ(news->get_said(12).count, 4u);
}

// A queued line starts once the line before it has ended and its jaw has
// closed below 0.001.
TEST_F(Villagers, AQueuedLineStartsWhenTheJawHasClosed) {
    made.reserve(2);
    auto* news = static_cast<zNPCNewsFish*>(make(T("NTFF"), {0, 0, 0}, false));
    // A track of 8 samples at 60 a second: open for four, then shut.
    uint8_t track[12] = {0, 0, 0, 8, 255, 255, 255, 255, 0, 0, 0, 0};
    news->jawData = track;
    news->jawTime = 0.0f;
    news->sndHandle = 0;  // the line's sound is over
    const uint32_t next = news_fish_audio_hash[5];
    news->queuedSound = next;
    int steps = 0;
    while (news->queuedSound && steps < 20) {
        news->Process(&scene, 1.0f / 60.0f);
        ++steps;
    }
    EXPECT_EQ(steps, 4);  // the fifth sample, the first shut one, is read at the fourth step
    EXPECT_EQ(news->curSound, next);
    EXPECT_EQ(news->queuedSound, 0u);
}

// A weeping balloon kid hit again spins faster; the spin decays by 0.985 a
// step and stops below 0.2.
TEST_F(Villagers, AWeepingBalloonKidSpinsWhenHitAndSlowsDown) {
    made.reserve(2);
    zNPCVillager* boy = make(T("NTF7"), {0, 0, 0}, false);
    player({50, 0, 0});
    boy->brain->GoalSet(NPC_GOAL_BOYWEEP, 0);
    step(boy);
    ASSERT_EQ(active(boy), NPC_GOAL_BOYWEEP);
    auto* weep = static_cast<zNPCGoalBoyWeep*>(boy->brain->GetCurGoal());
    NPCMsg hit{};
    hit.msgid = NPC_MID_DAMAGE;
    hit.infotype = NPC_MDAT_DAMAGE;
    hit.dmgdata.kind = 3;
    EXPECT_EQ(weep->NPCMessage(&hit), 0);
    EXPECT_FLOAT_EQ(weep->spin, 16.0f);
    step(boy);
    EXPECT_FLOAT_EQ(weep->spin, 16.0f * 0.985f);
    weep->spin = 0.19f;
    step(boy);
    EXPECT_EQ(weep->spin, 0.0f);
}

// Every villager goal id makes its class; the family's other ids none.
TEST_F(Villagers, TheGoalCreatorMakesTheElevenVillagerGoals) {
    for (int32_t i = 8; i <= 18; ++i) {
        xFactoryInst* g = GOALCreate_Villager(zNPCGoalId('S', i), nullptr, nullptr);
        ASSERT_NE(g, nullptr) << i;
        EXPECT_EQ(static_cast<xGoal*>(g)->GetID(), zNPCGoalId('S', i));
    }
    EXPECT_EQ(GOALCreate_Villager(zNPCGoalId('S', 7), nullptr, nullptr), nullptr);
    EXPECT_EQ(GOALCreate_Villager(zNPCGoalId('S', 19), nullptr, nullptr), nullptr);
}

}  // namespace
