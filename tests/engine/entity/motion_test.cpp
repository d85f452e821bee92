/*
 * Drives entity motions frame by frame and checks where the model ends up, which state the motion
 * is in and what initialisation changes in the asset. Most tests fill an asset, call
 * xEntMotionInit and then xEntMotionReset, and advance with the fixture's step, which carries the
 * model matrix through the frame and back. Positions are therefore read from the model matrix,
 * while timers and states are read from the motion. The move point tests add a small linked path
 * that the scene finds by id. The last two tests need no world: they check byte swapping of raw
 * assets and the debug text.
 */
#include "engine/entity/xEntMotion.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "engine/objects/xMovePoint.h"
#include "engine/spline/xSpline.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

constexpr float kDt = 0.1f;

// Compares each component on its own with an absolute tolerance, so a failure names the axis line
// as well as the text. A failure doesn't stop the test, and later checks still run.
void expectVec(const xVec3& a, const xVec3& b, const char* what, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

class Motion : public ::testing::Test {
protected:
    // A dynamic entity whose model frame the motion moves.
    TestEnt& owner(xVec3 pos = {0, 0, 0}) { return w.make(1, 6, XENT_COLLTYPE_DYN, pos, 0.0f); }

    // One frame as the entity update runs it: the frame from the model, the
    // move, the increments into the matrix, the matrix back to the model.
    void step(TestEnt& t, xEntMotion& m, float dt = kDt) {
        // The old matrix must be saved before the model matrix overwrites the current one;
        // swapped, both would hold this frame's start and the previous frame would be lost.
        t.frame.oldmat = t.frame.mat;
        t.frame.mat = t.mat[0];
        // Cleared before each move, so a mode read after step holds nothing left over from an
        // earlier frame.
        t.frame.mode = 0;
        xEntMotionMove(&m, &w.scene, dt, &t.frame);
        // The move leaves its result in the frame as increments, so the model would stand still if
        // this call or the copy below were left out.
        xEntMotionToMatrix(&t.ent, &t.frame);
        t.mat[0] = t.frame.mat;
    }

    EntityWorld w;
};

// The arguments follow the order of the cycle: extend, wait extended, retract, wait retracted. The
// retracted end is the origin and the extended end lies 4 above it, so y alone tells how far the
// motion has come. Flags stay zero, which leaves the motion running.
xEntMotionAsset erAsset(float et, float wet, float rt, float wrt) {
    xEntMotionAsset a{};
    a.type = k_XENTMOTIONTYPE_ER;
    a.er.ret_pos = {0, 0, 0};
    a.er.ext_dpos = {0, 4, 0};
    a.er.ext_tm = et;
    a.er.ext_wait_tm = wet;
    a.er.ret_tm = rt;
    a.er.ret_wait_tm = wrt;
    return a;
}

TEST_F(Motion, ExtendAndRetractStatesAtGivenTimes) {
    TestEnt& t = owner();
    xEntMotionAsset a = erAsset(1, 2, 1, 2);
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xEntMotionReset(&m, &w.scene);
    // With times 1, 2, 1, 2 the period is their sum, 6. Retraction begins at 1 + 2 = 3 and ends at
    // 3 + 1 = 4, and these sums are the borders between the states tested below.
    EXPECT_FLOAT_EQ(m.er.p, 6.0f);
    EXPECT_FLOAT_EQ(m.er.brt, 3.0f);
    EXPECT_FLOAT_EQ(m.er.ert, 4.0f);

    struct Case {
        float t;
        int32_t state;
        bool extending, extended, retracting, retracted;
        float tAfterWrap;
    } cases[] = {
        {0.5f, 0, true, false, false, false, 0.5f},
        {2.5f, 1, false, true, false, false, 2.5f},
        {3.5f, 2, false, false, true, false, 3.5f},
        {5.0f, 3, false, false, false, true, 5.0f},
        {6.2f, 0, true, false, false, false, 0.2f},
    };
    for (const Case& c : cases) {
        // The time is set by hand and xEntERMove is called directly, so each row stands alone. The
        // move wraps the time but doesn't advance it: 2.5 stays 2.5, while 6.2 lies past the
        // period of 6 and becomes 0.2, back in state 0.
        m.t = c.t;
        xEntERMove(&m, &w.scene, 0.01f, &t.frame);
        EXPECT_EQ(m.er.state, c.state) << c.t;
        EXPECT_NEAR(m.t, c.tAfterWrap, 1e-5f) << c.t;
        EXPECT_EQ(xEntERIsExtending(&m), c.extending) << c.t;
        EXPECT_EQ(xEntERIsExtended(&m), c.extended) << c.t;
        EXPECT_EQ(xEntERIsRetracting(&m), c.retracting) << c.t;
        EXPECT_EQ(xEntERIsRetracted(&m), c.retracted) << c.t;
    }
}

TEST_F(Motion, ExtendAndRetractArriveExactlyAndRepeat) {
    TestEnt& t = owner();
    xEntMotionAsset a = erAsset(1, 2, 1, 2);
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xEntMotionReset(&m, &w.scene);
    // Steps that do not divide the phases still end exactly at the ends.
    const float dt = 0.3f;
    // Entry i is the height after i + 1 steps, at time 0.3 * (i + 1): y[3] belongs to 1.2 s and
    // y[8] to 2.7 s, still inside the wait that ends at 3 s.
    float y[40];
    for (int i = 0; i < 40; ++i) {
        step(t, m, dt);
        y[i] = t.mat[0].pos.y;
    }
    // The step crosses the end of the extension at 1.0, so only a third of it may count as
    // movement. Using the whole 0.3 s would overshoot 4.
    EXPECT_FLOAT_EQ(y[3], 4.0f);   // t 0.9 to 1.2: the last step of the extension
    EXPECT_FLOAT_EQ(y[8], 4.0f);   // waiting extended
    EXPECT_FLOAT_EQ(y[13], 0.0f);  // t 3.9 to 4.2: the last step of the retraction
    EXPECT_FLOAT_EQ(y[19], 0.0f);
    EXPECT_GT(y[20], 0.0f);  // extending again in the second period
}

TEST_F(Motion, AStoppedMotionKeepsItsTime) {
    TestEnt& t = owner();
    xEntMotionAsset a = erAsset(1, 1, 1, 1);
    // The flag has to be in the asset before initialisation, since the motion takes its stopped
    // state from there. The first step must leave both time and height at 0; after xEntMotionRun
    // the next one starts from 0 and not from 0.1, so stopped frames aren't made up later.
    a.flags = k_XENTMOTION_STOPPED;
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xEntMotionReset(&m, &w.scene);
    EXPECT_TRUE(xEntMotionIsStopped(&m));
    step(t, m);
    EXPECT_FLOAT_EQ(m.t, 0.0f);
    EXPECT_FLOAT_EQ(t.mat[0].pos.y, 0.0f);
    xEntMotionRun(&m);
    step(t, m);
    EXPECT_FLOAT_EQ(m.t, kDt);
    EXPECT_GT(t.mat[0].pos.y, 0.0f);
}

TEST_F(Motion, AnOrbitReturnsToItsStartAfterAPeriod) {
    TestEnt& t = owner({3, 1, 2});
    xEntMotionAsset a{};
    a.type = k_XENTMOTIONTYPE_ORBIT;
    a.orb.center = {100, 100, 100};  // not used for the path
    a.orb.w = 2;
    a.orb.h = 1;
    a.orb.period = 0;  // mended to 1 second
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    // Initialisation writes the mended period back into the caller's asset, so the asset can't be
    // const. A period of 1 makes ten steps of 0.1 one whole turn.
    EXPECT_FLOAT_EQ(a.orb.period, 1.0f);
    xEntMotionReset(&m, &w.scene);
    for (int i = 0; i < 5; ++i) step(t, m, kDt);
    // Half a turn: the far side of the ellipse, 2a along x.
    expectVec(t.mat[0].pos, {7, 1, 2}, "half a period");
    for (int i = 0; i < 5; ++i) step(t, m, 0.1f);
    expectVec(t.mat[0].pos, {3, 1, 2}, "a whole period");
}

TEST_F(Motion, APendulumSwingsAboutItsPivotAndComesBackToItsBase) {
    TestEnt& t = owner({0, 0, 0});
    xEntMotionAsset a{};
    a.type = k_XENTMOTIONTYPE_PEN;
    a.pen.len = 2;
    a.pen.range = 0.5f;
    a.pen.period = 2;
    a.pen.phase = 0;
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xEntMotionReset(&m, &w.scene);
    // The entity's starting place is the lowest point of the swing, so the pivot lies `len` = 2
    // straight above it.
    expectVec(m.pen.top, {0, 2, 0}, "pivot above the rest position");
    // A quarter period: the full swing, the bob still `len` from the pivot.
    for (int i = 0; i < 5; ++i) step(t, m, kDt);
    EXPECT_EQ(t.frame.mode, 0x41u);
    // The arm points from the pivot to the bob. Negating y measures the angle from straight down,
    // so at rest it is 0 and at full swing it equals the range, 0.5 radians.
    const xVec3 arm = t.mat[0].pos - m.pen.top;
    EXPECT_NEAR(arm.length(), 2.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(arm.x, -arm.y), 0.5f, 1e-3f);
    // Five steps plus these fifteen make 2.0 s, one whole period.
    for (int i = 0; i < 15; ++i) step(t, m, kDt);
    EXPECT_EQ(t.frame.mode, 0x11u);  // the last step lands on the base
    expectVec(t.mat[0].pos, m.pen.base.pos, "back at the base");
}

// Slides 4 units along axis 0 and turns 90 degrees about axis 1 in 1 s. Easing defaults to none,
// so a slide runs at constant speed unless a test asks otherwise.
xEntMotionAsset mechAsset(uint8_t kind, uint8_t flags, float sldTm = 2, float acc = 0, float dec = 0) {
    xEntMotionAsset a{};
    a.type = k_XENTMOTIONTYPE_MECH;
    a.mech.type = kind;
    a.mech.flags = flags;
    a.mech.sld_axis = 0;
    a.mech.rot_axis = 1;
    a.mech.sld_dist = 4;
    a.mech.sld_tm = sldTm;
    a.mech.sld_acc_tm = acc;
    a.mech.sld_dec_tm = dec;
    a.mech.rot_dist = 90;
    a.mech.rot_tm = 1;
    return a;
}

TEST_F(Motion, MechanismTimesAreMendedInTheAsset) {
    // A time of 0 becomes 1. Easing times that together exceed the whole time are each replaced by
    // half of it: 1.5 + 0.6 is over 2 and gives 1 and 1, while 1.5 + 0.5 just fits and stays. In
    // the last row the turn first takes the slide's 0.5 s and only then is its easing judged, so 1
    // + 1, which would fit the original 3 s, becomes 0.25 each.
    struct Case {
        uint8_t kind;
        float sldTm, sldAcc, sldDec, rotTm, rotAcc, rotDec;
        float wantSldTm, wantSldAcc, wantSldDec, wantRotTm, wantRotAcc, wantRotDec;
    } cases[] = {
        {k_XENTMOTIONMECH_SLIDE, 1.0f, 0.6f, 0.6f, 1.0f, 0.2f, 0.2f, 1.0f, 0.5f, 0.5f, 1.0f, 0.2f, 0.2f},
        {k_XENTMOTIONMECH_SLIDE, 0.0f, 0.2f, 0.3f, 0.0f, 0.4f, 0.7f, 1.0f, 0.2f, 0.3f, 1.0f, 0.5f, 0.5f},
        {k_XENTMOTIONMECH_SLIDE, 2.0f, 1.5f, 0.6f, 3.0f, 0.0f, 3.0f, 2.0f, 1.0f, 1.0f, 3.0f, 0.0f, 3.0f},
        {k_XENTMOTIONMECH_SLIDE, 2.0f, 1.5f, 0.5f, 3.0f, 0.0f, 3.0f, 2.0f, 1.5f, 0.5f, 3.0f, 0.0f, 3.0f},
        // Sliding and turning at once take the slide's time for both.
        {k_XENTMOTIONMECH_SLIDE_ROT, 2.0f, 0.5f, 0.5f, 0.5f, 0.2f, 0.2f, 2.0f, 0.5f, 0.5f, 2.0f, 0.2f, 0.2f},
        {k_XENTMOTIONMECH_SLIDE_ROT, 0.5f, 0.0f, 0.0f, 3.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        TestEnt& t = owner();
        xEntMotionAsset a = mechAsset(c.kind, 0, c.sldTm, c.sldAcc, c.sldDec);
        a.mech.rot_tm = c.rotTm;
        a.mech.rot_acc_tm = c.rotAcc;
        a.mech.rot_dec_tm = c.rotDec;
        xEntMotion m{};
        xEntMotionInit(&m, &t.ent, &a);
        EXPECT_FLOAT_EQ(a.mech.sld_tm, c.wantSldTm);
        EXPECT_FLOAT_EQ(a.mech.sld_acc_tm, c.wantSldAcc);
        EXPECT_FLOAT_EQ(a.mech.sld_dec_tm, c.wantSldDec);
        EXPECT_FLOAT_EQ(a.mech.rot_tm, c.wantRotTm);
        EXPECT_FLOAT_EQ(a.mech.rot_acc_tm, c.wantRotAcc);
        EXPECT_FLOAT_EQ(a.mech.rot_dec_tm, c.wantRotDec);
    }
}

TEST_F(Motion, AnEasedSlideCoversItsDistanceExactly) {
    TestEnt& t = owner({1, 0, 0});
    xEntMotionAsset a = mechAsset(k_XENTMOTIONMECH_SLIDE, k_XENTMOTIONMECH_ONCE, 2.0f, 0.5f, 0.5f);
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xEntMotionReset(&m, &w.scene);
    // Top speed 4 / (2 - 0.5) with linear easing over 0.5 s at either end.
    EXPECT_FLOAT_EQ(m.mech.ss, 4.0f / 1.5f);
    step(t, m);
    // Speed grows linearly, so the first step covers its mid-step speed times 0.1 s: at 0.05 s of
    // the 0.5 s easing that is a tenth of the top speed, or about 0.0267 units.
    EXPECT_NEAR(t.mat[0].pos.x - 1.0f, m.mech.ss * 0.05f / 0.5f * kDt, 1e-5f);
    for (int i = 0; i < 9; ++i) step(t, m);
    EXPECT_NEAR(t.mat[0].pos.x, 3.0f, 1e-4f);  // half way at half time
    for (int i = 0; i < 10; ++i) step(t, m);
    EXPECT_EQ(m.mech.state, k_XENTMECH_DONE);
    EXPECT_FLOAT_EQ(t.mat[0].pos.x, 5.0f);
    step(t, m);
    EXPECT_FLOAT_EQ(t.mat[0].pos.x, 5.0f);  // done stays
}

TEST_F(Motion, ReversingHalfwayThroughASlideTakesHalfTheTimeBack) {
    TestEnt& t = owner();
    xEntMotionAsset a = mechAsset(k_XENTMOTIONMECH_SLIDE, k_XENTMOTIONMECH_ONCE, 2.0f);
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xEntMotionReset(&m, &w.scene);
    for (int i = 0; i < 10; ++i) step(t, m);
    EXPECT_NEAR(t.mat[0].pos.x, 2.0f, 1e-4f);
    xEntMechReverse(&m);
    EXPECT_EQ(m.mech.state, k_XENTMECH_SLIDE_BACK);
    // Ten of the twenty steps are done, so the timer is set to the 1 s needed to return, not to
    // the full 2 s of the slide. The speed keeps its size and changes sign.
    EXPECT_NEAR(m.tmr, 1.0f, 1e-5f);
    EXPECT_LT(m.mech.ss, 0.0f);
    int steps = 0;
    // The limit of 100 keeps a motion that never leaves this state from hanging the test; the step
    // count below would then fail.
    while (m.mech.state == k_XENTMECH_SLIDE_BACK && steps < 100) {
        step(t, m);
        ++steps;
    }
    EXPECT_EQ(steps, 10);  // one second at 0.1
    EXPECT_EQ(m.mech.state, k_XENTMECH_UNDONE);
    EXPECT_FLOAT_EQ(t.mat[0].pos.x, 0.0f);
    // Forward from the rest at the start slides forth again.
    xEntMechForward(&m);
    EXPECT_EQ(m.mech.state, k_XENTMECH_SLIDE_FORTH);
    EXPECT_GT(m.mech.ss, 0.0f);
    step(t, m);
    EXPECT_GT(t.mat[0].pos.x, 0.0f);
}

TEST_F(Motion, ForwardFromUndoneSlidesFirstThenRotates) {
    TestEnt& t = owner();
    xEntMotionAsset a = mechAsset(k_XENTMOTIONMECH_SLIDE_THEN_ROT, k_XENTMOTIONMECH_RETURNS | k_XENTMOTIONMECH_ONCE,
                                  1.0f);
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xEntMotionReset(&m, &w.scene);
    // Forth (slide 1 s, turn 1 s), wait, back (turn, slide): undone.
    int32_t seen[8] = {};
    for (int i = 0; i < 80 && m.mech.state != k_XENTMECH_UNDONE; ++i) {
        // Counted before the step, so each entry is the number of steps that began in that state.
        // A phase of 1 s must give exactly 10. The array holds 8 entries, so every state reached
        // here must be below 8.
        ++seen[m.mech.state];
        step(t, m);
    }
    ASSERT_EQ(m.mech.state, k_XENTMECH_UNDONE);
    EXPECT_EQ(seen[k_XENTMECH_SLIDE_FORTH], 10);
    EXPECT_EQ(seen[k_XENTMECH_ROT_FORTH], 10);
    EXPECT_EQ(seen[k_XENTMECH_ROT_BACK], 10);
    EXPECT_EQ(seen[k_XENTMECH_SLIDE_BACK], 10);
    EXPECT_NEAR(t.mat[0].pos.x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.frame.rot.axis.x, 0.0f, 1e-5f);

    // A second run from the undone state must start with the slide again, and not with the turn,
    // which was the first part of the way back.
    xEntMechForward(&m);
    EXPECT_EQ(m.mech.state, k_XENTMECH_SLIDE_FORTH);
    for (int i = 0; i < 10; ++i) step(t, m);
    EXPECT_NEAR(t.mat[0].pos.x, 4.0f, 1e-4f);
    EXPECT_NEAR(t.frame.rot.axis.x, 0.0f, 1e-5f);  // not turned yet
    for (int i = 0; i < 10; ++i) step(t, m);
    // The 90 degrees of the asset arrive as radians, pi / 2, in this component of the frame's
    // rotation.
    EXPECT_NEAR(t.frame.rot.axis.x, xPi / 2, 1e-4f);
}

TEST_F(Motion, AFullTurnSpinsOnWithoutAPause) {
    TestEnt& t = owner();
    xEntMotionAsset a = mechAsset(k_XENTMOTIONMECH_ROT, 0);
    a.mech.rot_dist = 360;
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xEntMotionReset(&m, &w.scene);
    float last = t.frame.rot.axis.x;
    for (int i = 0; i < 35; ++i) {
        step(t, m);
        EXPECT_EQ(m.mech.state, k_XENTMECH_ROT_FORTH) << i;
        // The angle may wrap when a turn completes, so the raw difference can jump by a full
        // circle; clamping removes that jump. At 360 degrees per second each step should turn
        // about 0.628 radians, and a paused frame would give 0. The 35 steps cross three completed
        // turns.
        const float turned = xAngleClamp(t.frame.rot.axis.x - last);
        EXPECT_GT(turned, 0.1f) << i;  // a full turn per second, every frame
        last = t.frame.rot.axis.x;
    }
}

TEST_F(Motion, ASlideThatStartsAgainRestsOneFrameAndGoesOn) {
    TestEnt& t = owner();
    xEntMotionAsset a = mechAsset(k_XENTMOTIONMECH_SLIDE, 0, 1.0f);
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xEntMotionReset(&m, &w.scene);
    for (int i = 0; i < 10; ++i) step(t, m);
    EXPECT_EQ(m.mech.state, k_XENTMECH_WAIT_AGAIN);
    EXPECT_FLOAT_EQ(t.mat[0].pos.x, 4.0f);
    step(t, m);  // the rest frame: reset from where it stands
    EXPECT_EQ(m.mech.state, k_XENTMECH_SLIDE_FORTH);
    EXPECT_FLOAT_EQ(t.mat[0].pos.x, 4.0f);
    // The start point moves along with each repeat, which is why the next ten steps end at 4 + 4 =
    // 8 and not back at 4.
    expectVec(m.mech.apos, {4, 0, 0}, "starts where it stands");
    for (int i = 0; i < 10; ++i) step(t, m);
    EXPECT_NEAR(t.mat[0].pos.x, 8.0f, 1e-4f);
}

TEST_F(Motion, TranslateMovesTheReferencePoints) {
    TestEnt& t = owner();
    xEntMotionAsset a = erAsset(1, 1, 1, 1);
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    const xVec3 d{1, 2, 3};
    // The shift comes either as a vector or as a matrix, with null for the other. Both ends must
    // move together, or the extension would change its length: b stays 4 above a.
    xEntMotionTranslate(&m, &d, nullptr);
    expectVec(m.er.a, {1, 2, 3}, "retracted");
    expectVec(m.er.b, {1, 6, 3}, "extended");

    xEntMotionAsset ma = mechAsset(k_XENTMOTIONMECH_SLIDE, 0);
    xEntMotion mech{};
    xEntMotionInit(&mech, &t.ent, &ma);
    xEntMotionReset(&mech, &w.scene);
    xMat4x3 turn;
    xMat4x3Identity(&turn);
    xMat3x3RotY(&turn, xPi / 2);
    turn.pos = {0, 5, 0};
    xEntMotionTranslate(&mech, nullptr, &turn);
    // A direction takes only the rotation, while a point also takes the matrix's position. The end
    // point starts at (4, 0, 0), so it becomes four times the turned x axis, raised by 5.
    expectVec(mech.mech.dir, turn.right, "direction turned");
    expectVec(mech.mech.bpos, turn.right * 4 + xVec3{0, 5, 0}, "end point carried");
}

// Move points for a motion: a square path of straight legs.
class MovePointMotion : public Motion {
protected:
    // Static because the scene calls it as a plain function without a fixture object; it therefore
    // searches the static list. An unknown id gives null.
    static xBase* find(uint32_t id) {
        for (xMovePoint* p : sPoints)
            if (p->base.id == id) return &p->base;
        return nullptr;
    }
    void SetUp() override {
        // The list is static and outlives each fixture, while the points it refers to die with it.
        // Without clearing, a later test would search through dangling pointers.
        sPoints.clear();
        w.scene.resolveId = find;
    }
    xMovePoint* point(uint32_t id, xVec3 pos, std::vector<uint32_t> next, uint8_t curve = 0) {
        // The asset is a header of 10 words with the successor ids directly behind it. Word
        // storage gives the alignment the cast needs, and the deques keep earlier elements in
        // place as they grow, so pointers to assets and points stay valid.
        std::vector<uint32_t>& words = assets_.emplace_back(10 + next.size(), 0);
        auto* a = reinterpret_cast<xMovePointAsset*>(words.data());
        a->base = {id, kMovePointBaseType, 0, XBASE_ENABLED};
        a->pos = pos;
        a->wt = 1;
        a->on = 1;
        a->bezIndex = curve;
        a->numPoints = uint16_t(next.size());
        // Skipped for an empty list, whose data pointer may be null.
        if (!next.empty()) std::memcpy(words.data() + 10, next.data(), next.size() * 4);
        xMovePoint& m = points_.emplace_back();
        xMovePointInit(&m, a);
        sPoints.push_back(&m);
        return &m;
    }
    void setupAll() {
        // Call this after the last point is made, because points name successors that don't exist
        // yet when they are created. Every point is set up before the first spline is built, as a
        // curve reaches over several points.
        for (xMovePoint* p : sPoints) xMovePointSetup(p, &w.scene);
        for (xMovePoint* p : sPoints) xMovePointSplineSetup(p);
    }
    static xEntMotionAsset mpAsset(uint32_t start, float speed, uint16_t flags) {
        xEntMotionAsset a{};
        a.type = k_XENTMOTIONTYPE_MP;
        a.flags = flags;
        a.mp.mp_id = start;
        a.mp.speed = speed;
        return a;
    }
    static inline std::vector<xMovePoint*> sPoints;
    std::deque<std::vector<uint32_t>> assets_;
    std::deque<xMovePoint> points_;
};

TEST_F(MovePointMotion, AStraightLegFacesItsPathByTheMiddle) {
    TestEnt& t = owner();
    point(1, {0, 0, 0}, {2});
    point(2, {0, 0, 10}, {3});
    point(3, {10, 0, 10}, {});
    setupAll();
    xEntMotionAsset a = mpAsset(1, 5, k_XENTMOTION_ORIENT);
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xMat3x3RotY(&t.mat[0], xPi / 2);  // facing +x at the start
    xEntMotionReset(&m, &w.scene);
    ASSERT_NE(m.mp.dest, nullptr);
    EXPECT_EQ(m.mp.dest->base.id, 2u);
    EXPECT_FLOAT_EQ(m.mp.dist, 10.0f);
    // At speed 5 each step covers 0.5, so five steps give 2.5 and ten reach the middle at 5, where
    // the turn from +x to +z must be complete.
    for (int i = 0; i < 5; ++i) step(t, m);
    expectVec(t.mat[0].pos, {0, 0, 2.5f}, "a quarter of the leg");
    EXPECT_LT(t.mat[0].at.z, 0.99f);  // still turning
    for (int i = 0; i < 5; ++i) step(t, m);
    expectVec(t.mat[0].at, {0, 0, 1}, "facing along the leg at its middle");
    for (int i = 0; i < 11; ++i) step(t, m);  // the 21st step arrives (the leg is 10 long as measured)
    expectVec(t.mat[0].pos, {0, 0, 10}, "arrived");
    EXPECT_EQ(m.mp.src->base.id, 2u);
    EXPECT_EQ(m.mp.dest->base.id, 3u);
    // The last leg ends at a point without successors: the motion stops.
    for (int i = 0; i < 25; ++i) step(t, m);
    expectVec(t.mat[0].pos, {10, 0, 10}, "at the end");
    EXPECT_TRUE(xEntMotionIsStopped(&m));
}

TEST_F(MovePointMotion, OnACurveItTurnsAtMostHalfATurnPerSecond) {
    TestEnt& t = owner();
    point(1, {0, 0, 0}, {2});
    point(2, {0, 0, 10}, {3}, 1);  // control point
    point(3, {10, 0, 10}, {});
    setupAll();
    xEntMotionAsset a = mpAsset(1, 2, k_XENTMOTION_ORIENT);
    xEntMotion m{};
    xEntMotionInit(&m, &t.ent, &a);
    xMat3x3RotY(&t.mat[0], xPi);  // facing away from the curve
    xEntMotionReset(&m, &w.scene);
    ASSERT_NE(m.mp.spl, nullptr);
    EXPECT_EQ(m.mp.dest->base.id, 3u);  // past the control point
    // The last entry of the arc table is the length of the whole curve, so the distance is
    // measured along the path and not straight from point 1 to point 3.
    EXPECT_NEAR(m.mp.dist, m.mp.spl->arcTable[m.mp.spl->N * m.mp.spl->arcSteps - 1], 1e-6f);
    for (int i = 0; i < 4; ++i) {
        xQuat before, after;
        xQuatFromMat(&before, &t.mat[0]);
        step(t, m);
        xQuatFromMat(&after, &t.mat[0]);
        // A quaternion and its negative are the same rotation, hence the absolute value. Rounding
        // can push the product just above 1, where acos gives no number, hence the limit. The
        // angle is twice the arc cosine and may be at most pi * 0.1, or 18 degrees per step.
        const float c = std::min(1.0f, std::fabs(xQuatDot(&before, &after)));
        EXPECT_LE(2.0f * std::acos(c), xPi * kDt + 1e-3f) << i;
        EXPECT_FALSE(t.frame.mode & k_XENTMOTION_FRAME_ROT) << i;
    }
}

TEST_F(MovePointMotion, SpeedIsNeverNegative) {
    xEntMotion m{};
    xEntMPSetSpeed(&m, -3.0f);
    EXPECT_FLOAT_EQ(m.mp.speed, 0.0f);
    xEntMPSetSpeed(&m, 2.5f);
    EXPECT_FLOAT_EQ(m.mp.speed, 2.5f);
}

TEST(MotionAsset, SwapsEachPartByItsType) {
    // Writes the highest byte first, the order in which the raw assets below hold their words.
    auto be = [](uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
    };
    // The four bytes from offset 4 are separate fields here and must keep their places, while the
    // flags at offset 2 are one 16-bit value, 0x0005.
    alignas(4) uint8_t mech[48] = {4, 1, 0x00, 0x05, 3, 2, 1, 0};
    be(mech + 8, 0x40800000);  // sld_dist 4
    be(mech + 44, 0x3F800000);  // post_ret_delay 1
    ASSERT_TRUE(xEntMotionAssetLayout(mech, sizeof mech));
    const auto* a = reinterpret_cast<const xEntMotionAsset*>(mech);
    EXPECT_EQ(a->flags, 5);
    EXPECT_EQ(a->mech.type, 3);
    EXPECT_EQ(a->mech.flags, 2);
    EXPECT_EQ(a->mech.sld_axis, 1);
    EXPECT_FLOAT_EQ(a->mech.sld_dist, 4.0f);
    EXPECT_FLOAT_EQ(a->mech.post_ret_delay, 1.0f);

    alignas(4) uint8_t mp[48] = {3, 0, 0, 1};
    // The same offset 4 holds a whole 32-bit word in this type, so the type byte has to decide the
    // layout before anything is swapped.
    be(mp + 4, 1);
    be(mp + 8, 0xABCD);
    be(mp + 12, 0x40000000);
    ASSERT_TRUE(xEntMotionAssetLayout(mp, sizeof mp));
    a = reinterpret_cast<const xEntMotionAsset*>(mp);
    EXPECT_EQ(a->mp.flags, 1u);
    EXPECT_EQ(a->mp.mp_id, 0xABCDu);
    EXPECT_FLOAT_EQ(a->mp.speed, 2.0f);

    // One byte less than the 48 of a full asset is refused.
    EXPECT_FALSE(xEntMotionAssetLayout(mp, 47));
}

TEST(MotionDebug, TheViewNamesTypeStateAndStop) {
    xEntMotionAsset a = mechAsset(k_XENTMOTIONMECH_SLIDE_ROT, 0);
    xEntMotion m{};
    // The motion is filled by hand, without initialisation, so the text depends only on these
    // fields and the asset. For a combined mechanism the backward slide state must be described as
    // both movements.
    m.asset = &a;
    m.type = k_XENTMOTIONTYPE_MECH;
    m.flags = k_XENTMOTION_STOPPED;
    m.mech.state = k_XENTMECH_SLIDE_BACK;
    char text[512];
    xEntMotionDebugWrite(&m, text, sizeof text);
    const std::string s = text;
    EXPECT_NE(s.find("mechanism, stopped true"), std::string::npos) << s;
    EXPECT_NE(s.find("slide_rot"), std::string::npos) << s;
    EXPECT_NE(s.find("sliding + rotating back"), std::string::npos) << s;
}

}  // namespace
