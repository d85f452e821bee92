/*
 * Exercises the camera layer on the host graphics backend: clip distances, field of view,
 * clearing, frustum planes, the view matrix and fog. Clip distances, fog and the main camera live
 * in globals that outlast a camera, so the fixture resets the host, clip distances and fog before
 * it creates a 64 by 48 camera for each test. The tests then change the globals or the camera and
 * read the result back from the camera, the render states or the host's frame buffer.
 */
#include "platform/camera/iCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/system/iTime.h"
#include "sdk/gx/gx_host.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/rw_renderstate.h"

namespace {

class ICamera : public ::testing::Test {
protected:
    RwCamera* cam = nullptr;
    void SetUp() override {
        xMath3Init();
        gxHostReset();
        rwRenderStateReset();
        // Zero picks the default distances; this must come before iCameraCreate, which copies the
        // distances in force into the new camera.
        iCameraSetNearFarClip(0.0f, 0.0f);
        iCameraSetFogParams(nullptr, 0.0f);
        cam = iCameraCreate(64, 48, 0);
        ASSERT_NE(cam, nullptr);
    }
    void TearDown() override { iCameraDestroy(cam); }
    // The background colour keeps only the red part of the grey, so for a non-zero grey it can be
    // told apart from the fog colour.
    static iFogParams fog(uint32_t type, float start, float stop, uint8_t grey) {
        iFogParams f{};
        f.type = type;
        f.start = start;
        f.stop = stop;
        f.density = 0.5f;
        f.fogcolor = {grey, grey, grey, 255};
        f.bgcolor = {grey, 0, 0, 255};
        return f;
    }
};

TEST_F(ICamera, ClipDistancesAndTheirDefaults) {
    EXPECT_FLOAT_EQ(RwCameraGetNearClipPlane(cam), 0.05f);
    EXPECT_FLOAT_EQ(RwCameraGetFarClipPlane(cam), 400.0f);
    EXPECT_EQ(RwCameraGetRaster(cam)->width, 64);
    EXPECT_EQ(RwCameraGetZRaster(cam)->height, 48);
    EXPECT_FLOAT_EQ(RwCameraGetViewWindow(cam)->x, 1.0f);
    iCameraSetNearFarClip(0.5f, 90.0f);
    // A new camera takes both distances at creation, while the existing one keeps its old near
    // plane until it is begun.
    RwCamera* other = iCameraCreate(8, 8, 0);
    EXPECT_FLOAT_EQ(RwCameraGetNearClipPlane(other), 0.5f);
    EXPECT_FLOAT_EQ(RwCameraGetFarClipPlane(other), 90.0f);
    iCameraDestroy(other);
    // Begun, a camera takes the near plane in force.
    iCameraBegin(cam, 0);
    EXPECT_FLOAT_EQ(RwCameraGetNearClipPlane(cam), 0.5f);
    RwCameraEndUpdate(cam);
    // Zero and negative distances both fall back to the defaults.
    iCameraSetNearFarClip(0.0f, -3.0f);
    EXPECT_FLOAT_EQ(sCameraNearClip, 0.05f);
    EXPECT_FLOAT_EQ(sCameraFarClip, 400.0f);
}

TEST_F(ICamera, FieldOfViewToViewWindow) {
    struct Case {
        float degrees, x;
    };
    // The window's x is the tangent of half the angle, for example tan(30°) = 0.577 for 60
    // degrees; y is 0.75 of it because the raster is 48 by 64.
    const Case cases[] = {{90.0f, 1.0f}, {75.0f, 0.7673270f}, {60.0f, 0.5773503f}, {120.0f, 1.7320508f}};
    for (const Case& c : cases) {
        iCameraSetFOV(cam, c.degrees);
        EXPECT_NEAR(RwCameraGetViewWindow(cam)->x, c.x, 1e-5f) << c.degrees;
        EXPECT_NEAR(RwCameraGetViewWindow(cam)->y, 0.75f * c.x, 1e-5f) << c.degrees;
    }
}

TEST_F(ICamera, TheMainCameraIsRememberedUntilDestroyed) {
    RwCamera* main = iCameraCreate(16, 16, 1);
    EXPECT_EQ(sMainGameCamera, main);
    iCameraDestroy(main);
    EXPECT_EQ(sMainGameCamera, nullptr);
    // Destroying a null camera must be harmless.
    iCameraDestroy(nullptr);
}

TEST_F(ICamera, BeginClearsDepthOnlyWithoutFog) {
    // Starts from a known colour and a depth of 0, so that a clear of either one shows.
    gxHostClearEfb(0, 0, 64, 48, GXColor{10, 20, 30, 255}, 0, true, true);
    const u32 before = gxHostEfbPixel(5, 5);
    iCameraBegin(cam, 1);
    RwCameraEndUpdate(cam);
    EXPECT_EQ(gxHostEfbPixel(5, 5), before);
    // A depth-only clear waits for the first use of depth; the host's own
    // look at the buffer comes after it as such a use would.
    rwCameraApplyPendingDepthClear();
    EXPECT_EQ(gxHostEfbDepth(5, 5), 0xFFFFFFu);
    // With fog the picture is cleared to the fog's background colour.
    const iFogParams f = fog(1, 10.0f, 100.0f, 200);
    iCameraSetFogParams(&f, 0.0f);
    iCameraBegin(cam, 1);
    RwCameraEndUpdate(cam);
    EXPECT_NE(gxHostEfbPixel(5, 5), before);
}

TEST_F(ICamera, FrustumPlanesInTheirGroups) {
    xMat4x3 m;
    xMat4x3Identity(&m);
    m.pos = {1.0f, 2.0f, 3.0f};
    iCameraUpdatePos(cam, &m);
    iCameraSetFOV(cam, 90.0f);
    RwCameraGetViewMatrix(cam);  // brings the planes up to date
    xVec4 planes[12];
    iCameraFrustumPlanes(cam, planes);
    // Each group packs four planes by component: one vector holds the four x values, the next the
    // y values, then z, then the distances. The numbers index frustumPlanes, and the third group
    // repeats the first.
    const int groups[3][4] = {{2, 4, 5, 3}, {1, 0, 2, 4}, {2, 4, 5, 3}};
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 4; ++k) {
            const RwPlane& p = cam->frustumPlanes[groups[g][k]];
            const float* xs = &planes[4 * g].x;
            EXPECT_EQ(xs[k], p.normal.x);
            EXPECT_EQ((&planes[4 * g + 1].x)[k], p.normal.y);
            EXPECT_EQ((&planes[4 * g + 2].x)[k], p.normal.z);
            EXPECT_EQ((&planes[4 * g + 3].x)[k], p.distance);
        }
    // The far plane faces along the view 400 units out.
    EXPECT_NEAR(planes[4].x, 0.0f, 1e-6f);
    EXPECT_NEAR(planes[6].x, 1.0f, 1e-6f);
    // The camera stands at z = 3 and looks along +z, so the plane's distance from the origin is 3
    // + 400 = 403.
    EXPECT_NEAR(planes[7].x, 403.0f, 1e-3f);
}

TEST_F(ICamera, PositionAndViewMatrix) {
    xMat4x3 m;
    xMat4x3Identity(&m);
    m.pos = {4.0f, 5.0f, 6.0f};
    iCameraUpdatePos(cam, &m);
    xMat4x3 view;
    iCamGetViewMatrix(cam, &view);
    // The view matrix is the inverse of the camera's placement; without rotation that just negates
    // the position.
    EXPECT_FLOAT_EQ(view.pos.x, -4.0f);
    EXPECT_FLOAT_EQ(view.pos.y, -5.0f);
    EXPECT_FLOAT_EQ(view.pos.z, -6.0f);
    EXPECT_FLOAT_EQ(view.right.x, 1.0f);
}

TEST_F(ICamera, AFogFadeOfTheSameTypeRunsOverItsTime) {
    const iFogParams a = fog(1, 10.0f, 100.0f, 0), b = fog(1, 30.0f, 200.0f, 200);
    iCameraSetFogParams(&a, 0.0f);
    iCameraSetFogParams(&b, 2.0f);
    // A non-zero fog_t0 marks a fade in progress.
    ASSERT_NE(gFogState.fog_t0, 0);
    EXPECT_EQ(gFogState.fog_t1 - gFogState.fog_t0, int64_t(2.0 * OS_TIMER_CLOCK));
    // One second into the fade.
    const int64_t now = iTimeGet();
    // Moving the fade's times back stands in for waiting. Halfway through, start is (10 + 30) / 2
    // = 20, stop is (100 + 200) / 2 = 150 and grey is 100; the tolerances leave room for the clock
    // running on.
    gFogState.fog_t0 = now - int64_t(OS_TIMER_CLOCK);
    gFogState.fog_t1 = gFogState.fog_t0 + int64_t(2.0 * OS_TIMER_CLOCK);
    iCameraUpdateFog(cam, 0);
    EXPECT_NEAR(gFogState.fog.start, 20.0f, 0.1f);
    EXPECT_NEAR(gFogState.fog.stop, 150.0f, 0.2f);
    EXPECT_NEAR(gFogState.fog.fogcolor.r, 100, 1);
    EXPECT_NE(gFogState.fog_t0, 0);
    // Past its end it lands on the destination and stops.
    gFogState.fog_t0 = now - int64_t(3.0 * OS_TIMER_CLOCK);
    gFogState.fog_t1 = gFogState.fog_t0 + int64_t(2.0 * OS_TIMER_CLOCK);
    iCameraUpdateFog(cam, 0);
    EXPECT_EQ(gFogState.fog.start, 30.0f);
    EXPECT_EQ(gFogState.fog.fogcolor.r, 200);
    EXPECT_EQ(gFogState.fog_t0, 0);
    EXPECT_EQ(gFogState.fogA.stop, 200.0f);
}

TEST_F(ICamera, AFogOfAnotherTypeOrNoneSwitchesAtOnce) {
    const iFogParams a = fog(1, 10.0f, 100.0f, 0), b = fog(2, 30.0f, 200.0f, 200);
    iCameraSetFogParams(&a, 0.0f);
    iCameraSetFogParams(&b, 2.0f);
    // The two-second fade time is ignored because the types differ, so no fade is started.
    EXPECT_EQ(gFogState.fog_t0, 0);
    EXPECT_EQ(gFogState.fog.type, 2u);
    EXPECT_EQ(gFogState.fog.start, 30.0f);
    iCameraSetFogParams(nullptr, 0.0f);
    EXPECT_EQ(gFogState.fog.type, 0u);
    EXPECT_EQ(gFogState.fogA.type, 0u);
}

TEST_F(ICamera, FogRenderStatesSetTheFarClip) {
    const iFogParams f = fog(1, 10.0f, 120.0f, 50);
    iCameraSetFogParams(&f, 0.0f);
    // iCameraSetFogRenderStates takes no camera, so the one whose far clip it changes has to be
    // begun first.
    RwCameraBeginUpdate(cam);
    iCameraSetFogRenderStates();
    RwInt32 on = 0;
    RwRenderStateGet(rwRENDERSTATEFOGENABLE, &on);
    EXPECT_EQ(on, 1);
    // While fog is on, its stop distance replaces the far clip of 400.
    EXPECT_FLOAT_EQ(RwCameraGetFarClipPlane(cam), 120.0f);
    iCameraSetFogParams(nullptr, 0.0f);
    iCameraSetFogRenderStates();
    RwRenderStateGet(rwRENDERSTATEFOGENABLE, &on);
    EXPECT_EQ(on, 0);
    EXPECT_FLOAT_EQ(RwCameraGetFarClipPlane(cam), 400.0f);
    RwCameraEndUpdate(cam);
}

}  // namespace
