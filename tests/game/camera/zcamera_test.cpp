/*
 * Drives the gameplay camera one frame at a time and checks its goals, timers and position. The
 * ZCamera fixture points the global camera at a target matrix that the tests move, and sets pad
 * and scene fields that zCameraUpdate responds to. Much of the state is global, such as the near
 * setting, the tweak list and the tracking owners, so SetUp puts a good part of it back to a known
 * start, and tracking or input disabled in a test is enabled again before it ends. The last test
 * needs no fixture: it parses ini text and checks the tuning values that come out.
 */
#include "game/camera/zCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/ini/xIni.h"
#include "engine/pad/xPad.h"
#include "game/camera/zCameraTweak.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMain.h"
#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"

namespace {

constexpr float kDeg = 3.1415927f / 180.0f;
constexpr float kFrame = 1.0f / 60.0f;

// Packs four characters with the first in the top byte, so "HB01" gives 0x48423031. The array size
// of 5, four characters and the closing zero, makes a literal of another length fail to compile.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

class ZCamera : public ::testing::Test {
protected:
    xCamera& cam = globals.camera;
    // The camera keeps pointers to both matrices, so a test moves the target by writing to them.
    // targetOld stands for the target one frame earlier.
    xMat4x3 target{}, targetOld{};
    _tagxPad pad{};
    zScene scene{};
    void SetUp() override {
        xMath3Init();
        xCameraInit(&cam, 64, 48);
        xMat4x3Identity(&target);
        targetOld = target;
        xCameraSetTargetMatrix(&cam, &target);
        xCameraSetTargetOMatrix(&cam, &targetOld);
        // HB01 neither forces the near setting nor is a fly-only scene, so it serves as the
        // ordinary case.
        scene.id = fourcc("HB01");
        globals.sceneCur = &scene;
        globals.activePad = &pad;
        globals.activeCutsceneMgr = nullptr;
        zcam_near = 0;
        zCameraTweakGlobal_Init();
        zCameraReset(&cam);
        zCameraMinTargetHeightClear();
    }
    void TearDown() override {
        xCameraExit(&cam);
        // The scene and pad are members of the fixture and die with it, so the globals must not
        // keep pointing at them.
        globals.sceneCur = nullptr;
        globals.activePad = nullptr;
        zcam_near = 0;
    }
    // The pad is not cleared between frames, so a button left in pad.pressed counts as a new press
    // in each of them.
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) zCameraUpdate(&cam, dt);
    }
    // The yaw the right stick turns in one frame at deflection x.
    float stickTurn(int8_t x) {
        zCameraReset(&cam);
        frames(5);
        pad.cstickX = x;
        // The result is the new goal less the angle before the frame, so it shows the whole turn
        // asked for, however far the camera has eased toward it.
        const float before = cam.pcur;
        frames(1);
        pad.cstickX = 0;
        return cam.pgoal - before;
    }
};

TEST_F(ZCamera, TheZTriggerTogglesNearAndFar) {
    pad.pressed = ZCAM_NEAR_TOGGLE;
    frames(1);
    EXPECT_EQ(zcam_near, 1u);
    frames(1);
    EXPECT_EQ(zcam_near, 0u);
    // The button is still held down in the pad, so without this the third frame would switch the
    // setting to 1 again.
    zCameraDisableInput();
    frames(1);
    EXPECT_EQ(zcam_near, 0u);
    zCameraEnableInput();
}

TEST_F(ZCamera, SomeScenesForceTheNearSettingAndLockTheToggle) {
    scene.id = fourcc("QH03");
    pad.pressed = ZCAM_NEAR_TOGGLE;
    frames(3);
    // A forced near setting reads 2, apart from the 0 and 1 the player toggles. Three presses
    // leave it alone, and it drops to 0 once the scene no longer forces it.
    EXPECT_EQ(zcam_near, 2u);
    EXPECT_FLOAT_EQ(zCameraTweakGlobal_GetD(), zcam_near_d);
    scene.id = fourcc("HB01");
    pad.pressed = 0;
    frames(1);
    EXPECT_EQ(zcam_near, 0u);
}

TEST_F(ZCamera, WithoutTweaksTheSettingsComeOutExactly) {
    zcam_near = 1;
    // With no tweak listed there is no blend to advance, so a step of zero time is enough to take
    // up the changed setting.
    zCameraTweakGlobal_Update(0.0f);
    EXPECT_NEAR(zCameraTweakGlobal_GetD(), 3.0f, 1e-5f);
    EXPECT_NEAR(zCameraTweakGlobal_GetH(), 1.8f, 1e-5f);
    EXPECT_NEAR(zCameraTweakGlobal_GetPitch(), 10.0f * kDeg, 1e-6f);
    zcam_near = 0;
    zCameraTweakGlobal_Update(0.0f);
    EXPECT_NEAR(zCameraTweakGlobal_GetD(), 5.0f, 1e-5f);
    EXPECT_NEAR(zCameraTweakGlobal_GetH(), 3.0f, 1e-5f);
    EXPECT_NEAR(zCameraTweakGlobal_GetPitch(), 15.0f * kDeg, 1e-6f);
}

TEST_F(ZCamera, TweaksBlendInByPriorityAndBackOut) {
    // The arguments are owner, priority, blend time in seconds, pitch in degrees and distance
    // multiplier. The list is kept with the highest priority in front, and the front entry sets
    // the current values.
    zCameraTweakGlobal_Add(1, 5.0f, 0.5f, 10.0f, 1.0f);
    zCameraTweakGlobal_Add(2, 5.0f, 0.5f, -10.0f, 2.0f);  // equal priority: the newest wins
    zCameraTweakGlobal_Add(3, 1.0f, 0.5f, 30.0f, 3.0f);
    zCameraTweakGlobal_Add(2, 9.0f, 0.5f, 0.0f, 1.0f);  // already listed
    ASSERT_EQ(sCamTweakCount, 3u);
    EXPECT_EQ(sCamTweakList[0].owner, 2u);
    EXPECT_EQ(sCamTweakList[2].owner, 3u);
    // One second is longer than the 0.5 s blend, so owner 2's values are reached in full.
    zCameraTweakGlobal_Update(1.0f);
    EXPECT_NEAR(sCamTweakPitchCur, -10.0f * kDeg, 1e-6f);
    EXPECT_FLOAT_EQ(sCamTweakDistMultCur, 2.0f);
    zCameraTweakGlobal_Remove(3);  // not in front: no blend
    EXPECT_EQ(sCamTweakLerp, 0.0f);
    zCameraTweakGlobal_Remove(2);
    zCameraTweakGlobal_Update(0.25f);  // halfway to owner 1
    // Halfway from owner 2's -10 degrees and 2.0 to owner 1's 10 degrees and 1.0 lies 0 degrees
    // and 1.5.
    EXPECT_NEAR(sCamTweakPitchCur, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(sCamTweakDistMultCur, 1.5f);
    zCameraTweakGlobal_Remove(1);  // the only one left: back to none over its time
    // This blend runs from 1.5 to the neutral 1.0, so half of its 0.5 s gives 1.25 and the other
    // half ends it.
    zCameraTweakGlobal_Update(0.25f);
    EXPECT_FLOAT_EQ(sCamTweakDistMultCur, 1.25f);  // from the halfway values
    zCameraTweakGlobal_Update(0.25f);
    EXPECT_NEAR(sCamTweakPitchCur, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(sCamTweakDistMultCur, 1.0f);
    zCameraTweakGlobal_Remove(7);  // not listed: ignored
}

TEST_F(ZCamera, TheTweakListKeepsItsEightHighest) {
    for (uint32_t i = 0; i < 8; ++i) zCameraTweakGlobal_Add(i + 1, float(i), 0.1f, 0.0f, 1.0f);
    zCameraTweakGlobal_Add(20, -1.0f, 0.1f, 0.0f, 1.0f);  // below all eight
    // Owners 1 to 8 hold priorities 0 to 7. The newcomer's 3.5 places it between owners 5 and 4
    // and pushes out owner 1, who has priority 0.
    zCameraTweakGlobal_Add(21, 3.5f, 0.1f, 0.0f, 1.0f);
    ASSERT_EQ(sCamTweakCount, 8u);
    for (const zCamTweak& t : sCamTweakList) {
        EXPECT_NE(t.owner, 20u);
        EXPECT_NE(t.owner, 1u);  // the lowest made room
    }
    // Priority 4.0 ties with owner 5 and the newer entry goes first, so only priorities 7, 6 and 5
    // stay ahead and the index is 3. The zero time and multiplier are raised to 0.001.
    zCameraTweakGlobal_Add(30, 4.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(sCamTweakList[3].owner, 30u);
    EXPECT_EQ(sCamTweakList[3].time, 0.001f);
    EXPECT_EQ(sCamTweakList[3].distMult, 0.001f);
}

TEST_F(ZCamera, TheStickTurnsBeyondItsDeadZoneUpToItsRange) {
    // The turn for one unit of deflection beyond the dead zone of 32. Deflection is capped at 110,
    // so both 110 and 127 give 110 - 32 = 78 steps.
    const float step = zcam_pad_pyaw_scale / 60.0f;
    EXPECT_NEAR(stickTurn(0), 0.0f, 1e-5f);
    EXPECT_NEAR(stickTurn(32), 0.0f, 1e-5f);
    EXPECT_NEAR(stickTurn(33), step, 1e-5f);
    EXPECT_NEAR(stickTurn(-33), -step, 1e-5f);
    EXPECT_NEAR(stickTurn(110), 78.0f * step, 1e-4f);
    EXPECT_NEAR(stickTurn(127), 78.0f * step, 1e-4f);
    // Stick input holds over-rotation off; the timer then counts back up.
    EXPECT_FLOAT_EQ(zcam_overrot_tmr, -zcam_overrot_tmanual + kFrame);
}

TEST_F(ZCamera, ABounceStartsQuickMovesThatEaseOff) {
    frames(30);
    zCameraSetBbounce(1);
    frames(1);
    EXPECT_NEAR(cam.tmr, 0.3f - kFrame, 1e-5f);
    EXPECT_NEAR(cam.ltmr, 0.3f - kFrame, 1e-5f);
    frames(1);
    EXPECT_NEAR(cam.tmr, 0.3f - 2 * kFrame, 1e-5f);
    EXPECT_NEAR(cam.ltmr, 0.3f - kFrame, 1e-5f);  // the look time holds during the bounce
    frames(30);
    // Thirty frames last 0.5 s, longer than the 0.3 s the move began with. The timer does not run
    // out: it is held at 0.1 and the frame's own step is then taken off.
    EXPECT_NEAR(cam.tmr, 0.1f - kFrame, 1e-5f);
    EXPECT_NEAR(cam.ltmr, 0.3f - kFrame, 1e-5f);
    zCameraSetBbounce(0);
    frames(30);
    EXPECT_NEAR(cam.ltmr, 0.1f - kFrame, 1e-5f);  // free look lets it fall
}

TEST_F(ZCamera, TheStickLeansTowardTheViewFromAboveOrBelow) {
    // Far setting without tweaks: d 5, h 3, pitch 15 degrees before the lean.
    const float d0 = 5.0f, h0 = 3.0f, pitch0 = 15.0f * kDeg;
    struct Case {
        int8_t stick;
        float steps;        // beyond the dead zone, clamped
        float d, h, pitch;  // the lean's goals
    } const cases[] = {
        {-110, -78.0f, zcam_above_d, zcam_above_h, zcam_above_pitch},
        {-50, -18.0f, zcam_above_d, zcam_above_h, zcam_above_pitch},
        {110, 78.0f, zcam_below_d, zcam_below_h, zcam_below_pitch},
        {127, 78.0f, zcam_below_d, zcam_below_h, zcam_below_pitch},
        {32, 0.0f, d0, h0, pitch0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stick));
        zCameraReset(&cam);
        frames(5);
        pad.cstickY = c.stick;
        frames(1);
        pad.cstickY = 0;
        // Signed strength of the lean, negative toward the view from above. Stick -50, for
        // example, is 18 units past the dead zone and gives -18 steps.
        const float p = c.steps / 60.0f * zcam_pad_pitch_scale;
        // Distance and height follow the strength evenly in both directions, but the pitch follows
        // its cube when leaning below. A p of 0.5 would move distance and height half the way and
        // the pitch only 0.125 of it, while -0.5 moves all three by half.
        const float w = std::fabs(p), wp = p > 0.0f ? p * p * p : w;
        EXPECT_NEAR(cam.dgoal, d0 + (c.d - d0) * w, 1e-5f);
        EXPECT_NEAR(cam.hgoal, h0 + (c.h - h0) * w, 1e-5f);
        EXPECT_NEAR(cam.pitch_goal, pitch0 + (c.pitch - pitch0) * wp, 1e-7f);
    }
}

TEST_F(ZCamera, OverRotationWaitsForARunAndForTheStick) {
    // Moves the target along x at a speed in units per second. The old matrix is copied before
    // each step, so the two differ by one frame's movement, 4 / 60 units at speed 4.
    auto run = [&](int n, float speed) {
        for (int i = 0; i < n; ++i) {
            targetOld = target;
            target.pos.x += speed * kFrame;
            frames(1);
        }
    };
    run(60, 4.0f);
    EXPECT_NEAR(zcam_overrot_tmr, 1.0f, 1e-3f);
    pad.cstickX = 100;
    run(1, 4.0f);
    pad.cstickX = 0;
    // The stick sets the timer to -1.5 and the same frame adds its time. The 60 frames that follow
    // add one second, which still leaves it below zero.
    EXPECT_FLOAT_EQ(zcam_overrot_tmr, -1.5f + kFrame);
    run(60, 4.0f);
    EXPECT_NEAR(zcam_overrot_tmr, -0.5f + kFrame, 1e-3f);
    // Standing still, a running timer is capped at its end and runs down.
    zcam_overrot_tmr = 4.0f;
    run(1, 0.0f);
    EXPECT_NEAR(zcam_overrot_tmr, 2.5f - kFrame, 1e-5f);
}

TEST_F(ZCamera, ATargetBelowTheLowestHeightIsFollowedAsIfAtIt) {
    zCameraMinTargetHeightSet(2.0f);
    // Four seconds give the eased height time to settle. The camera then stands its usual height
    // above 2.0, while the target itself stays at 0.
    frames(240);
    EXPECT_EQ(target.pos.y, 0.0f);
    EXPECT_NEAR(cam.mat.pos.y, 2.0f + zCameraTweakGlobal_GetH(), 0.05f);
    zCameraMinTargetHeightClear();
    frames(240);
    EXPECT_NEAR(cam.mat.pos.y, zCameraTweakGlobal_GetH(), 0.05f);
}

TEST_F(ZCamera, TheRewardCameraStartsOnlyFromFarEnough) {
    zcam_near = 1;
    zCameraReset(&cam);
    // Places the camera 2 back and 1 up, closer than the near setting would have it, so that the
    // reward has to wait.
    xCameraMove(&cam, 0x2E, 2.0f, 1.0f, cam.pcur, 0.0f, 0.0f, 0.0f);
    zCameraSetReward(1);
    frames(1);
    EXPECT_EQ(zCameraIsTrackingDisabled() & CO_REWARDANIM, 0u);  // 2^2 + 1^2 < 12.14
    // The request stays pending while the camera eases out. The near setting's 3.0 back and 1.8 up
    // give 9 + 3.24 = 12.24, just over the 12.14 needed, so it starts only near the full distance.
    frames(120);
    EXPECT_EQ(zCameraIsTrackingDisabled() & CO_REWARDANIM, CO_REWARDANIM);
    EXPECT_EQ(rewardZoomAmount, 108.0f);
    zCameraEnableTracking(CO_REWARDANIM);
    zCameraDisableTracking(CO_BOSS);
    // While another owner holds the camera, a reward request is dropped instead of kept waiting.
    zCameraSetReward(1);
    EXPECT_EQ(zcam_reward, 0);
    zCameraEnableTracking(CO_BOSS);
}

TEST_F(ZCamera, ATransitionWithoutTimeSnapsToTheMarker) {
    xCamAsset marker{};
    marker.pos = {7.0f, 8.0f, 9.0f};
    marker.right = {-1.0f, 0.0f, 0.0f};
    marker.up = {0.0f, 1.0f, 0.0f};
    marker.at = {0.0f, 0.0f, -1.0f};
    marker.fov = 50.0f;
    marker.trans_time = 0.0f;
    zCameraSetConvers(1);
    zCameraDoTrans(&marker, 0.0f);
    // Checked before a frame has run: with no transition time the call itself places the camera.
    EXPECT_EQ(cam.mat.pos.x, 7.0f);
    EXPECT_EQ(cam.mat.at.z, -1.0f);
    frames(1);
    EXPECT_EQ(cam.mat.pos.z, 9.0f);
    EXPECT_FLOAT_EQ(xCameraGetFOV(&cam), 50.0f);
    // With a time the move eases over it and ends on the marker.
    marker.pos = {0.0f, 8.0f, 0.0f};
    marker.trans_time = 0.5f;
    zCameraDoTrans(&marker, 0.0f);
    // Fifteen frames are half of the 0.5 s move from x = 7 to x = 0. The wide bounds show that it
    // is under way without fixing the shape of the easing. Twenty more frames carry it past its
    // end.
    frames(15);
    EXPECT_GT(cam.mat.pos.x, 0.5f);
    EXPECT_LT(cam.mat.pos.x, 6.5f);
    frames(20);
    EXPECT_NEAR(cam.mat.pos.x, 0.0f, 1e-4f);
    // Ending the conversation puts the camera back where it was.
    zCameraSetConvers(0);
    EXPECT_EQ(zCameraGetConvers(), 0);
    EXPECT_FLOAT_EQ(xCameraGetFOV(&cam), 75.0f);
    // The marker positions had z at 9 and 0, so a negative z means the camera is back behind the
    // target at the origin.
    EXPECT_LT(cam.mat.pos.z, 0.0f);
}

TEST_F(ZCamera, TrackingOwnersHoldTheCamera) {
    frames(10);
    zCameraDisableTracking(CO_BOSS);
    const xVec3 held = cam.mat.pos;
    target.pos.x += 3.0f;
    frames(10);
    // Exact equality, because a held camera must not move at all, not even by a little easing.
    EXPECT_EQ(cam.mat.pos.x, held.x);
    zCameraEnableTracking(CO_BOSS);
    // No frame runs between the release of CO_BOSS and this call, so the movement found below must
    // have happened while CO_OOB was set.
    zCameraDisableTracking(CO_OOB);  // the rescue keeps the camera's own update
    frames(10);
    EXPECT_NE(cam.mat.pos.x, held.x);
    zCameraEnableTracking(CO_OOB);
    // Owners are separate bits, and tracking is free again only when each has given back its own.
    EXPECT_EQ(zCameraIsTrackingDisabled(), 0u);
}

TEST_F(ZCamera, FlyOnlyScenes) {
    struct Case {
        const char* id;
        int32_t flyOnly;
    };
    // YR04 and YR01 differ only in the number, so the first two letters alone do not settle the
    // answer.
    const Case cases[] = {{"DY02", 1}, {"VG05", 1}, {"PG12", 1}, {"YR04", 1}, {"YR01", 0}, {"HB01", 0}};
    for (const Case& c : cases) {
        // Packed by hand in the same byte order, since fourcc takes only array literals and the id
        // here is a pointer.
        scene.id = (uint32_t(uint8_t(c.id[0])) << 24) | (uint32_t(uint8_t(c.id[1])) << 16) |
                   (uint32_t(uint8_t(c.id[2])) << 8) | uint32_t(uint8_t(c.id[3]));
        EXPECT_EQ(zCamera_FlyOnly(), c.flyOnly) << c.id;
    }
}

TEST(ZCameraIni, PitchesInDegreesOrRadiansOverRotationAlwaysDegrees) {
    // The static flag keeps the memory setup to once per process, even if the test is repeated.
    static bool memory = false;
    if (!memory) {
        memory = true;
        xMemInit();
        ConsoleInitMemorySystem(&MemoryFunctions);
    }
    const float savedNear = zcam_near_pitch, savedHigh = zcam_highbounce_pitch, savedMin = zcam_overrot_min,
                savedFar = zcam_far_pitch, savedD = zcam_near_d;
    struct Case {
        std::string text;
        float nearPitch, overrotMin, nearD;
    };
    // A near pitch of 20 is taken as degrees, while 0.5 and 0.25 are kept as radians, the latter
    // even beside a high bounce pitch of 180. The over-rotation minimum of 30 is converted both
    // times it is given.
    const Case cases[] = {
        {"zcam_highbounce_pitch = 80\nzcam_near_pitch = 20\nzcam_overrot_min = 30\nzcam_near_d = 4\n", 20.0f * kDeg,
         30.0f * kDeg, 4.0f},
        {"zcam_near_pitch = 0.5\nzcam_overrot_min = 30\n", 0.5f, 30.0f * kDeg, savedD},
        {"zcam_highbounce_pitch = 180\nzcam_near_pitch = 0.25\n", 0.25f, savedMin, savedD},
    };
    for (const Case& c : cases) {
        // Put back before each case, so that a key missing from the text is compared with the
        // saved value and not with what the case before left behind.
        zcam_near_pitch = savedNear, zcam_overrot_min = savedMin, zcam_near_d = savedD, zcam_far_pitch = savedFar;
        // The parser is handed a writable buffer, so it gets a copy and the case's own text stays
        // whole for the failure messages.
        std::string text = c.text;
        xIniFile* ini = xIniParse(text.data(), int32_t(text.size()));
        ASSERT_NE(ini, nullptr);
        zMainParseINIGlobals(ini);
        xIniDestroy(ini);
        EXPECT_NEAR(zcam_near_pitch, c.nearPitch, 1e-6f) << c.text;
        EXPECT_NEAR(zcam_overrot_min, c.overrotMin, 1e-6f) << c.text;
        EXPECT_EQ(zcam_near_d, c.nearD) << c.text;
        EXPECT_NEAR(zcam_far_pitch, savedFar, 1e-6f) << c.text;  // missing keys keep their value
    }
    zcam_near_pitch = savedNear, zcam_highbounce_pitch = savedHigh, zcam_overrot_min = savedMin;
    zcam_near_d = savedD, zcam_far_pitch = savedFar;
}

}  // namespace
