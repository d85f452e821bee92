// The particle pool, groups, their registry and the aging step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/particles/xPar.h"

namespace {

// Every test starts with a fresh pool, an empty registry and four initialised groups. The registry
// stores the addresses of groups, so they sit in a vector that no test resizes. Both hooks must
// tolerate repeated runs, because the robbing test also calls them by hand for each of its cases.
struct Pool : ::testing::Test {
    std::vector<xParGroup> groups = std::vector<xParGroup>(4);
    void SetUp() override {
        xParMemInit();
        xParGroupRegisterInit();
        for (xParGroup& g : groups) xParGroupInit(&g);
    }
    void TearDown() override {
        for (xParGroup& g : groups) {
            xParGroupKillAllParticles(&g);
            xParGroupUnregister(&g);
        }
    }
    // Takes every particle of the pool into group g.
    void drain(xParGroup& g) {
        while (gParDead) ASSERT_NE(xParGroupAddPar(&g), nullptr);
    }
};

// Walks the links from the root instead of reading m_num, so a counter that drifts from the list
// shows up.
int count(const xParGroup& g) {
    int n = 0;
    for (const xPar* p = g.m_root; p; p = p->m_next) ++n;
    return n;
}

TEST_F(Pool, HandsOutEveryRecordOnceThenNothing) {
    xParGroup& g = groups[0];
    drain(g);
    EXPECT_EQ(g.m_num, kParPoolSize);
    EXPECT_EQ(count(g), kParPoolSize);
    EXPECT_EQ(xParGroupAddPar(&g), nullptr);  // nobody to rob
    // gParDead is null after the drain, so finding it set again shows that the kill returned the
    // record to the shared pool and did not merely unlink it.
    xParGroupKillPar(&g, g.m_root);
    EXPECT_NE(gParDead, nullptr);
    EXPECT_EQ(g.m_num, kParPoolSize - 1);
}

// A new particle has a life of 0, so a caller that wants it to last sets m_life after adding it.
// The colour is held twice, as floats and as drawn bytes, and both start at 255.
TEST_F(Pool, NewParticleIsReset) {
    xPar* p = xParGroupAddPar(&groups[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_c[0], 255);
    EXPECT_EQ(p->m_c[3], 255);
    EXPECT_FLOAT_EQ(p->m_colorValue[2], 255.0f);
    EXPECT_FLOAT_EQ(p->m_life, 0.0f);
    EXPECT_EQ(p->m_rot[2], 0);
    EXPECT_EQ(groups[0].m_alive, 1);
    EXPECT_EQ(groups[0].m_root, p);
}

// With the pool empty a group takes the newest particle of the first
// registered pooled group of strictly lower priority not marked never-robbed.
TEST_F(Pool, EmptyPoolRobsTheFirstLowerPriorityGroup) {
    // The thief has priority 5. In the second row group 0 also has 5 and is passed over, then
    // group 1 with 4 is robbed, although group 2 has priority 0 and holds nearly the whole pool:
    // registration order decides, not the lowest priority or the fullest group.
    struct Case {
        uint8_t priority[3];  // of the groups registered 0, 1, 2
        uint8_t noRob[3];
        int robbed;  // which loses a particle, -1 none
    } cases[] = {
        {{2, 4, 0}, {0, 0, 0}, 0},
        {{5, 4, 0}, {0, 0, 0}, 1},   // an equal priority is never robbed
        {{2, 4, 0}, {1, 0, 0}, 1},   // 0x10 keeps its particles
        {{5, 6, 5}, {0, 0, 0}, -1},
        {{5, 6, 7}, {0, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int i = 0; i < 3; ++i) {
            xParGroupSetPriority(&groups[size_t(i)], c.priority[i]);
            if (c.noRob[i]) groups[size_t(i)].m_flags |= XPARGROUP_NOROB;
            xParGroupRegister(&groups[size_t(i)]);
        }
        xParGroup& thief = groups[3];
        xParGroupSetPriority(&thief, 5);
        xParGroupRegister(&thief);
        // Each of the three holds some; the rest of the pool goes to group 2.
        for (int i = 0; i < 2; ++i) ASSERT_NE(xParGroupAddPar(&groups[size_t(i)]), nullptr);
        // Additions go to the head of the list, so m_root is the newest particle. Groups 0 and 1
        // are settled by now, but the root of group 2 moves with each addition and can be read
        // only after the drain.
        xPar* newest[3] = {groups[0].m_root, groups[1].m_root, nullptr};
        drain(groups[2]);
        newest[2] = groups[2].m_root;
        const int before[3] = {groups[0].m_num, groups[1].m_num, groups[2].m_num};
        xPar* got = xParGroupAddPar(&thief);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(groups[size_t(i)].m_num, before[i] - (i == c.robbed ? 1 : 0)) << "group " << i;
        if (c.robbed < 0) {
            EXPECT_EQ(got, nullptr);
        } else {
            // The record itself changes hands: the pointer that headed the victim's list becomes
            // the thief's root.
            EXPECT_EQ(got, newest[c.robbed]);
            EXPECT_EQ(thief.m_root, got);
        }
        TearDown();
    }
}

// The first 255 groups fill the table and the 256th gets no slot. Once slot 7 is freed it is the
// only gap, so the latecomer lands there.
TEST_F(Pool, RegistryHolds255AndUnregisterFreesTheSlot) {
    std::vector<xParGroup> many(256);
    for (xParGroup& g : many) {
        xParGroupInit(&g);
        xParGroupRegister(&g);
    }
    EXPECT_EQ(many[254].m_regidx, 254);
    for (xParGroup* slot : sParGroupRegTable) EXPECT_NE(slot, &many[255]);
    xParGroupUnregister(&many[7]);
    EXPECT_EQ(many[7].m_regidx, 0);
    xParGroupRegister(&many[255]);
    EXPECT_EQ(many[255].m_regidx, 7);
    // The table still points into many, which is destroyed when this body ends and before TearDown
    // runs, so it is emptied here.
    xParGroupRegisterInit();
}

// Removal depends on the life at the start of a step: the values run 0.1, 0, -0.1, and the third
// step is the first to start below 0.
TEST_F(Pool, AgingKeepsALifeOfZeroOneMoreFrame) {
    xParGroup& g = groups[0];
    xPar* p = xParGroupAddPar(&g);
    p->m_life = 0.1f;
    xParGroupAnimate(&g, 0.1f);  // life 0: still alive
    EXPECT_EQ(g.m_num, 1);
    EXPECT_FLOAT_EQ(p->m_life, 0.0f);
    xParGroupAnimate(&g, 0.1f);  // below 0 now
    EXPECT_EQ(g.m_num, 1);
    xParGroupAnimate(&g, 0.1f);  // removed
    EXPECT_EQ(g.m_num, 0);
    EXPECT_EQ(g.m_alive, 1);  // cleared only when a later step finds the list empty
    xParGroupAnimate(&g, 0.1f);
    EXPECT_EQ(g.m_alive, 0);
}

TEST_F(Pool, WithoutAgingColoursStillMoveAndClamp) {
    xParGroup& g = groups[0];
    xParGroupSetAging(&g, 0);
    EXPECT_TRUE(g.m_flags & XPARGROUP_NOAGING);
    xPar* p = xParGroupAddPar(&g);
    p->m_life = 1.0f;
    p->m_colorValue[0] = 250.0f, p->m_colorRate[0] = 100.0f;
    p->m_colorValue[1] = 10.0f, p->m_colorRate[1] = -100.0f;
    p->m_colorValue[2] = 100.0f, p->m_colorRate[2] = 55.5f;
    p->m_sizeRate = 2.0f;
    // A hundred steps of 0.01 make one second. Channel 2 ends at 100 + 55.5, midway between two
    // whole numbers, so the rounding gathered over the steps cannot alter the truncated byte.
    for (int i = 0; i < 100; ++i) xParGroupAnimate(&g, 0.01f);
    EXPECT_EQ(g.m_num, 1);
    EXPECT_FLOAT_EQ(p->m_life, 1.0f);
    EXPECT_EQ(p->m_c[0], 255);
    EXPECT_EQ(p->m_c[1], 0);
    EXPECT_EQ(p->m_c[2], 155);  // 155.5 truncated
    EXPECT_NEAR(p->m_size, 2.0f, 1e-4f);
}

// One step of a channel: value + rate x dt, held to 0..255 (not a number: 0),
// the drawn byte its truncation; all four channels alike.
TEST_F(Pool, AColourStepHoldsEachChannelToItsRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value, rate, kept;
        uint8_t drawn;
    } cases[] = {
        {100.0f, 55.5f, 155.5f, 155}, {250.0f, 100.0f, 255.0f, 255}, {255.0f, 0.0f, 255.0f, 255},
        {254.9f, 0.0f, 254.9f, 254},  {10.0f, -100.0f, 0.0f, 0},     {-0.0f, 0.0f, 0.0f, 0},
        {nan, 1.0f, 0.0f, 0},         {1.0f, nan, 0.0f, 0},          {1.0f, inf, 255.0f, 255},
        {1.0f, -inf, 0.0f, 0},        {0.5f, 0.0f, 0.5f, 0},         {3e38f, 3e38f, 255.0f, 255},
    };
    xParGroup& g = groups[0];
    xPar* p = xParGroupAddPar(&g);
    for (const Case& c : cases)
        for (int ch = 0; ch < 4; ++ch) {
            // A step of 1 uses up the whole life, so it is refilled each round; otherwise the
            // particle would fall below 0 in the second round and be removed in the third.
            p->m_life = 1.0f;
            // The idle channels must stay at 7, and the bytes start at 1 so that one the step
            // fails to write is noticed.
            for (int k = 0; k < 4; ++k) p->m_colorValue[k] = 7.0f, p->m_colorRate[k] = 0.0f, p->m_c[k] = 1;
            p->m_colorValue[ch] = c.value, p->m_colorRate[ch] = c.rate;
            xParGroupAnimate(&g, 1.0f);
            for (int k = 0; k < 4; ++k) {
                const float kept = k == ch ? c.kept : 7.0f;
                EXPECT_EQ(p->m_colorValue[k], kept) << c.value << " + " << c.rate << ", channel " << ch << " of " << k;
                // Negative zero compares equal to zero, so the equality check alone would let it
                // through.
                EXPECT_FALSE(std::signbit(p->m_colorValue[k])) << c.value << " + " << c.rate;
                EXPECT_EQ(p->m_c[k], k == ch ? c.drawn : 7) << c.value << " + " << c.rate << ", channel " << ch;
            }
        }
}

TEST_F(Pool, GroupOfItsOwnFreeListKeepsItsParticles) {
    xParGroup& g = groups[0];
    // Without the pooled flag the group draws on its own m_dead list, so the add fails although
    // the shared pool still has records.
    g.m_flags &= static_cast<uint8_t>(~XPARGROUP_POOLED);
    EXPECT_EQ(xParGroupAddPar(&g), nullptr);
    xPar* mine = xParAlloc();
    xParGroupAddParToDeadList(&g, mine);
    EXPECT_EQ(xParGroupAddPar(&g), mine);
    xParGroupKillPar(&g, mine);
    EXPECT_EQ(g.m_dead, mine);
    EXPECT_EQ(g.m_num, 0);
}

}  // namespace
