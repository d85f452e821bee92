#include "engine/camera/xCamera.h"
#include "engine/pad/xPad.h"
#include "game/camera/zCamera.h"
#include "game/camera/zCameraFly.h"
#include "game/camera/zCameraTweak.h"
#include "game/shell/zGlobals.h"
#include "tools/common/view_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A path through the given z positions, looking along +z; played from its
// first shown frame.
struct Path {
    std::vector<uint8_t> bytes;
    explicit Path(std::vector<float> zs) {
        std::vector<viewwrite::FlyKey> keys;
        for (float z : zs) {
            viewwrite::FlyKey k;
            k.pos[2] = z;
            keys.push_back(k);
        }
        bytes = viewwrite::flyAsset(keys);
        zcam_flydata = bytes.data();
        zcam_flysize = uint32_t(bytes.size());
        zcam_flytime = 1.0f / 30;
        globals.activePad = nullptr;
    }
    ~Path() {
        zcam_flydata = nullptr;
        zcam_flysize = 0;
    }
};

// The keys' little-endian words come back in host order, right and at as
// stored (negated).
TEST(FlyThrough, KeysReadBackAsTheToolWroteThem) {
    struct Case {
        float right[3], up[3], at[3], pos[3];
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 2, -10}},
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {-3.5f, 0.25f, 1e6f}},
        {{0.6f, 0, 0.8f}, {0, 1, 0}, {-0.8f, 0, 0.6f}, {7, -1, 2}},
    };
    std::vector<viewwrite::FlyKey> keys;
    for (const Case& c : cases) {
        viewwrite::FlyKey k;
        for (int a = 0; a < 3; ++a) {
            k.right[a] = c.right[a];
            k.up[a] = c.up[a];
            k.at[a] = c.at[a];
            k.pos[a] = c.pos[a];
        }
        keys.push_back(k);
    }
    const std::vector<uint8_t> bytes = viewwrite::flyAsset(keys);
    ASSERT_EQ(bytes.size(), keys.size() * kFlyKeyBytes);
    for (uint32_t i = 0; i < keys.size(); ++i) {
        const zFlyKey k = zFlyKeyRead(bytes.data() + i * kFlyKeyBytes);
        const Case& c = cases[i];
        EXPECT_EQ(k.frame, int32_t(i));
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(k.matrix[0][a], -c.right[a]) << i << " " << a;
            EXPECT_EQ(k.matrix[1][a], c.up[a]) << i << " " << a;
            EXPECT_EQ(k.matrix[2][a], -c.at[a]) << i << " " << a;
            EXPECT_EQ(k.pos[a], c.pos[a]) << i << " " << a;
        }
    }
}

TEST(FlyThrough, APathOfNKeysEndsWhenItReachesKeyNMinusOne) {
    xCamera cam = {};
    for (int n : {2, 3, 5}) {
        std::vector<float> zs;
        for (int k = 0; k < n; ++k) zs.push_back(float(k));
        Path p(zs);
        int shown = 0;
        while (zCameraFlyUpdate(&cam, 1.0f / 30) && shown < 100) ++shown;
        EXPECT_EQ(shown, n - 2) << n;  // keys 1 to n - 2 are shown, from 1/30 s on
    }
}

TEST(FlyThrough, KeysBlendAndTheAxesComeBackFromTheirNegatedRows) {
    xCamera cam = {};
    Path p({0, 1, 2, 3});
    zcam_flytime = 1.5f / 30;  // halfway from key 1 to key 2
    ASSERT_TRUE(zCameraFlyUpdate(&cam, 0.0f));
    EXPECT_NEAR(cam.mat.pos.z, 1.5f, 1e-4f);
    EXPECT_NEAR(cam.mat.right.x, 1.0f, 1e-5f);
    EXPECT_NEAR(cam.mat.at.z, 1.0f, 1e-5f);
}

TEST(FlyThrough, AJumpCutIsNotSlidAcross) {
    xCamera cam = {};
    Path p({0, 0.1f, 5.0f, 5.1f, 5.2f});
    zcam_flytime = 1.5f / 30;
    ASSERT_TRUE(zCameraFlyUpdate(&cam, 0.0f));
    EXPECT_FLOAT_EQ(cam.mat.pos.z, 0.1f);  // snapped to key 1
    Path even({0, 1, 2, 3, 4});
    zcam_flytime = 1.5f / 30;
    ASSERT_TRUE(zCameraFlyUpdate(&cam, 0.0f));
    EXPECT_NEAR(cam.mat.pos.z, 1.5f, 1e-4f);
}

// A turn far quicker than the turns beside it is a cut too: keys 0 and 1 look
// along +z, keys 2 to 4 along +x, each a unit further along z.
TEST(FlyThrough, ASuddenTurnIsNotSlidAcross) {
    std::vector<viewwrite::FlyKey> keys;
    for (int k = 0; k < 5; ++k) {
        viewwrite::FlyKey key;
        key.pos[2] = float(k);
        if (k >= 2) {
            key.right[0] = 0, key.right[2] = -1;
            key.at[0] = 1, key.at[2] = 0;
        }
        keys.push_back(key);
    }
    const std::vector<uint8_t> bytes = viewwrite::flyAsset(keys);
    zcam_flydata = bytes.data();
    zcam_flysize = uint32_t(bytes.size());
    zcam_flytime = 1.5f / 30;  // halfway from key 1 to key 2
    globals.activePad = nullptr;
    xCamera cam = {};
    ASSERT_TRUE(zCameraFlyUpdate(&cam, 0.0f));
    EXPECT_FLOAT_EQ(cam.mat.pos.z, 1.0f);  // snapped to key 1, facing as it does
    EXPECT_NEAR(cam.mat.at.z, 1.0f, 1e-5f);
    EXPECT_NEAR(cam.mat.at.x, 0.0f, 1e-5f);
    zcam_flydata = nullptr;
    zcam_flysize = 0;
}

// Data too short for a single key is no path: nothing is read or shown.
TEST(FlyThrough, DataShorterThanAKeyShowsNothing) {
    const std::vector<uint8_t> bytes(kFlyKeyBytes - 1, 0x40);
    zcam_flydata = bytes.data();
    zcam_flysize = uint32_t(bytes.size());
    zcam_flytime = 1.0f / 30;
    globals.activePad = nullptr;
    xCamera cam = {};
    cam.mat.pos = {7, 8, 9};
    EXPECT_FALSE(zCameraFlyUpdate(&cam, 1.0f / 30));
    EXPECT_EQ(cam.mat.pos.x, 7.0f);
    EXPECT_EQ(cam.mat.pos.z, 9.0f);
    zcam_flydata = nullptr;
    zcam_flysize = 0;
}

TEST(FlyThrough, SkippingEndsThePathAfterTheSkipTime) {
    xCamera cam = {};
    Path p({0, 1, 2, 3, 4, 5, 6, 7});
    _tagxPad pad = {};
    pad.pressed = 0x10000;  // A
    globals.activePad = &pad;
    const float skipTime = gSkipTimeFlythrough;
    gSkipTimeFlythrough = 0.1f;
    EXPECT_TRUE(zCameraFlyUpdate(&cam, 1.0f / 30));  // not yet past the skip time
    zcam_flytime = 0.15f;
    EXPECT_FALSE(zCameraFlyUpdate(&cam, 1.0f / 30));
    globals.activePad = nullptr;
    gSkipTimeFlythrough = skipTime;
}

// Run lists the tweak with its values, Stop takes it off; a disabled tweak
// does neither.
TEST(CameraTweakObject, RunAndStopWhileEnabled) {
    zCameraTweakGlobal_Reset();
    CameraTweak_asset a = {};
    a.dyn.base.id = 0x1234;
    a.dyn.base.flags = XBASE_ENABLED;
    a.priority = 3;
    a.time = 0.5f;
    a.pitch_adjust = 10;
    a.dist_adjust = 2;
    zCameraTweak tweak = {};
    zCameraTweak_Init(tweak.base, a.dyn, sizeof a);
    auto send = [&](uint32_t ev) { return tweak.base.eventHandler(nullptr, &tweak.base, ev, nullptr, nullptr); };
    EXPECT_EQ(send(18), 1);
    ASSERT_EQ(sCamTweakCount, 1u);
    EXPECT_EQ(sCamTweakList[0].owner, 0x1234u);
    EXPECT_FLOAT_EQ(sCamTweakList[0].priority, 3.0f);
    EXPECT_FLOAT_EQ(sCamTweakList[0].distMult, 2.0f);
    EXPECT_NEAR(sCamTweakList[0].pitch, 10.0f * 3.14159265f / 180.0f, 1e-6f);
    send(2);  // disabled: Stop is ignored
    send(19);
    EXPECT_EQ(sCamTweakCount, 1u);
    send(1);
    send(19);
    EXPECT_EQ(sCamTweakCount, 0u);
    zCameraTweakGlobal_Reset();
}

}  // namespace
