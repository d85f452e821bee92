#pragma once
// Animations built with the tool's writer, brought to host order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/anim/iAnim.h"
#include "tools/common/anim_writer.h"

namespace skbtest {

inline animwrite::BoneKey Key(float t, float angleZ, float tx, float ty = 0, float tz = 0) {
    animwrite::BoneKey k;
    k.time = t;
    k.quat[0] = 0;
    k.quat[1] = 0;
    k.quat[2] = std::sin(angleZ / 2);
    k.quat[3] = std::cos(angleZ / 2);
    k.tran[0] = tx;
    k.tran[1] = ty;
    k.tran[2] = tz;
    return k;
}

inline std::vector<uint8_t> Bytes(const animwrite::SkbAnim& a) {
    std::string error;
    std::vector<uint8_t> b = animwrite::skbAnimation(a, &error);
    EXPECT_EQ(error, "");
    return b;
}

// Ready to evaluate (kept 16-aligned as package layers are).
struct Prepared {
    std::vector<uint8_t> bytes;
    explicit Prepared(std::vector<uint8_t> b) : bytes(std::move(b)) {
        EXPECT_TRUE(iAnimSKBPrepare(bytes.data(), uint32_t(bytes.size())));
    }
    void* raw() { return bytes.data(); }
};

// Two bones over 1 s: the root still, bone 1 turning about z from 0 to 90
// degrees and moving from x = 0 to x = 2 (keys at 0, 0.5 and 1).
inline animwrite::SkbAnim TwoBones() {
    animwrite::SkbAnim a;
    a.bones = {{Key(0, 0, 0), Key(1, 0, 0)},
               {Key(0, 0, 0), Key(0.5f, float(M_PI) / 4, 1), Key(1, float(M_PI) / 2, 2)}};
    return a;
}

}  // namespace skbtest
