/*
 * Plays shakes and zooms on a camera and measures how far they displace it. Effects live in the
 * global slot array sCameraFX, filled by xCameraFXShake or by hand after xCameraFXAlloc, and
 * emptied when the camera is initialised. A frame has a fixed order: begin, then update, which
 * advances the effects and displaces the matrix, then end, which puts the clean matrix back.
 * Offsets must therefore be read between update and end.
 */
#include "engine/camera/xCameraFX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/camera/xCamera.h"

namespace {

class XCameraFX : public ::testing::Test {
protected:
    xCamera cam{};
    void SetUp() override {
        xMath3Init();
        xCameraInit(&cam, 32, 32);
        xMat4x3Identity(&cam.mat);
        cam.mat.pos = {1.0f, 2.0f, 3.0f};
    }
    void TearDown() override { xCameraExit(&cam); }
    // The camera's displacement along its right axis for one frame of effects.
    float frameOffset(float dt) {
        xCameraFXBegin(&cam);
        xCameraFXUpdate(&cam, dt);
        // SetUp puts the camera at x = 1 with unturned axes, so what remains after subtracting 1
        // is the effect alone.
        const float off = cam.mat.pos.x - 1.0f;
        xCameraFXEnd(&cam);
        return off;
    }
};

TEST_F(XCameraFX, TenSlotsAndAnEleventhShakeIsIgnored) {
    for (int i = 0; i < XCAMFX_SLOTS; ++i) xCameraFXShake(1.0f, 0.5f, 0.1f, 0.0f, 0.0f, nullptr, nullptr);
    for (const cameraFX& f : sCameraFX) EXPECT_EQ(f.flags, XCAMFX_LIVE);
    // With the ten slots live, the allocator returns null, and direct callers have to expect that.
    EXPECT_EQ(xCameraFXAlloc(), nullptr);
    xCameraFXShake(1.0f, 0.5f, 0.1f, 0.0f, 0.0f, nullptr, nullptr);  // dropped silently
    // Re-initialising the camera clears them all.
    xCameraExit(&cam);
    xCameraInit(&cam, 32, 32);
    for (const cameraFX& f : sCameraFX) EXPECT_EQ(f.flags, 0u);
}

TEST_F(XCameraFX, AShakeReversesEachHalfCycleAndFades) {
    xCameraFXShake(1.0f, 0.5f, 0.1f, 0.0f, 0.0f, nullptr, nullptr);
    const cameraFX& f = sCameraFX[0];
    EXPECT_EQ(f.type, XCAMFX_SHAKE);
    EXPECT_FLOAT_EQ(f.shake.dampen, 1.0f);
    // Mid half-cycle: displaced; the sign flips each half-cycle; the size
    // falls with the remaining life.
    const float first = frameOffset(0.05f);
    EXPECT_GT(first, 0.0f);
    frameOffset(0.05f);
    // The samples fall at 0.05 and 0.15 seconds, the middles of the first and second half-cycles
    // of 0.1, where the signs are opposite.
    const float second = frameOffset(0.05f);
    EXPECT_LT(second, 0.0f);
    EXPECT_LT(std::fabs(second), std::fabs(first));
    // At the end of a half-cycle the displacement is zero.
    frameOffset(0.049999f);
    // Time now stands at 0.199999, just before the second half-cycle ends. A step of zero reads
    // that moment again without crossing into the next one.
    EXPECT_NEAR(frameOffset(0.0f), 0.0f, 1e-3f);
    // After its lifetime the slot is freed at the next update.
    for (int i = 0; i < 20; ++i) frameOffset(0.05f);
    EXPECT_EQ(sCameraFX[0].flags, 0u);
    EXPECT_EQ(frameOffset(0.05f), 0.0f);
}

TEST_F(XCameraFX, FallOffAroundTheEpicentre) {
    struct Case {
        float distance;
        bool moves;
    };
    // The zero-distance case must come first, because its offset is the reference for the ratio at
    // 5.
    const Case cases[] = {{0.0f, true}, {5.0f, true}, {10.0f, false}, {12.0f, false}};
    float atCentre = 0.0f;
    for (const Case& c : cases) {
        // Empties the slots, so the previous case's shake does not add to this one.
        xCameraFXInit();
        const xVec3 epicenter = {0.0f, 0.0f, 0.0f};
        const xVec3 player = {c.distance, 0.0f, 0.0f};
        // A large magnitude hides the small random part of each offset.
        xCameraFXShake(1.0f, 50.0f, 0.1f, 0.0f, 10.0f, &epicenter, &player);
        const float off = frameOffset(0.05f);
        if (c.distance == 0.0f) atCentre = off;
        if (c.moves) {
            EXPECT_GT(std::fabs(off), 0.0f) << c.distance;
        } else {
            EXPECT_NEAR(off, 0.0f, 1e-6f) << c.distance;
        }
        if (c.distance == 5.0f) {
            // The fall-off follows a quarter cosine over the radius: 5 of 10 gives cos(pi / 4),
            // about 0.71. At 10 it reaches zero, and beyond that it is cut off rather than turning
            // negative.
            EXPECT_NEAR(off / atCentre, std::cos(0.25f * 3.1415927f), 0.005f);
        }
    }
}

TEST_F(XCameraFX, TheCleanMatrixComesBackWhateverTheEffectsDid) {
    xCameraFXShake(2.0f, 3.0f, 0.07f, 5.0f, 0.0f, nullptr, nullptr);
    cameraFX* z = xCameraFXAlloc();
    // The allocator only hands out a slot; its type and parameters are the caller's to fill in
    // before the next update.
    z->type = XCAMFX_ZOOM;
    z->zoom = cameraFXZoom{0.1f, 1.0f, 5.0f, 2.0f, XCAMFX_ZOOM_IN, 0.0f, 0.0f, 0.0f};
    const xMat4x3 clean = cam.mat;
    for (int i = 0; i < 5; ++i) {
        xCameraFXBegin(&cam);
        xCameraFXUpdate(&cam, 0.03f);
        // Proves that the effects did change the matrix, so the exact, bytewise match after end
        // means something.
        EXPECT_NE(std::memcmp(&clean, &cam.mat, sizeof clean), 0);
        xCameraFXEnd(&cam);
        EXPECT_EQ(std::memcmp(&clean, &cam.mat, sizeof clean), 0);
    }
}

TEST_F(XCameraFX, AZoomPushesHoldsAndPullsBack) {
    cameraFX* f = xCameraFXAlloc();
    f->type = XCAMFX_ZOOM;
    // The values traced below are a hold of 0.2 seconds, a starting speed of 0, an acceleration of
    // 10 and a full push of 1.
    f->zoom = cameraFXZoom{0.2f, 0.0f, 10.0f, 1.0f, XCAMFX_ZOOM_IN, 0.0f, 0.0f, 0.0f};
    auto push = [&](float dt) {
        xCameraFXBegin(&cam);
        xCameraFXUpdate(&cam, dt);
        const float p = cam.mat.pos.z - 3.0f;
        xCameraFXEnd(&cam);
        return p;
    };
    EXPECT_NEAR(push(0.1f), 0.1f, 1e-5f);  // v = 1, d = 0.1
    // Speed grows to 1 + 10 * 0.5 = 6 and the push to 0.1 + 6 * 0.5 = 3.1, which is cut to 1.
    EXPECT_NEAR(push(0.5f), 1.0f, 1e-5f);  // clamped at the distance, holding
    EXPECT_EQ(f->zoom.mode, XCAMFX_ZOOM_HOLD);
    EXPECT_NEAR(push(0.25f), 1.0f, 1e-5f);  // past the hold: pulls back from the full push
    EXPECT_EQ(f->zoom.mode, XCAMFX_ZOOM_OUT);
    EXPECT_NEAR(push(0.5f), 0.0f, 1e-5f);
    EXPECT_EQ(f->zoom.mode, XCAMFX_ZOOM_DONE);
    // A finished zoom keeps its slot for this frame and only carries the finish flag; the next
    // update frees it.
    EXPECT_EQ(f->flags, XCAMFX_LIVE | XCAMFX_FINISH);
    push(0.01f);
    EXPECT_EQ(f->flags, 0u);
}

TEST_F(XCameraFX, AShakeWithoutLifetimeStaysStill) {
    xCameraFXShake(0.0f, 1.0f, 0.1f, 1.0f, 0.0f, nullptr, nullptr);
    const xMat4x3 clean = cam.mat;
    xCameraFXBegin(&cam);
    xCameraFXUpdate(&cam, 0.05f);
    // A lifetime of zero must not bring a NaN or infinity into the camera's position.
    EXPECT_TRUE(std::isfinite(cam.mat.pos.x));
    EXPECT_NEAR(cam.mat.pos.x, clean.pos.x, 1e-6f);
    xCameraFXEnd(&cam);
}

}  // namespace
