/*
 * Checks how an entity's frame turns into its matrices: increments and rotations first, then
 * riding on a driver, repositioning, the order of the default update, and animated collision.
 * Tests fill in the frame's mode bits and increments, call one step of the update and compare the
 * frame, the model matrix and the bound. The frame matrix is where motion is worked out, and the
 * model matrix receives the result at the end of an update. Orientation rows are compared along
 * with positions, since several modes differ only in which orientation turns the increment.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/entity/xFFX.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {
constexpr float kHalfPi = 1.5707964f;

void expectVec(const xVec3& a, const xVec3& b, const char* what, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The effect pool is set up afresh for each test, because the update order test takes an effect
// from it.
class Frame : public ::testing::Test {
protected:
    void SetUp() override { xFFXPoolInit(12); }
    EntityWorld w;
};

TEST_F(Frame, LocalIncrementIsTurnedByTheFrame)
{
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {0, 0, 0}, 0.5f);
    xMat3x3RotY(&t.frame.mat, kHalfPi);
    t.frame.mode = XENT_FRAME_DPOS | XENT_FRAME_LOCAL;
    t.frame.dpos = {1, 0, 0};
    xEntMotionToMatrix(&t.ent, &t.frame);
    // The increment is one unit along local x, so after the quarter turn the position must equal
    // the frame's right row and not (1, 0, 0).
    expectVec(t.frame.mat.pos, t.frame.mat.right, "moved along the turned x axis");
    // The turned increment stays in the frame.
    expectVec(t.frame.dpos, t.frame.mat.right, "written back");
}

TEST_F(Frame, RotationFirstTurnsTheIncrementByTheNewOrientation)
{
    struct Case {
        uint32_t mode;
        bool turned;  // by the orientation after the rotation step
    };
    // Only both bits together turn the increment by the new orientation. With the local bit alone
    // it is turned by the orientation before the step, which is still the identity, and without
    // the local bit it stays in world axes whatever the order.
    const Case cases[] = {
        {XENT_FRAME_DPOS | XENT_FRAME_DROT | XENT_FRAME_LOCAL | XENT_FRAME_ROT_FIRST, true},
        {XENT_FRAME_DPOS | XENT_FRAME_DROT | XENT_FRAME_LOCAL, false},
        {XENT_FRAME_DPOS | XENT_FRAME_DROT | XENT_FRAME_ROT_FIRST, false},
        {XENT_FRAME_DPOS | XENT_FRAME_DROT, false},
    };
    for (const Case& c : cases) {
        TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {0, 0, 0}, 0.5f);
        // The rotation starts at angle 0 about y and gains a quarter turn, so the accumulated
        // angle checked below is the increment itself.
        t.frame.rot = {{0, 1, 0}, 0};
        t.frame.drot = {{0, 1, 0}, kHalfPi};
        t.frame.mode = c.mode;
        t.frame.dpos = {1, 0, 0};
        xEntMotionToMatrix(&t.ent, &t.frame);
        xMat3x3 turned;
        xMat3x3RotC(&turned, 0, 1, 0, kHalfPi);
        expectVec(t.frame.mat.pos, c.turned ? turned.right : xVec3{1, 0, 0}, "position");
        expectVec(t.frame.mat.at, turned.at, "the rotation happened");
        EXPECT_NEAR(t.frame.rot.angle, kHalfPi, 1e-6f);
    }
}

TEST_F(Frame, EulerModeAddsToTheAngles)
{
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {0, 0, 0}, 0.5f);
    // In this mode the axis fields hold three angles and not a direction. They add up one by one:
    // 0.5 + 0.25, 0.25 + 0 and 0 + 0.125.
    t.frame.rot.axis = {0.5f, 0.25f, 0};
    t.frame.drot.axis = {0.25f, 0, 0.125f};
    t.frame.mode = XENT_FRAME_DROT | XENT_FRAME_EULER | XENT_FRAME_DVEL;
    t.frame.dvel = {0, 3, 0};
    t.frame.vel = {1, 0, 0};
    xEntMotionToMatrix(&t.ent, &t.frame);
    xMat3x3 want;
    xMat3x3Euler(&want, 0.75f, 0.25f, 0.125f);
    expectVec(t.frame.mat.right, want.right, "right");
    expectVec(t.frame.mat.at, want.at, "at");
    expectVec(t.frame.vel, {1, 3, 0}, "velocity increment");
}

TEST_F(Frame, KeepModelPositionStillUpdatesTheBoundFromTheModel)
{
    // A lambda used as a plain function pointer cannot capture, so the position it is given has to
    // be kept in a static.
    static xVec3 seen;
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {1, 2, 3}, 0.5f);
    t.ent.bupdate = [](xEnt*, xVec3* pos) { seen = *pos; };
    // The frame is put away from the model, so the result shows which of the two positions was
    // used.
    t.frame.mat.pos = {5, 5, 5};
    t.frame.mode = XENT_FRAME_KEEP_MODEL_POS;
    xEntEndUpdate(&t.ent, &w.scene, 0.1f);
    expectVec(t.mat[0].pos, {1, 2, 3}, "model kept");
    expectVec(seen, {1, 2, 3}, "bound from the model");

    // The same frame without the bit: now the model is moved to it.
    t.frame.mode = 0;
    xEntEndUpdate(&t.ent, &w.scene, 0.1f);
    expectVec(t.mat[0].pos, {5, 5, 5}, "model follows the frame");
}

TEST_F(Frame, DefaultBoundUpdatePutsTheSphereAboveThePosition)
{
    // The radius of 3 given here is there to be overwritten: the default update sets both the
    // radius and the centre, which lands at 2 + 0.7.
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {0, 0, 0}, 3.0f);
    xVec3 pos = {1, 2, 3};
    xEntDefaultBoundUpdate(&t.ent, &pos);
    expectVec(t.ent.bound.sph.center, {1, 2.7f, 3}, "centre 0.7 up");
    EXPECT_FLOAT_EQ(t.ent.bound.sph.r, 0.7f);
}

// A driver that moved this frame carries its rider: by the move in mode 0,
// by the whole motion in mode 1.
TEST_F(Frame, DriversMoveRiders)
{
    struct Case {
        int32_t mode;
        xMat4x3 driverOld, driverNow;
        xVec3 riderStart, riderEnd;
    };
    xMat4x3 at5;
    xMat4x3Identity(&at5);
    at5.pos = {5, 0, 0};
    xMat4x3 up2 = at5;
    up2.pos.y = 2;
    xMat4x3 turned = at5;
    xMat3x3RotY(&turned, kHalfPi);
    xVec3 around;  // (2, 0, 0) from the driver's centre, turned with it
    // The rider at x = 7 is 2 units from the driver's centre at x = 5. Its end point in mode 1 is
    // therefore the centre plus twice the turned unit x axis.
    xMat3x3RMulVec(&around, &turned, &xVec3::m_UnitAxisX);
    const Case cases[] = {
        {0, at5, up2, {7, 0, 0}, {7, 2, 0}},
        {0, at5, turned, {7, 0, 0}, {7, 0, 0}},  // mode 0 follows the translation only
        {1, at5, turned, {7, 0, 0}, xVec3{5, 0, 0} + around * 2},
        {2, at5, up2, {7, 0, 0}, {7, 0, 0}},  // other modes do nothing
    };
    for (const Case& c : cases) {
        TestEnt& d = w.make(100, 6, XENT_COLLTYPE_DYN, c.driverNow.pos, 0.5f);
        d.frame.oldmat = c.driverOld;
        d.frame.mat = c.driverNow;
        TestEnt& r = w.make(101, 4, XENT_COLLTYPE_NONE, c.riderStart, 0.5f);
        // The driver is set directly, without a mount, so xEntMove alone is responsible for
        // carrying the rider.
        r.ent.driver = &d.ent;
        r.ent.driveMode = c.mode;
        // The fixture leaves sphere bounds without an update callback, so the centre can follow
        // only if the move shifts it. It has to go by the same amount as the rider, which needs
        // its place from before the move.
        xVec3 centre = r.ent.bound.sph.center;
        xEntMove(&r.ent, &w.scene, 1.0f / 60);
        expectVec(r.frame.mat.pos, c.riderEnd, "frame");
        expectVec(r.mat[0].pos, c.riderEnd, "model");
        expectVec(r.ent.bound.sph.center, centre + (c.riderEnd - c.riderStart), "bound centre");
    }
}

TEST_F(Frame, RepositionPlacesEverything)
{
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {0, 0, 0}, 0.5f);
    xMat4x3 m;
    xMat4x3Identity(&m);
    xMat3x3RotY(&m, 1.0f);
    m.pos = {3, 4, 5};
    // One call has to bring the model, the frame and the bound into line; no update runs
    // afterwards to do it.
    xEntReposition(t.ent, m);
    expectVec(t.mat[0].pos, m.pos, "model");
    expectVec(t.mat[0].at, m.at, "model rotation");
    expectVec(t.frame.mat.pos, m.pos, "frame");
    expectVec(t.ent.bound.sph.center, m.pos, "bound centre");
}

// The default update runs physics, the move, the frame effects, the
// collision and the end of update, in that order.
TEST_F(Frame, DefaultUpdateOrder)
{
    // The hooks below are plain function pointers, so the log they share is static and has to be
    // emptied first.
    static std::vector<std::string> order;
    order.clear();
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {0, 0, 0}, 0.5f);
    t.ent.pflags = XENT_PHYS_MOVE | XENT_PHYS_PHYSICS;
    t.frame.vel = t.frame.oldvel = {0, 6, 0};  // 0.1 up in one frame
    // Physics has already raised the frame by 6 / 60 = 0.1, which the log shows as 1 after the
    // multiplication by ten. The hook asks for a step of 1 in x, which is applied after it
    // returns.
    t.ent.move = [](xEnt* e, xScene*, float, xEntFrame* f) {
        order.push_back("move at " + std::to_string(int(std::lround(e->frame->mat.pos.y * 10))));
        f->mode = XENT_FRAME_DPOS;
        f->dpos = {1, 0, 0};
    };
    // Finding x at 1 proves that the step asked for by the move is already in the frame. The
    // effect then adds 2 in z for the last hook to find.
    xFFXAddEffect(&t.ent, [](xEnt* e, xScene*, float, void*) {
        order.push_back("effect at " + std::to_string(int(std::lround(e->frame->mat.pos.x))));
        xVec3 d = {0, 0, 2};
        xEntAddToPos(e, &d);
    }, nullptr);
    // This hook reads the model's matrix and not the frame's, so a 2 here means the effect's shift
    // has already reached the model.
    t.ent.endUpdate = [](xEnt* e, xScene*, float) {
        order.push_back("end at " + std::to_string(int(std::lround(e->model->mat[0].pos.z))));
    };
    // The counter is 16 bits wide, and the cast in the check lets it wrap as the counter itself
    // does.
    uint16_t counter = t.ent.updateCounter;
    xEntUpdate(&t.ent, &w.scene, 1.0f / 60);
    EXPECT_EQ(order, (std::vector<std::string>{"move at 1", "effect at 1", "end at 2"}));
    expectVec(t.mat[0].pos, {1, 0.1f, 2}, "model");
    EXPECT_EQ(t.ent.updateCounter, uint16_t(counter + 1));
    // The next frame starts from the model's matrix and keeps the old one.
    xEntBeginUpdate(&t.ent, &w.scene, 1.0f / 60);
    expectVec(t.frame.oldmat.pos, {1, 0.1f, 2}, "old");
    EXPECT_EQ(t.frame.mode, 0u);
}

}  // namespace

namespace {

// Animated collision moves the root bone's motion into the model's frame:
// the move works on the matrix without it, and the end of update puts it
// back on.
TEST(AnimatedCollision, RootMotionMovesTheFrame)
{
    EntityWorld w;
    // A box of size 2 centred on x = 1 has its upper side at x = 2. Growing it by its extent of 2
    // plus 1 puts that side at 5.
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {1, 0, 0}, 0.0f, 2.0f);
    // The matrix array holds the model's frame first and then one entry for each bone, so two
    // bones need three entries and mats[1] is the root. The fixture's own array has room for only
    // one bone.
    xMat4x3 mats[3];
    for (xMat4x3& m : mats) xMat4x3Identity(&m);
    mats[0].pos = {1, 0, 0};
    t.model.mat = mats;
    t.model.boneCount = 2;
    t.ent.model = &t.model;
    float radius = t.model.data->boundingSphere.radius;
    xEntAnimateCollision(t.ent, true);
    ASSERT_NE(t.ent.animColl, nullptr);
    EXPECT_EQ(t.ent.animColl->flags, uint32_t(anim_coll::MULTI_BONE));
    EXPECT_TRUE(t.model.flags & 0x800);
    // The box grows by its largest extent plus 1 on every side, once.
    EXPECT_FLOAT_EQ(t.ent.bound.box.box.upper.x, 2 + 3.0f);
    EXPECT_FLOAT_EQ(t.model.data->boundingSphere.radius, radius * 3);
    // A reset must not enlarge the box and the sphere a second time.
    anim_coll::reset(t.ent);
    EXPECT_FLOAT_EQ(t.ent.bound.box.box.upper.x, 2 + 3.0f);
    EXPECT_FLOAT_EQ(t.model.data->boundingSphere.radius, radius * 3);

    // The animation lifts the root by 1: the frame follows, the bone does not.
    mats[1].pos = {0, 1, 0};
    // The refresh takes the root's motion off the bone and puts it on the model's frame. The pose
    // on screen is unchanged, as 0 + 1 equals 1 + 0.
    anim_coll::refresh(t.ent);
    EXPECT_FLOAT_EQ(mats[0].pos.y, 1.0f);
    EXPECT_FLOAT_EQ(mats[1].pos.y, 0.0f);
    EXPECT_FLOAT_EQ(t.ent.animColl->rootMat.pos.y, 1.0f);
    // The frame starts from the model's matrix with the root motion in it, and pre_move has to
    // take that off again so that the move works on the plain position.
    t.frame.mat = mats[0];
    anim_coll::pre_move(t.ent);
    EXPECT_FLOAT_EQ(t.frame.mat.pos.y, 0.0f);  // without the root motion
    t.frame.mat.pos.x += 2;                     // what the move does
    anim_coll::post_move(t.ent);
    // origMat keeps the moved frame without the root motion, at 1 + 2 = 3. The frame and the model
    // get the lift of 1 back on top of it.
    EXPECT_FLOAT_EQ(t.ent.animColl->origMat.pos.x, 3.0f);
    EXPECT_FLOAT_EQ(t.frame.mat.pos.y, 1.0f);
    EXPECT_FLOAT_EQ(mats[0].pos.x, 3.0f);

    xEntAnimateCollision(t.ent, false);
    EXPECT_FALSE(t.ent.moreFlags & XENT_MORE_ANIM_COLL);
    t.model.data->boundingSphere.radius = radius;
}

// Without bones the root-bone steps leave the model alone.
TEST(AnimatedCollision, ModelWithoutBones)
{
    EntityWorld w;
    TestEnt& t = w.make(1, 6, XENT_COLLTYPE_NONE, {1, 0, 0}, 0.5f);
    // The bone count is 0 here, so the animation record is made but its multi-bone flag stays
    // clear, and the three steps below have nothing to move.
    xEntAnimateCollision(t.ent, true);
    ASSERT_NE(t.ent.animColl, nullptr);
    EXPECT_EQ(t.ent.animColl->flags, 0u);
    xMat4x3 before = t.mat[0];
    anim_coll::refresh(t.ent);
    anim_coll::pre_move(t.ent);
    anim_coll::post_move(t.ent);
    EXPECT_EQ(t.mat[0].pos.x, before.pos.x);
}

}  // namespace
