#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/entity/xFFX.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

class FrameEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        xFFXPoolInit(12);
        xFFXShakePoolInit(3);
        xFFXRotMatchPoolInit(1);
        order.clear();
    }
    static void record(xEnt*, xScene*, float, void* data) { order.push_back(static_cast<const char*>(data)); }
    static std::vector<std::string> order;
    EntityWorld w;
};
std::vector<std::string> FrameEffects::order;

TEST_F(FrameEffects, ThirteenthEffectDoesNotFit)
{
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {0, 0, 0}, 0.5f);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(xFFXAddEffect(&t.ent, record, (void*)"x"), i);
    EXPECT_EQ(xFFXAddEffect(&t.ent, record, (void*)"x"), -1);
    EXPECT_EQ(t.ent.numFFX, 12);
    // One back to the pool makes room again.
    EXPECT_EQ(xFFXRemoveEffectByFData(&t.ent, (void*)"x"), 1u);
    EXPECT_EQ(t.ent.numFFX, 11);
    EXPECT_EQ(xFFXAddEffect(&t.ent, record, (void*)"y"), 11);
    EXPECT_EQ(xFFXRemoveEffectByFData(&t.ent, (void*)"none"), 0u);
}

TEST_F(FrameEffects, RunInTheOrderAddedAndOnlyWhenOn)
{
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {0, 0, 0}, 0.5f);
    xFFXAddEffect(&t.ent, record, (void*)"A");
    xFFXAddEffect(&t.ent, record, (void*)"B");
    xFFXAddEffect(&t.ent, record, (void*)"C");
    xFFXTurnOff(t.ent.ffx->next);  // B
    xFFXApply(&t.ent, &w.scene, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(t.ent.numFFX, 3);  // the one turned off stays on the list
}

TEST_F(FrameEffects, PoolsHandOutFromTheLastRecordDown)
{
    xFFXShakeState* a = xFFXShakeAlloc();
    xFFXShakeState* b = xFFXShakeAlloc();
    xFFXShakeState* c = xFFXShakeAlloc();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b, a - 1);
    EXPECT_EQ(c, a - 2);
    EXPECT_EQ(xFFXShakeAlloc(), nullptr);
    xFFXShakeFree(b);
    EXPECT_EQ(xFFXShakeAlloc(), b);
    EXPECT_NE(xFFXRotMatchAlloc(), nullptr);
    EXPECT_EQ(xFFXRotMatchAlloc(), nullptr);
}

// A shake of 1 second at 10 radians per second, dying away, ends in the
// frame where the swing crosses zero after its end time (t = 0.4 pi).
TEST_F(FrameEffects, ShakeEndsAtTheFirstZeroCrossingAfterItsTime)
{
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {0, 0, 0}, 0.5f);
    xFFXShakeState* s = xFFXShakeAlloc();
    ASSERT_NE(s, nullptr);
    *s = {{0, -1, 0}, 1.0f, 10.0f, 0.0f, -7.0f, 0.0f, nullptr};
    ASSERT_EQ(xFFXAddEffect(&t.ent, xFFXShakeUpdateEnt, s), 0);
    const float dt = 1.0f / 60;
    int frames = 0;
    float endTime = 0;
    while (t.ent.numFFX && frames < 200) {
        endTime = float(frames) * dt;
        xFFXApply(&t.ent, &w.scene, dt);
        ++frames;
    }
    ASSERT_EQ(t.ent.numFFX, 0);
    // The frame that removed it started at the first step past 0.4 pi.
    EXPECT_GE(endTime + dt, 0.4f * 3.14159265f);
    EXPECT_LT(endTime, 0.4f * 3.14159265f + dt);
    // The state went back to its pool.
    EXPECT_EQ(xFFXShakeAlloc(), s);
    // What was applied is the swing up to the frame before: small by then.
    EXPECT_LT(std::fabs(t.frame.mat.pos.y), 0.01f);
}

}  // namespace
