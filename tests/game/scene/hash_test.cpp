#include "engine/memory/xMemMgr.h"
#include "engine/objects/xBase.h"
#include "game/scene/zScene.h"

#include <gtest/gtest.h>

namespace {

class IdHash : public ::testing::Test {
protected:
    void SetUp() override { mark_ = xMemPushBase(); }
    void TearDown() override {
        zSceneObjHashtableExit();
        xMemPopBase(mark_);
    }
    int32_t mark_ = 0;
};

TEST_F(IdHash, CollidingIdsProbeForwardAndWrap) {
    zSceneObjHashtableInit(4);
    xBase a{}, b{}, c{}, d{};
    // 3, 7 and 11 all start at slot 3; the later ones wrap to slots 0 and 1.
    zSceneObjHashtableAdd(3, &a);
    zSceneObjHashtableAdd(7, &b);
    zSceneObjHashtableAdd(11, &c);
    EXPECT_EQ(zSceneObjHashtableGet(3), &a);
    EXPECT_EQ(zSceneObjHashtableGet(7), &b);
    EXPECT_EQ(zSceneObjHashtableGet(11), &c);
    EXPECT_EQ(zSceneObjHashtableGet(15), nullptr);
    EXPECT_EQ(zSceneObjHashtableUsage(), 3);

    zSceneObjHashtableAdd(3, &d);  // a second object with the same id: the first wins
    EXPECT_EQ(zSceneObjHashtableGet(3), &a);
    xBase e{};
    zSceneObjHashtableAdd(19, &e);  // full: dropped from lookups
    EXPECT_EQ(zSceneObjHashtableUsage(), 4);
    EXPECT_EQ(zSceneObjHashtableGet(19), nullptr);
}

TEST_F(IdHash, ExitForgetsTheTable) {
    zSceneObjHashtableInit(8);
    xBase a{};
    zSceneObjHashtableAdd(5, &a);
    zSceneObjHashtableExit();
    EXPECT_EQ(zSceneObjHashtableGet(5), nullptr);
    EXPECT_EQ(scobj_size, -1);
    EXPECT_EQ(nidbps, -1);
}

}  // namespace
