/*
 * Runs the camera's collision step against a world and against a single entity, and reads back how
 * far the camera or the sweep got. The world test builds a box wall, hangs it on the scene, lets
 * xCameraCollide move the camera and returns its new z. The entity test skips that step: it
 * prepares a swept sphere by hand, offers it one entity and looks at the nearest contact.
 */
#include "engine/camera/xCameraCollide.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/camera/xCamera.h"
#include "engine/collision/xSweptSphere.h"
#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "tests/engine/collision/world_fixture.h"

namespace {

class XCameraCollide : public ::testing::Test {
protected:
    xCamera cam{};
    xMat4x3 target{};
    xScene scene{};
    void SetUp() override {
        // SetUp runs before each test, but the heap is set up just once per process, hence the
        // static guard.
        static bool once = false;
        if (!once) {
            once = true;
            xMemInit();
        }
        xMath3Init();
        xCameraInit(&cam, 32, 32);
        xMat4x3Identity(&target);
        xMat4x3Identity(&cam.mat);
        cam.tgt_mat = &target;
        cam.scene = &scene;
        xCameraDoCollisions(1, 1);
    }
    void TearDown() override { xCameraExit(&cam); }
    // The camera 5 units behind the target; a wall across the view between
    // z = near and z = far (negative: behind the target).
    float collideWithWall(float wallNear, float wallFar) {
        worldtool::Mesh mesh;
        worldtool::addBox(mesh, {-5.0f, -5.0f, wallFar}, {5.0f, 5.0f, wallNear});
        WorldEnv world(mesh, false);
        scene.env = &world.env;
        cam.mat.pos = {0.0f, XCAM_COLLIS_LIFT, -5.0f};
        xCameraCollide(&cam);
        // The world is a local that dies on return, so the scene must not keep pointing at its
        // env.
        scene.env = nullptr;
        return cam.mat.pos.z;
    }
};

TEST_F(XCameraCollide, TheCameraStopsInFrontOfTheWorld) {
    struct Case {
        float wallNear, wallFar, expect;
    };
    // A wall face 2 behind the target stops the camera's centre one radius short of it, at z = -(2
    // - radius).
    const Case cases[] = {
        {-2.0f, -2.5f, -(2.0f - XCAM_COLLIS_RADIUS)},  // pulled in front of the wall
        {-0.3f, -0.5f, -XCAM_COLLIS_MIN_DIST},          // but never nearer than 0.6
        {-6.0f, -7.0f, -5.0f},                          // a wall beyond the camera changes nothing
    };
    for (const Case& c : cases) EXPECT_NEAR(collideWithWall(c.wallNear, c.wallFar), c.expect, 1e-3f) << c.wallNear;
}

TEST_F(XCameraCollide, InvisibleWallsAndEntitiesThatBlockThePlayer) {
    static int wallGeometry;
    sInvisWallHack = &wallGeometry;
    xModelInstance model{}, camModel{};
    model.data = reinterpret_cast<RpAtomic*>(&wallGeometry);
    xEnt wall{};
    wall.model = &model;
    wall.camcollModel = &camModel;
    wall.chkby = 0x10;
    wall.flags = 0;  // invisible
    wall.bound.type = k_XBOUNDTYPE_BOX;
    // The upper corner comes first, so the slab spans z from -2 to -2.5, across the sweep's path
    // from z = 0 to -5.
    wall.bound.box.box = {{5.0f, 5.0f, -2.0f}, {-5.0f, -5.0f, -2.5f}};
    struct Case {
        uint8_t chkby;
        bool invisWall;
        bool hits;
    };
    // Both conditions are needed: the 0x10 bit in chkby and the marker geometry. Dropping either
    // one leaves the invisible entity without a hit.
    const Case cases[] = {{0x10, true, true}, {0x08, true, false}, {0x10, false, false}};
    for (const Case& c : cases) {
        wall.chkby = c.chkby;
        model.data = c.invisWall ? reinterpret_cast<RpAtomic*>(&wallGeometry) : nullptr;
        xVec3 start = {0.0f, 0.7f, 0.0f}, end = {0.0f, 0.7f, -5.0f};
        xSweptSphere sws;
        xSweptSpherePrepare(&sws, &start, &end, XCAM_COLLIS_RADIUS);
        xRay3 ray{};
        ray.origin = start;
        ray.dir = {0.0f, 0.0f, -1.0f};
        ray.max_t = 5.0f;
        ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
        SweptSphereHitsCameraEnt(&scene, &ray, nullptr, &wall, &sws);
        // A sweep that met nothing keeps nearest at its full length, here 5, so a smaller value is
        // the sign of a hit.
        EXPECT_EQ(sws.nearest < sws.length, c.hits) << int(c.chkby) << c.invisWall;
        if (c.hits) {
            EXPECT_NEAR(sws.nearest, 2.0f - XCAM_COLLIS_RADIUS, 1e-3f);
        }
    }
    sInvisWallHack = nullptr;
}

}  // namespace
