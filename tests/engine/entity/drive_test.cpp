/*
 * Exercises a drive, the state that lets one entity ride another, from mounting to letting go.
 * Most tests mount the rider, step the driver's frame matrix, run the drive update and then
 * compare the blend strengths and the rider's position. The strength s belongs to the current
 * driver and os to the one being left, so both can act in the same frame. Expected values follow
 * from the fixed time step, which makes the number of frames run part of each result.
 */
#include "engine/entity/xEntDrive.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/engine/entity/entity_fixture.h"

namespace {

// With this step a blend of 0.5 seconds moves the strength by 0.1 / 0.5 = 0.2 a frame, and one of
// 1 second by 0.1.
constexpr float kDt = 0.1f;

void expectVec(const xVec3& a, const xVec3& b, const char* what, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The rider stands at height 1 over a driver of size 4 centred on the origin. The second driver is
// 10 units away and serves only the test that changes drivers.
class Drive : public ::testing::Test {
protected:
    void SetUp() override {
        rider = &w.make(1, 3, XENT_COLLTYPE_NONE, {0, 1, 0}, 0.5f);
        driver = &w.make(2, 6, XENT_COLLTYPE_NONE, {0, 0, 0}, 0.0f, 4.0f);
        other = &w.make(3, 6, XENT_COLLTYPE_NONE, {10, 0, 0}, 0.0f, 4.0f);
        xEntDriveInit(&drv, &rider->ent);
    }
    // A driver moves by d this frame; the rider's drive then follows.
    void frame(TestEnt& d, xVec3 move = {0, 0, 0}) {
        // The old matrix has to be taken before the move, because the drive reads the step as the
        // difference between oldmat and mat. With no move given the two are equal, so only the
        // blend advances.
        d.frame.oldmat = d.frame.mat;
        d.frame.mat.pos += move;
        d.mat[0] = d.frame.mat;
        xEntDriveUpdate(&drv, &w.scene, kDt, nullptr);
    }

    EntityWorld w;
    TestEnt* rider = nullptr;
    TestEnt* driver = nullptr;
    TestEnt* other = nullptr;
    xEntDrive drv{};
};

TEST_F(Drive, StrengthRisesOverTheMountTime) {
    xEntDriveMount(&drv, &driver->ent, 0.5f, nullptr);
    EXPECT_EQ(drv.driver, &driver->ent);
    EXPECT_EQ(driver->ent.drivingCount, 1);
    EXPECT_FLOAT_EQ(drv.s, 0.0f);
    // Each frame adds 0.1 / 0.5, and the sixth value shows the strength held at 1 once the mount
    // time is over.
    const float want[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (float s : want) {
        frame(*driver, {1, 0, 0});
        EXPECT_NEAR(drv.s, s, 1e-5f);
    }
    // Moved by 0.2 + 0.4 + 0.6 + 0.8 + 1 + 1 of the driver's steps.
    EXPECT_NEAR(rider->frame.mat.pos.x, 4.0f, 1e-4f);
    // Here dloc is the driver's step as applied in the last frame, which is the whole unit since
    // the strength is 1 by then.
    expectVec(drv.dloc, {1, 0, 0}, "the last step in full");
    EXPECT_FLOAT_EQ(rider->mat[0].pos.x, rider->frame.mat.pos.x);  // the model follows
}

TEST_F(Drive, ANegativeTimeFollowsAtOnce) {
    xEntDriveMount(&drv, &driver->ent, -1.0f, nullptr);
    EXPECT_FLOAT_EQ(drv.s, 1.0f);
    // The rider starts at height 1, so a step of 2 at full strength ends at 3.
    frame(*driver, {0, 2, 0});
    expectVec(rider->frame.mat.pos, {0, 3, 0}, "carried up in full");
}

// Blend times of 0 (or a negative one when letting go) take effect at once,
// on a fresh mount and on a remount during a blend-out alike.
TEST_F(Drive, NoBlendTimeTakesEffectAtOnce) {
    // The last row is the only one that blends: a remount over 1 second starts from the 0.5 still
    // left by the blend-out. The other rows must be at full strength before any update has run.
    struct Case {
        bool remount;
        float mountTime;
        float wantS;
    } cases[] = {{false, 0.0f, 1.0f}, {false, -1.0f, 1.0f}, {true, 0.0f, 1.0f}, {true, 1.0f, 0.5f}};
    for (const Case& c : cases) {
        // Each round ends with the driver still mounted, and a fresh init does not take that mount
        // off the driver, so the count is set back by hand.
        xEntDriveInit(&drv, &rider->ent);
        driver->ent.drivingCount = 0;
        if (c.remount) {
            xEntDriveMount(&drv, &driver->ent, -1.0f, nullptr);
            xEntDriveDismount(&drv, 1.0f);
            // Five frames of 0.1 out of a 1 second blend-out take os from 1 to 0.5.
            for (int i = 0; i < 5; ++i) frame(*driver);
            ASSERT_NEAR(drv.os, 0.5f, 1e-5f);
        }
        xEntDriveMount(&drv, &driver->ent, c.mountTime, nullptr);
        EXPECT_NEAR(drv.s, c.wantS, 1e-5f) << c.remount << " " << c.mountTime;
        // The rider keeps its height from round to round, so the check is made against the height
        // just before the step.
        const float y = rider->frame.mat.pos.y;
        frame(*driver, {0, 1, 0});
        if (c.wantS == 1.0f) {
            EXPECT_NEAR(rider->frame.mat.pos.y, y + 1.0f, 1e-4f) << c.mountTime;
        }
        // Puts the driver back without a drive update, so the return is not carried over to the
        // rider.
        driver->frame.mat.pos.y = 0;
        driver->mat[0] = driver->frame.mat;
    }
    for (float letGo : {0.0f, -1.0f}) {
        xEntDriveInit(&drv, &rider->ent);
        driver->ent.drivingCount = 0;
        xEntDriveMount(&drv, &driver->ent, -1.0f, nullptr);
        xEntDriveDismount(&drv, letGo);
        EXPECT_FLOAT_EQ(drv.os, 0.0f) << letGo;
        EXPECT_FLOAT_EQ(drv.otmr, 0.0f) << letGo;
        // Nothing is left to blend, so the driver's next step must not reach the rider at all.
        const xVec3 at = rider->frame.mat.pos;
        frame(*driver, {0, 1, 0});
        expectVec(rider->frame.mat.pos, at, "left where it was");
    }
}

TEST_F(Drive, DismountFadesOutInProportionToTheStrengthLeft) {
    // Five frames into a 1 second mount the strength is 0.5. Letting go over 1 second then takes
    // only 0.5 * 1 = 0.5 seconds, so the strength falls at the same 0.1 a frame as a blend-out
    // from full strength would.
    xEntDriveMount(&drv, &driver->ent, 1.0f, nullptr);
    for (int i = 0; i < 5; ++i) frame(*driver);
    ASSERT_NEAR(drv.s, 0.5f, 1e-5f);
    xEntDriveDismount(&drv, 1.0f);
    EXPECT_EQ(drv.driver, nullptr);
    EXPECT_EQ(drv.odriver, &driver->ent);
    EXPECT_EQ(driver->ent.drivingCount, 0);
    EXPECT_NEAR(drv.otmr, 0.5f, 1e-6f);
    const float want[] = {0.4f, 0.3f, 0.2f, 0.1f, 0.0f};
    for (float os : want) {
        frame(*driver, {1, 0, 0});
        EXPECT_NEAR(drv.os, os, 1e-5f);
    }
    const float x = rider->frame.mat.pos.x;
    frame(*driver, {1, 0, 0});
    EXPECT_FLOAT_EQ(rider->frame.mat.pos.x, x);  // free
}

// Seven frames of blend-out leave 0.3. The remount moves that strength from os to s and has (1 -
// 0.3) * 1 = 0.7 seconds to go, so the rider feels no jump.
TEST_F(Drive, RemountingTheDriverBeingLeftCarriesOnFromTheStrengthReached) {
    xEntDriveMount(&drv, &driver->ent, -1.0f, nullptr);
    xEntDriveDismount(&drv, 1.0f);
    for (int i = 0; i < 7; ++i) frame(*driver);
    ASSERT_NEAR(drv.os, 0.3f, 1e-5f);
    xEntDriveMount(&drv, &driver->ent, 1.0f, nullptr);
    EXPECT_NEAR(drv.s, 0.3f, 1e-5f);
    EXPECT_NEAR(drv.tmr, 0.7f, 1e-5f);
    EXPECT_EQ(drv.odriver, nullptr);
    EXPECT_FLOAT_EQ(drv.os, 0.0f);
    // Six frames bring the strength to about 0.9, and the seventh completes it.
    for (int i = 0; i < 6; ++i) frame(*driver);
    EXPECT_LT(drv.s, 1.0f);
    frame(*driver);
    EXPECT_FLOAT_EQ(drv.s, 1.0f);  // after 0.7 seconds
}

TEST_F(Drive, MountingAnotherDriverKeepsTheBlendOutGoing) {
    xEntDriveMount(&drv, &driver->ent, -1.0f, nullptr);
    xEntDriveDismount(&drv, 1.0f);
    xEntDriveMount(&drv, &other->ent, 1.0f, nullptr);
    EXPECT_EQ(drv.odriver, &driver->ent);
    EXPECT_FLOAT_EQ(drv.os, 1.0f);
    EXPECT_FLOAT_EQ(drv.s, 0.0f);
    // Only the old driver moves. Its strength drops to 0.9 before the step is applied, so the
    // rider rises by 0.9 and not by 1, and the new driver, standing still, adds nothing.
    frame(*driver, {0, 1, 0});
    EXPECT_NEAR(drv.os, 0.9f, 1e-5f);
    EXPECT_NEAR(drv.s, 0.1f, 1e-5f);
    EXPECT_NEAR(rider->frame.mat.pos.y, 1.0f + 0.9f, 1e-4f);  // still partly carried by the old one
}

TEST_F(Drive, TheHeadingFlagTurnsTheRiderWithItsDriver) {
    for (bool follow : {true, false}) {
        // Both orientations are reset because the first round turns the driver and the rider.
        xMat3x3Identity(&rider->frame.mat);
        rider->frame.mat.pos = {2, 1, 0};
        xMat3x3Identity(&driver->frame.mat);
        driver->frame.mat.pos = {0, 0, 0};
        xEntDriveInit(&drv, &rider->ent);
        drv.flags = follow ? uint32_t(XENTDRIVE_FOLLOW_HEADING) : 0u;
        xEntDriveMount(&drv, &driver->ent, -1.0f, nullptr);
        // Only the frame matrices change here. A quarter turn about y takes the rider's offset
        // from (2, 1, 0) to (0, 1, -2), whether or not the heading is followed.
        driver->frame.oldmat = driver->frame.mat;
        xMat3x3RotY(&driver->frame.mat, xPi / 2);
        xEntDriveUpdate(&drv, &w.scene, kDt, nullptr);
        // Carried round the driver's centre either way.
        expectVec(rider->frame.mat.pos, {0, 1, -2}, "position");
        if (follow)
            expectVec(rider->frame.mat.at, driver->frame.mat.at, "turned with the driver");
        else
            expectVec(rider->frame.mat.at, {0, 0, 1}, "kept its facing");
        xEntDriveDismount(&drv, -1.0f);
    }
}

TEST_F(Drive, ARiderOnAnAnimatedTriangleRisesWithIt) {
    // The top of the driver's box: find a triangle facing up.
    xCollis c{};
    // The flag marks the collision record as naming a triangle, which is what makes the mount
    // follow the model's surface.
    c.flags = k_HIT_CALC_TRI;
    bool found = false;
    // The box has 12 triangles, two to a face. With all three corners weighted, a point reaches
    // the top height of 2 only if its whole triangle lies there.
    for (uint32_t i = 0; i < 12 && !found; ++i) {
        c.tri = {i, 0.25f, 0.5f};
        found = xCollisTriHit(c.tri, driver->model).y > 1.99f;
    }
    ASSERT_TRUE(found);
    xEntDriveMount(&drv, &driver->ent, -1.0f, &c);
    EXPECT_TRUE(drv.flags & XENTDRIVE_ON_TRIANGLE);
    // The model's pose lifts by 1 while the driver's frame stays.
    driver->mat[0].pos.y += 1.0f;
    // The frame matrices have not moved, so the rise from 1 to 2 can come only from the triangle's
    // place in the model.
    xEntDriveUpdate(&drv, &w.scene, kDt, nullptr);
    expectVec(rider->frame.mat.pos, {0, 2, 0}, "lifted with the triangle");
    // The triangle flag goes at the moment of dismounting, even though the blend-out still has 0.5
    // seconds to run.
    xEntDriveDismount(&drv, 0.5f);
    EXPECT_FALSE(drv.flags & XENTDRIVE_ON_TRIANGLE);
}

TEST_F(Drive, AMissingFrameLetsGo) {
    xEntDriveMount(&drv, &driver->ent, -1.0f, nullptr);
    // The frame is taken away while the rider is at full strength. The update has to drop the
    // driver at once, with no blend, as there is no motion left to read.
    driver->ent.frame = nullptr;
    xEntDriveUpdate(&drv, &w.scene, kDt, nullptr);
    EXPECT_EQ(drv.driver, nullptr);
    EXPECT_FLOAT_EQ(drv.s, 0.0f);
    xEntDriveMount(&drv, &driver->ent, 1.0f, nullptr);  // no frame: nothing to ride
    EXPECT_EQ(drv.driver, nullptr);
    xEntDriveInit(nullptr, &rider->ent);  // ignored
    xEntDriveUpdate(nullptr, &w.scene, kDt, nullptr);
}

}  // namespace
