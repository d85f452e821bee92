#pragma once
// A heap mark per test and animations built with the tool's writer.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/memory/xMemMgr.h"
#include "platform/anim/iAnim.h"
#include "tools/common/anim_writer.h"

namespace animtest {

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        mark_ = xMemGetBase();
        xMemPushBase();
        xAnimInit();
        xAnimTempTransitionInit(16);
    }
    void TearDown() override {
        gxAnimUseGrowAlloc = 0;
        xMemPopBase(mark_);
    }

    // One bone besides the root, at x = from at time 0 and x = to at `length`.
    void* Slide(float from, float to, float length = 1.0f) {
        animwrite::SkbAnim a;
        animwrite::BoneKey k0, k1;
        k0.time = 0;
        k1.time = length;
        animwrite::BoneKey r0 = k0, r1 = k1;
        k0.tran[0] = from;
        k1.tran[0] = to;
        a.bones = {{r0, r1}, {k0, k1}};
        std::string error;
        data_.push_back(animwrite::skbAnimation(a, &error));
        EXPECT_EQ(error, "");
        std::vector<uint8_t>& b = data_.back();
        EXPECT_TRUE(iAnimSKBPrepare(b.data(), uint32_t(b.size())));
        return b.data();
    }

    xAnimFile* File(float from, float to, float length = 1.0f, uint32_t flags = 0) {
        return xAnimFileNew(Slide(from, to, length), "", flags, nullptr);
    }

private:
    int32_t mark_ = 0;
    std::deque<std::vector<uint8_t>> data_;
};

}  // namespace animtest
