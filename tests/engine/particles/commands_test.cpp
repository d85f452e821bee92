// Particle commands: their records and updates.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "engine/particles/xPar.h"

namespace {

// A command record of a type with float fields from +8.
struct Record {
    std::vector<uint8_t> bytes;
    xParCmd cmd;
    Record(uint32_t type, std::vector<float> f, uint8_t enabled = 1) : bytes(xParCmdRecordSize(type), 0) {
        std::memcpy(bytes.data(), &type, 4);
        bytes[4] = enabled;
        if (!f.empty()) std::memcpy(bytes.data() + 8, f.data(), f.size() * 4);
        cmd = {1, reinterpret_cast<xParCmdAsset*>(bytes.data())};
    }
    void run(xParGroup* g, float dt) { xParCmdGetUpdateFunc(cmd.tasset->type)(&cmd, g, dt); }
};

struct Commands : ::testing::Test {
    xParGroup g;
    void SetUp() override {
        xParMemInit();
        xParCmdInit();
        xParGroupInit(&g);
    }
    void TearDown() override { xParGroupKillAllParticles(&g); }
    xPar* add(float life = 1.0f) {
        xPar* p = xParGroupAddPar(&g);
        p->m_life = p->m_lifeTotal = life;
        return p;
    }
};

TEST_F(Commands, RegistryHasTheEngineTypesOnly) {
    const uint32_t engine[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 18, 19, 20, 21, 23, 24, 25, 29, 34, 30, 31, 32, 33};
    for (uint32_t t : engine) EXPECT_EQ(xParCmdGetSize(t), xParCmdRecordSize(t)) << t;
    for (uint32_t t : {4u, 14u, 16u, 17u, 22u, 26u, 27u, 28u, 35u, 1000u}) EXPECT_EQ(xParCmdGetSize(t), 0u) << t;
    EXPECT_EQ(xParCmdGetUpdateFunc(5), nullptr);
    EXPECT_EQ(xParCmdGetSize(30), 48u);
    EXPECT_EQ(xParCmdGetSize(12), 36u);
}

TEST_F(Commands, SizeInOutFollowsItsFourKeys) {
    Record r(32, {1, 2, 2, 0});
    xPar* p = add(3.0f);
    const struct {
        float life, size;
    } cases[] = {{3.0f, 1.0f}, {2.5f, 1.5f}, {2.0f, 2.0f}, {1.5f, 2.0f}, {1.0f, 2.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        p->m_life = c.life;
        r.run(&g, 0.1f);
        EXPECT_NEAR(p->m_size, c.size, 1e-5f) << c.life;
    }
    Record off(32, {5, 5, 5, 5}, 0);
    off.run(&g, 0.1f);
    EXPECT_NEAR(p->m_size, 0.0f, 1e-5f);
}

TEST_F(Commands, TexAnimWalksTheGridAndStaysOnTheLastCell) {
    xParCmdTex tex = {};
    tex.rows = 4, tex.cols = 4;
    xParCmdTexInit(&tex);
    EXPECT_EQ(tex.unit_count, 16);
    g.m_cmdTex = &tex;
    Record r(13, {});
    r.bytes[8] = 1;  // mode: next column
    r.bytes[9] = 3;  // wrap: next row, stop at the end
    xPar* p = add();
    for (int i = 0; i < 15; ++i) r.run(&g, 0.1f);
    EXPECT_EQ(p->m_texIdx[0], 3);
    EXPECT_EQ(p->m_texIdx[1], 3);
    for (int i = 0; i < 5; ++i) r.run(&g, 0.1f);
    EXPECT_EQ(p->m_texIdx[0], 3);
    EXPECT_EQ(p->m_texIdx[1], 3);
    // A period makes it wait: the countdown lives in the record.
    p->m_texIdx[0] = p->m_texIdx[1] = 0;
    Record slow(13, {0, 0.25f, 0.25f});
    slow.bytes[8] = 1, slow.bytes[9] = 1;
    for (int i = 0; i < 5; ++i) slow.run(&g, 0.1f);
    EXPECT_EQ(p->m_texIdx[0], 1);  // the countdown of 0.25 runs out in the third frame only
}

TEST_F(Commands, KillSlowModeZeroWithLimitZeroKillsEveryMovingParticle) {
    Record r(6, {0});  // mode 0 in the word at +12
    xPar* moving = add();
    moving->m_vel = {0.01f, 0, 0};
    xPar* still = add();
    r.run(&g, 1.0f / 60);
    EXPECT_FLOAT_EQ(moving->m_life, -1.0f);
    EXPECT_FLOAT_EQ(still->m_life, 1.0f);
}

TEST_F(Commands, ShaperWithANegativeSizeKeyFadesAndMovesOnly) {
    // Alpha keys 255, 255, 0, 0; size keys -1...; speed scale -1/s, fall 10/s.
    Record r(30, {255, 255, 0, 0, -1, 5, 5, 5, -1, 10});
    xPar* p = add(3.0f);
    p->m_life = 1.5f;  // t = 0.5
    p->m_size = 0.7f;
    p->m_vel = {1, 0, 0};
    r.run(&g, 0.5f);
    EXPECT_FLOAT_EQ(p->m_size, 0.7f);
    EXPECT_NEAR(p->m_colorValue[3], 127.5f, 1e-3f);
    EXPECT_EQ(p->m_c[3], 127);
    EXPECT_FLOAT_EQ(p->m_vel.x, 0.5f);
    EXPECT_FLOAT_EQ(p->m_vel.y, -5.0f);
}

// The turn command (21): each axis turns by dt x (low + draw x (high - low))
// degrees a second in byte steps of 360 / 255, truncated, modulo 256; a turn
// of no sense turns nothing.
TEST_F(Commands, TurnsStepEachAxisByWholeBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float rate[3], dt;
        uint8_t want[3];  // from 10, 20, 30
    } cases[] = {
        {"small turns both ways", {100, -100, 180}, 1.0f, {80, 206, 157}},
        {"one of a whole turn or more", {100, -100, 1000}, 1.0f, {80, 206, 226}},
        {"more than a turn back and forth", {-1000, 0, 900}, 1.0f, {70, 20, 155}},
        {"turns of no sense", {nan, 100, inf}, 1.0f, {10, 90, 30}},
        {"under a step", {100, 100, 100}, 0.01f, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        // The same rate low and high: the draws change nothing.
        Record r(21, {c.rate[0], c.rate[1], c.rate[2], c.rate[0], c.rate[1], c.rate[2]});
        xPar* p = add();
        p->m_rot[0] = 10, p->m_rot[1] = 20, p->m_rot[2] = 30;
        r.run(&g, c.dt);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(p->m_rot[i], c.want[i]) << c.what << ", axis " << i;
        xParGroupKillAllParticles(&g);
    }
}

TEST_F(Commands, TurnsDrawXThenYThenZForEachParticleInTurn) {
    xPar* second = add();
    xPar* first = add();  // the newest is first in the group
    ASSERT_EQ(g.m_root, first);
    xsrand(7);
    float draw[6];
    for (float& d : draw) d = xurand();
    xsrand(7);
    const float high[3] = {100, 200, 300};
    Record(21, {0, 0, 0, high[0], high[1], high[2]}).run(&g, 1.0f);
    constexpr float k = 255.0f / 360.0f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first->m_rot[i], static_cast<uint8_t>(draw[i] * high[i] * k)) << i;
        EXPECT_EQ(second->m_rot[i], static_cast<uint8_t>(draw[3 + i] * high[i] * k)) << i;
    }
}

TEST_F(Commands, MovesAndCollisions) {
    xPar* p = add();
    p->m_pos = {0, 1, 0};
    p->m_vel = {0, -3, 0};
    Record(2, {0, -10, 0}).run(&g, 0.1f);  // accelerate
    EXPECT_FLOAT_EQ(p->m_vel.y, -4.0f);
    Record(3, {}).run(&g, 0.1f);  // the velocity is a step
    EXPECT_FLOAT_EQ(p->m_pos.y, -3.0f);
    Record(29, {0, 0.5f}).run(&g, 0.1f);  // floor 0, bounce 0.5
    EXPECT_FLOAT_EQ(p->m_pos.y, 1.5f);
    EXPECT_FLOAT_EQ(p->m_vel.y, 2.0f);
    Record(0, {1, 2, 3}).run(&g, 0.5f);
    EXPECT_FLOAT_EQ(p->m_pos.x, 0.5f);
    EXPECT_FLOAT_EQ(p->m_pos.z, 1.5f);
    Record(18, {2}).run(&g, 0.25f);  // age twice as fast
    EXPECT_FLOAT_EQ(p->m_life, 0.5f);
}

}  // namespace
