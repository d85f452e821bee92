// The NPC spawner: waves of births at clear spawn points, the limit, stop and
// clean-up, the owner's events, and its slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "engine/memory/xMemMgr.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCSpawner.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zMovePoint.h"
#include "tests/game/npc/npc_fixture.h"

namespace {

// The spawner is stepped at this rate. run() and runKillingBirths() cut the number of frames to a
// whole one, so a run can fall a frame short of the seconds asked for; the tests leave margins for
// that.
constexpr float kDt = 1.0f / 60.0f;

// The owner's event handler is a plain function pointer and has nowhere to keep state, so the
// events go into this global. SetUp clears it, and some tests clear it again midway to compare
// just the events that follow.
std::vector<uint32_t> gEvents;

int32_t recordEvent(xBase*, xBase*, uint32_t event, const float*, xBase*) {
    gEvents.push_back(event);
    return 1;
}

int32_t countOf(uint32_t event) { return int32_t(std::count(gEvents.begin(), gEvents.end(), event)); }

// A child that remembers its births and hands its death back to the spawner
// as a robot does.
class Kid : public npctest::Npc {
public:
    Kid(uint32_t id) : Npc(npctest::type("NTR0"), id, {0.0f, 0.0f, 0.0f}) {}
    // The birth is only written down; the child is not moved. The position is copied, while the
    // two points are kept as pointers for the tests to compare.
    void Respawn(const xVec3* pos, zMovePoint* next, zMovePoint* sp) override {
        births.push_back({*pos, next, sp});
    }
    void VroonOwner(zNPCCommon* owner) override {
        spawnerOwner = owner;
        ++toldOwner;
    }
    // The death is reported before the spawner's own call of Damage has returned. Being ready
    // again is not reported; a test does that itself. Children made without addKids have no
    // spawner set and report nothing.
    void Damage(uint32_t kind, xBase*, const xVec3*) override {
        kills.push_back(kind);
        if (spawner) spawner->Notify(SM_NOTE_NPCDIED, this);
    }
    void GetParm(en_npcparm parm, void* out) override {
        // A child is bound to a point through this parameter. With the default null it has no
        // point of its own; other parameters go to the common class.
        if (parm == NPC_PARM_FIRSTMVPT) {
            *static_cast<zMovePoint**>(out) = first;
            return;
        }
        zNPCCommon::GetParm(parm, out);
    }
    struct Birth {
        xVec3 pos;
        zMovePoint* next;
        zMovePoint* sp;
    };
    std::vector<Birth> births;
    std::vector<uint32_t> kills;
    int32_t toldOwner = 0;
    zNPCSpawner* spawner = nullptr;
    zMovePoint* first = nullptr;
};

// SetUp leaves a spawner subscribed to a recording owner, with no children or points yet. Tests
// then set the wave mode, add points and children, call Reset, report the children ready and step
// the time.
class Spawner : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    // Balanced, so that the suites after these find the manager as they left it.
    static void TearDownTestSuite() { zNPCMgr_Shutdown(); }
    void SetUp() override {
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(4);
        gEvents.clear();
        owner.emplace(npctest::type("NTD0"), 0x700, xVec3{0.0f, 0.0f, 0.0f});
        owner->base.eventHandler = recordEvent;
        // The player far from every point, its bound with it.
        keptModel = globals.player.model;
        keptBound = globals.player.bound;
        playerMat = xMat4x3{};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
        // Far from all four points, so that a birth is blocked only where a test brings the player
        // near.
        placePlayer({200.0f, 0.0f, 200.0f});
        for (int32_t i = 0; i < 4; ++i) {
            points[i] = zMovePoint{};
            pointAssets[i] = xMovePointAsset{};
            pointAssets[i].pos = {20.0f * float(i), 0.0f, 0.0f};
            points[i].asset = &pointAssets[i];
            // The point refers to the position inside its asset, so a test moves the point by
            // writing to pointAssets.
            points[i].pos = &pointAssets[i].pos;
            points[i].on = 1;
        }
        sm = zNPCSpawner_GetInstance();
        ASSERT_NE(sm, nullptr);
        sm->Subscribe(&*owner);
    }
    void TearDown() override {
        globals.player.model = keptModel;
        globals.player.bound = keptBound;
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }
    // The position and the bound can each block a point, so they are moved together. The bound is
    // updated last, once its centre and radius are in place.
    void placePlayer(xVec3 p) {
        playerMat.pos = p;
        globals.player.bound = xBound{};
        globals.player.bound.type = k_XBOUNDTYPE_SPHERE;
        globals.player.bound.sph.center = p;
        globals.player.bound.sph.r = 0.5f;
        xBoundUpdate(&globals.player.bound);
    }
    // The ids count from 0x800 on each call, so a second call in one test would repeat them. The
    // back pointer is set before the child is handed over, ready for any death it has to report.
    void addKids(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            kids.emplace_back(0x800 + uint32_t(i));
            kids.back().spawner = sm;
            ASSERT_EQ(sm->AddSpawnNPC(&kids.back()), 1);
        }
    }
    void addPoints(int32_t n) {
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(sm->AddSpawnPoint(&points[i]), 1);
    }
    void allReady() {
        for (auto& k : kids) sm->Notify(SM_NOTE_NPCREADY, &k);
    }
    int32_t births() const {
        int32_t n = 0;
        for (const auto& k : kids) n += int32_t(k.births.size());
        return n;
    }
    // Steps; every child born dies on the next frame and reports itself ready.
    void runKillingBirths(float seconds) {
        // Births are found by comparing each child's count before and after the step. Deaths are
        // handed in on odd frames only: a child born on an even frame dies one frame later, one
        // born on an odd frame right after that step.
        const int32_t frames = int32_t(seconds / kDt);
        for (int32_t f = 0; f < frames; ++f) {
            std::vector<size_t> before;
            for (auto& k : kids) before.push_back(k.births.size());
            sm->Timestep(kDt);
            for (size_t i = 0; i < kids.size(); ++i)
                if (kids[i].births.size() != before[i]) pendingDeath.push_back(&kids[i]);
            if (f % 2) {
                for (Kid* k : pendingDeath) {
                    // Death is reported before readiness, the order in which a child leaves play
                    // and becomes free to be born again.
                    sm->Notify(SM_NOTE_NPCDIED, k);
                    sm->Notify(SM_NOTE_NPCREADY, k);
                }
                pendingDeath.clear();
            }
        }
    }
    // Time passes without any reports, so children born here stay alive as far as the spawner
    // knows.
    void run(float seconds) {
        for (int32_t f = 0; f < int32_t(seconds / kDt); ++f) sm->Timestep(kDt);
    }

    int32_t mark = 0;
    // Optional because the owner may be built only once the manager has prepared the scene, which
    // happens in SetUp and not when the fixture is constructed.
    std::optional<npctest::Npc> owner;
    // A deque, because the spawner holds pointers to the children and adding at the end does not
    // move those already there, as a growing vector would.
    std::deque<Kid> kids;
    std::vector<Kid*> pendingDeath;
    zNPCSpawner* sm = nullptr;
    zMovePoint points[4]{};
    xMovePointAsset pointAssets[4]{};
    xMat4x3 playerMat{};
    xModelInstance playerModel{};
    xModelInstance* keptModel = nullptr;
    xBound keptBound{};
};

TEST_F(Spawner, DiscreteWaveBirthsAboutEveryDelayAndCompletesWhenAllHaveDied) {
    sm->SetWaveMode(SM_WAVE_DISCRETE, 2.0f, 0);
    addPoints(2);
    addKids(3);
    sm->Reset();
    allReady();
    std::vector<float> times;
    float now = 0.0f;
    // Nine seconds are more than enough: with the longest gaps the third birth comes at about 2 +
    // 2.25 + 2.25 = 6.5 seconds. The rest shows that no fourth follows while all three live.
    for (int32_t f = 0; f < int32_t(9.0f / kDt); ++f) {
        const int32_t before = births();
        sm->Timestep(kDt);
        now += kDt;
        if (births() != before) times.push_back(now);
    }
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 2.0f, 2.0f * kDt);
    for (size_t i = 1; i < times.size(); ++i) {
        // The gap varies by an eighth of the delay either way, from 1.75 to 2.25 seconds here, and
        // the upper end gets two frames more because births fall on whole steps.
        EXPECT_GE(times[i] - times[i - 1], 2.0f * 0.875f);
        EXPECT_LE(times[i] - times[i - 1], 2.0f * 1.125f + 2.0f * kDt);
    }
    EXPECT_EQ(gEvents, (std::vector<uint32_t>{SM_EVENT_WAVEBEGIN, SM_EVENT_NPCBORN, SM_EVENT_NPCBORN, SM_EVENT_NPCBORN}));
    // Each child was born once, at one of the points, heading for it (no successors).
    for (const auto& k : kids) {
        ASSERT_EQ(k.births.size(), 1u);
        EXPECT_TRUE(k.births[0].sp == &points[0] || k.births[0].sp == &points[1]);
        EXPECT_EQ(k.births[0].next, k.births[0].sp);
        EXPECT_FLOAT_EQ(k.births[0].pos.x, k.births[0].sp->pos->x);
    }
    gEvents.clear();
    sm->Notify(SM_NOTE_NPCDIED, &kids[0]);
    sm->Notify(SM_NOTE_NPCDIED, &kids[1]);
    run(1.0f);
    // Two of the three are dead and the wave is still open; it takes the last death to complete
    // it.
    EXPECT_EQ(countOf(SM_EVENT_WAVECOMPLETE), 0);
    sm->Notify(SM_NOTE_NPCDIED, &kids[2]);
    run(1.0f);
    EXPECT_EQ(gEvents, (std::vector<uint32_t>{SM_EVENT_NPCKILLED, SM_EVENT_NPCKILLED, SM_EVENT_NPCKILLED,
                                              SM_EVENT_WAVECOMPLETE}));
    // The next wave waits for a child that is ready.
    gEvents.clear();
    sm->Notify(SM_NOTE_NPCREADY, &kids[1]);
    sm->Timestep(kDt);
    EXPECT_EQ(gEvents, (std::vector<uint32_t>{SM_EVENT_WAVEBEGIN}));
}

TEST_F(Spawner, TheLimitEndsWithCompleteExpiredAndDoneOnce) {
    // The limit counts births and not waves: with three children the first wave makes three and
    // the second only the two that are left.
    sm->SetWaveMode(SM_WAVE_DISCRETE, 2.0f, 5);
    addPoints(2);
    addKids(3);
    sm->Reset();
    allReady();
    runKillingBirths(30.0f);
    EXPECT_EQ(births(), 5);
    EXPECT_EQ(countOf(SM_EVENT_NPCBORN), 5);
    EXPECT_EQ(countOf(SM_EVENT_MAXEXPIRED), 1);
    EXPECT_EQ(countOf(SM_EVENT_DONE), 1);
    EXPECT_EQ(countOf(SM_EVENT_DONESTOPPED), 0);
    // One completion for the first wave, one for the last.
    EXPECT_EQ(countOf(SM_EVENT_WAVECOMPLETE), 2);
    ASSERT_FALSE(gEvents.empty());
    const std::vector<uint32_t> tail(gEvents.end() - 3, gEvents.end());
    EXPECT_EQ(tail, (std::vector<uint32_t>{SM_EVENT_WAVECOMPLETE, SM_EVENT_MAXEXPIRED, SM_EVENT_DONE}));
    // Slots without a child are skipped. Those in use must all have come back to ready, so none is
    // left marked as alive after the end.
    for (const SMNPCStatus& s : sm->npcpool)
        if (s.npc) {
            EXPECT_EQ(s.status, SM_STAT_READY);
        }
}

TEST_F(Spawner, ContinuousRefillsAChildThatIsReadyAgain) {
    sm->SetWaveMode(SM_WAVE_CONTINUOUS, 1.0f, 0);
    addPoints(1);
    addKids(2);
    sm->Reset();
    allReady();
    run(3.0f);
    EXPECT_EQ(births(), 2);
    // Only the first child dies and becomes ready, so only it may be born again. The second is
    // still alive and keeps its single birth.
    sm->Notify(SM_NOTE_NPCDIED, &kids[0]);
    sm->Notify(SM_NOTE_NPCREADY, &kids[0]);
    run(2.5f);
    EXPECT_EQ(kids[0].births.size(), 2u);
    EXPECT_EQ(kids[1].births.size(), 1u);
    EXPECT_EQ(countOf(SM_EVENT_WAVECOMPLETE), 0);
}

TEST_F(Spawner, ThePlayerNearEveryPointBlocksBirths) {
    struct Case {
        xVec3 player;
        bool clear;
    };
    // A point at the origin: the player blocks it within 3.5 horizontally,
    // however high above; its bound blocks it when it touches the zone.
    const Case cases[] = {
        {{200.0f, 0.0f, 200.0f}, true}, {{0.0f, 50.0f, 0.0f}, false}, {{3.0f, 50.0f, 1.0f}, false},
        {{3.6f, 50.0f, 0.0f}, true},    {{0.0f, 1.0f, 3.7f}, false},  {{0.0f, 0.0f, 4.1f}, true},
    };
    // At {3, 50, 1} the player is about 3.16 away horizontally and blocks; at 3.6 and 50 up it
    // does not. At 3.7 and only 1 up its half-unit bound reaches in to 3.2 and blocks, while from
    // 4.1 it reaches just 3.6.
    for (const Case& c : cases) {
        placePlayer(c.player);
        EXPECT_EQ(zNPCSpawner::IsSPLZClear(&points[0]), c.clear) << c.player.x << " " << c.player.y << " " << c.player.z;
    }
    // Two points 3 apart under a player between them: neither is clear, so
    // nobody is born until the player leaves.
    pointAssets[1].pos = {3.0f, 0.0f, 0.0f};
    sm->SetWaveMode(SM_WAVE_DISCRETE, 1.0f, 0);
    addPoints(2);
    addKids(2);
    sm->Reset();
    allReady();
    // About 1.58 from both points horizontally, so the height of 40 does not help.
    placePlayer({1.5f, 40.0f, 0.5f});
    run(6.0f);
    EXPECT_EQ(births(), 0);
    // The wave has begun although nobody could be born: a blocked point holds back the birth, not
    // the start of the wave.
    EXPECT_EQ(countOf(SM_EVENT_WAVEBEGIN), 1);
    placePlayer({1.5f, 40.0f, 30.0f});
    run(3.0f);
    EXPECT_EQ(births(), 2);
}

TEST_F(Spawner, AnotherNPCOnThePointBlocksIt) {
    npctest::Npc other(npctest::type("NTR1"), 0x990, {0.3f, 0.0f, 0.2f});
    other.chkby = XENT_COLLTYPE_NPC;
    // This NPC was not made by the manager, so it is put on the list by hand for the check to find
    // it.
    XOrdAppend(zNPCMgr_GetNPCList(), &other);
    EXPECT_FALSE(zNPCSpawner::IsSPLZClear(&points[0]));
    EXPECT_TRUE(zNPCSpawner::IsSPLZClear(&points[1]));
    // Not checked as an NPC, or a totem: not in the way.
    other.chkby = 0;
    EXPECT_TRUE(zNPCSpawner::IsSPLZClear(&points[0]));
    npctest::Npc tiki(npctest::type("NTT3"), 0x991, {0.0f, 0.0f, 0.0f});
    tiki.chkby = XENT_COLLTYPE_NPC;
    XOrdAppend(zNPCMgr_GetNPCList(), &tiki);
    // The first NPC still stands on the point but has its check bits cleared, so only the totem
    // could block here.
    EXPECT_TRUE(zNPCSpawner::IsSPLZClear(&points[0]));
    // Both NPCs are locals of this test. The list must let go of them before they are destroyed,
    // or the scene's clean-up would meet dangling pointers.
    XOrdReset(zNPCMgr_GetNPCList());
}

TEST_F(Spawner, AChildWithoutASlotIsNotToldItsOwner) {
    std::deque<Kid> many;
    for (int32_t i = 0; i < kSMSlots; ++i) {
        many.emplace_back(0x900 + uint32_t(i));
        EXPECT_EQ(sm->AddSpawnNPC(&many.back()), 1);
        EXPECT_EQ(many.back().toldOwner, 1);
        EXPECT_EQ(many.back().spawnerOwner, &*owner);
    }
    Kid extra(0x9FF);
    EXPECT_EQ(sm->AddSpawnNPC(&extra), 0);
    EXPECT_EQ(extra.toldOwner, 0);
    EXPECT_EQ(extra.spawnerOwner, nullptr);
    EXPECT_FALSE(sm->Owned(&extra));
    EXPECT_TRUE(sm->Owned(&many[15]));
    // Bare points without asset or position are enough, since only the number of slots is tested.
    zMovePoint spare[kSMSlots + 1]{};
    for (int32_t i = 0; i < kSMSlots; ++i) EXPECT_EQ(sm->AddSpawnPoint(&spare[i]), 1);
    EXPECT_EQ(sm->AddSpawnPoint(&spare[kSMSlots]), 0);
}

TEST_F(Spawner, NoticesAreReceivableByKind) {
    addKids(1);
    Kid stranger(0xABC);
    struct Case {
        en_SM_NOTICES note;
        void* data;
        bool want;
    };
    float delay = 3.0f;
    const Case cases[] = {
        {SM_NOTE_NPCDIED, &kids[0], true},  {SM_NOTE_NPCDIED, &stranger, false},
        {SM_NOTE_NPCREADY, &kids[0], true}, {SM_NOTE_NPCREADY, nullptr, false},
        {SM_NOTE_NPCALIVE, &stranger, false},    {SM_NOTE_PAUSE, nullptr, true},
        {SM_NOTE_RESUME, nullptr, true},         {SM_NOTE_SETDELAY, &delay, true},
        {SM_NOTE_STOP, nullptr, true},           {SM_NOTE_KILLKIDS, nullptr, false},
        {en_SM_NOTICES(8), nullptr, false},
    };
    // Receivable only answers whether a notice would be accepted. Those about a child need one
    // that this spawner owns, so a stranger or null is refused; pause, resume and stop need no
    // data.
    for (const Case& c : cases) EXPECT_EQ(sm->Receivable(c.note, c.data), c.want) << int(c.note);
    // The delay is kept to at least a second.
    float shortDelay = 0.2f;
    sm->Notify(SM_NOTE_SETDELAY, &shortDelay);
    EXPECT_FLOAT_EQ(sm->tym_delay, 1.0f);
    sm->Notify(SM_NOTE_SETDELAY, &delay);
    EXPECT_FLOAT_EQ(sm->tym_delay, 3.0f);
    // A death of a stranger still reports a kill and changes nothing else.
    sm->Notify(SM_NOTE_NPCDIED, &stranger);
    EXPECT_EQ(gEvents, (std::vector<uint32_t>{SM_EVENT_NPCKILLED}));
}

TEST_F(Spawner, StopDuringBirthsEndsOnceTheActiveChildrenAreGone) {
    sm->SetWaveMode(SM_WAVE_DISCRETE, 2.0f, 0);
    addPoints(2);
    addKids(3);
    sm->Reset();
    allReady();
    // Long enough for the first birth at about two seconds and too short for the second, which
    // comes 1.75 seconds later at the earliest.
    run(2.5f);
    ASSERT_EQ(births(), 1);
    sm->Notify(SM_NOTE_STOP, nullptr);
    // Time for several more births if the stop had not taken hold. The child already born is
    // alive, and that holds back the done event.
    run(6.0f);
    EXPECT_EQ(births(), 1);
    EXPECT_EQ(countOf(SM_EVENT_DONE), 0);
    for (auto& k : kids)
        if (!k.births.empty()) sm->Notify(SM_NOTE_NPCDIED, &k);
    run(3.0f);
    EXPECT_EQ(countOf(SM_EVENT_WAVECOMPLETE), 1);
    EXPECT_EQ(countOf(SM_EVENT_DONE), 1);
    // DONESTOPPED comes as well as DONE and marks an end by a stop; a spawner that runs into its
    // limit sends DONE alone.
    EXPECT_EQ(countOf(SM_EVENT_DONESTOPPED), 1);
    // Resume does not undo a stop.
    sm->Notify(SM_NOTE_PAUSE, nullptr);
    sm->Notify(SM_NOTE_RESUME, nullptr);
    EXPECT_TRUE(sm->flg_spawner & SM_FLAG_PAUSED);
}

TEST_F(Spawner, CleanUpKillsTheActiveChildrenAndEndsWhenTheFirstIsReady) {
    // Continuous, as the owner with several spawners runs them; the stop takes
    // it to draining, where the clean-up runs.
    sm->SetWaveMode(SM_WAVE_CONTINUOUS, 1.0f, 0);
    addPoints(2);
    addKids(2);
    sm->Reset();
    allReady();
    run(3.0f);
    ASSERT_EQ(births(), 2);
    sm->Notify(SM_NOTE_KILLKIDS, nullptr);
    run(0.5f);
    // About thirty steps have run, yet each child was hit exactly once: its death was reported at
    // once and it was not struck again.
    for (auto& k : kids) EXPECT_EQ(k.kills, (std::vector<uint32_t>{DMGTYP_INSTAKILL}));
    EXPECT_EQ(countOf(SM_EVENT_NPCKILLED), 2);
    EXPECT_TRUE(sm->flg_spawner & SM_FLAG_CLEANKIDS);
    // One ready child is enough to end the clean-up, although the second has not reported yet.
    sm->Notify(SM_NOTE_NPCREADY, &kids[0]);
    sm->Timestep(kDt);
    EXPECT_FALSE(sm->flg_spawner & SM_FLAG_CLEANKIDS);
}

TEST_F(Spawner, AChildBoundToAPointIsBornOnlyThereAndNoOtherUsesIt) {
    sm->SetWaveMode(SM_WAVE_CONTINUOUS, 1.0f, 0);
    addPoints(2);
    addKids(3);
    // Set before Reset, after which the point already names this child as its preferred one.
    kids[0].first = &points[1];
    sm->Reset();
    EXPECT_EQ(sm->sppool[1].npc_prefer, &kids[0]);
    allReady();
    runKillingBirths(40.0f);
    ASSERT_FALSE(kids[0].births.empty());
    for (const auto& b : kids[0].births) EXPECT_EQ(b.sp, &points[1]);
    // The binding works both ways: the other two children were born as well, but never at the
    // reserved point, even while it stood free.
    for (size_t i = 1; i < kids.size(); ++i) {
        ASSERT_FALSE(kids[i].births.empty());
        for (const auto& b : kids[i].births) EXPECT_EQ(b.sp, &points[0]);
    }
}

TEST_F(Spawner, TheDepotHandsOutSixteen) {
    // One taken by the fixture.
    for (int32_t i = 1; i < kSMDepotSize; ++i) EXPECT_NE(zNPCSpawner_GetInstance(), nullptr);
    // When the depot is used up the call gives null and does not hand out an instance twice, so
    // callers have to check.
    EXPECT_EQ(zNPCSpawner_GetInstance(), nullptr);
}

}  // namespace
