// Particle emitters: rates, limits, shapes and custom emission.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/particles/xPar.h"
#include "engine/util/xString.h"

namespace {

// Both ends hold v and the mode picks the first, so the value is the same at any time.
xParInterp constant(float v) { return {{v, v}, XPARINTERP_CONSTA, 0, 0}; }

// An emitter wired to a system by hand (no scene).
struct Rig {
    // The emitter points at the asset, properties and system inside the same Rig, so a Rig must
    // stay where it was built and not be copied.
    xParSysAsset sysAsset = {};
    xParSys sys = {};
    xParEmitterAsset asset = {};
    xParEmitterPropsAsset props = {};
    xParEmitter e = {};
    Rig(float rate, uint16_t maxPar = 0, uint8_t shape = 0) {
        // A maximum of 0 means no limit: the rectangle test below has 600 particles alive with it.
        sysAsset.maxPar = maxPar;
        sysAsset.flags = XPARSYS_VISIBLE;
        sysAsset.renderFunc = 3;
        xParSysInit(&sys.base, &sysAsset);
        asset.emit_type = shape;
        asset.emit_flags = XPAREMIT_ON;
        props.rate = constant(rate);
        props.life = constant(2.0f);
        props.size_birth = constant(1.0f);
        props.size_death = constant(3.0f);
        for (int i = 0; i < 4; ++i) {
            props.color_birth[i] = constant(200.0f);
            props.color_death[i] = constant(0.0f);
        }
        e.base.baseType = 38;
        e.tasset = &asset;
        e.prop = &props;
        e.par_sys = &sys;
        // The group exists only after xParSysInit, so this has to follow that call.
        e.group = sys.group;
        e.emit_flags = asset.emit_flags;
        e.rate = rate;
        // So far away that the first emission counts as a jump and inherits no source motion.
        e.last_pos = {1e38f, 1e38f, 1e38f};
    }
    ~Rig() { xParSysExit(&sys); }
    int live() const { return sys.group->m_num; }
};

struct Emitters : ::testing::Test {
    void SetUp() override {
        xParMemInit();
        xParCmdInit();
        xParGroupRegisterInit();
    }
};

TEST_F(Emitters, RateCarriesItsFractionFromFrameToFrame) {
    Rig r(45.0f);
    int before = 0;
    // 45 / 60 is 0.75 particles a frame. The sum runs 0.75, 1.5, 1.25, 1.0 with each whole
    // particle taken off as it is emitted, which gives 0, 1, 1, 1 and then starts over.
    const int expected[] = {0, 1, 1, 1, 0, 1, 1, 1};
    for (int frame = 0; frame < 8; ++frame) {
        xParEmitterUpdate(&r.e.base, nullptr, 1.0f / 60);
        EXPECT_EQ(r.live() - before, expected[frame]) << "frame " << frame;
        before = r.live();
    }
    // Never a whole particle behind rate x time.
    for (int frame = 8; frame < 600; ++frame) {
        xParEmitterUpdate(&r.e.base, nullptr, 1.0f / 60);
        // Nothing ages the particles in this loop, so the live count is all that was emitted,
        // although 10 s pass and a life is 2 s.
        EXPECT_GE(float(r.live()), 45.0f * (frame + 1) / 60.0f - 1.0f - 1e-3f);
    }
}

TEST_F(Emitters, ARandomRateIsDrawnAgainEachPeriodAndATinyPeriodEndsAtOnce) {
    Rig r(0.0f);
    // For the rate's clock the third value is the period in seconds and the fourth its reciprocal.
    r.props.rate = {{10.0f, 1000.0f}, XPARINTERP_RANDOM, 2.0f, 0.5f};
    r.e.rate_mode = XPARINTERP_RANDOM;
    // The starting rate holds until the first period is over, so it counts as the first of the
    // three rates.
    r.e.rate = 500.0f;
    std::vector<float> rates;
    for (int frame = 0; frame < 300; ++frame) {  // 5 s at 1/60
        xParEmitterEmit(&r.e, 1.0f / 60);
        if (rates.empty() || rates.back() != r.e.rate) rates.push_back(r.e.rate);
    }
    EXPECT_EQ(rates.size(), 3u);  // the first, then a draw at 2 s and at 4 s
    // Taking 1e-30 off 1/60 leaves the float unchanged, so a clock wound back one period at a time
    // would never finish.
    r.props.rate = {{60.0f, 120.0f}, XPARINTERP_LINEAR, 1e-30f, 1e30f};
    r.e.rate_mode = XPARINTERP_LINEAR;
    r.e.rate_time = 0.0f;
    xParEmitterEmit(&r.e, 1.0f / 60);  // the clock wraps in one step, not 1e28
    EXPECT_LE(r.e.rate_time, 1e-30f);
}

TEST_F(Emitters, NewParticlesTakeThePropertiesAndTheMaximum) {
    Rig r(600.0f, 10);
    // These are added without the emitter, and they count towards the maximum of 10 all the same.
    for (int i = 0; i < 8; ++i) ASSERT_NE(xParGroupAddPar(r.sys.group), nullptr);
    xPar* last = xParEmitterEmit(&r.e, 0.1f);  // 60 due, room for 2
    EXPECT_EQ(r.live(), 10);
    ASSERT_NE(last, nullptr);
    EXPECT_FLOAT_EQ(last->m_life, 2.0f);
    EXPECT_FLOAT_EQ(last->m_lifeTotal, 2.0f);
    EXPECT_FLOAT_EQ(last->m_size, 1.0f);
    // Rates are the change from birth to death over the life: size (3 - 1) / 2 = 1 and, below,
    // colour (0 - 200) / 2 = -100 a second.
    EXPECT_FLOAT_EQ(last->m_sizeRate, 1.0f);
    EXPECT_EQ(last->m_c[1], 200);
    EXPECT_FLOAT_EQ(last->m_colorRate[3], -100.0f);
    EXPECT_EQ(xParEmitterEmit(&r.e, 0.1f), nullptr);  // full
    // Off stops the updates; On starts them again.
    xParEmitterEventCB(nullptr, &r.e.base, 39, nullptr, nullptr);
    EXPECT_EQ(r.e.emit_flags & XPAREMIT_ON, 0);
}

TEST_F(Emitters, InterpolatedValues) {
    xParInterp v = {{2, 6}, 0, 2.0f, 0.5f};
    EXPECT_FLOAT_EQ(xParInterpCompute(XPARINTERP_CONSTA, &v, 1, 0, 0), 2.0f);
    EXPECT_FLOAT_EQ(xParInterpCompute(XPARINTERP_CONSTB, &v, 1, 0, 0), 6.0f);
    // Time 1 is halfway through a period of 2, so the result is 2 + 0.5 x 4 = 4.
    EXPECT_FLOAT_EQ(xParInterpCompute(XPARINTERP_LINEAR, &v, 1, 0, 0), 4.0f);
    // Sine and cosine swing by 2 around the middle value 4, so at time 0 sine gives 4 and cosine
    // gives 6.
    EXPECT_FLOAT_EQ(xParInterpCompute(XPARINTERP_SINE, &v, 0, 0, 0), 4.0f);
    EXPECT_FLOAT_EQ(xParInterpCompute(XPARINTERP_COSINE, &v, 0, 0, 0), 6.0f);
    EXPECT_FLOAT_EQ(xParInterpCompute(XPARINTERP_STEP, &v, 0.3f, 0, 0), 6.0f);  // 0.3 x 2 >= 0.5
    // With the fourth argument 0 the random mode returns the last argument, the value held so far;
    // with 1 it draws a new one from 2 up to but not including 6.
    EXPECT_FLOAT_EQ(xParInterpCompute(XPARINTERP_RANDOM, &v, 0, 0, 5.5f), 5.5f);
    const float r = xParInterpCompute(XPARINTERP_RANDOM, &v, 0, 1, 0);
    EXPECT_GE(r, 2.0f);
    EXPECT_LT(r, 6.0f);
    // Mode 6 hands the time back unchanged.
    EXPECT_FLOAT_EQ(xParInterpCompute(6, &v, 0.75f, 0, 0), 0.75f);
    const struct {
        const char* name;
        uint32_t mode;
    } names[] = {{"ConstA", 0}, {"ConstB", 1}, {"Random", 2}, {"Linear", 3}, {"Sine", 4}, {"Cosine", 5}, {"Step", 7},
                 {"Other", 0}};
    for (const auto& n : names) {
        // An asset names its mode by the hash of a string. An unknown name falls back to mode 0,
        // and a value that is already a mode number, such as the 6 below, passes through.
        v.interp = xStrHash(n.name);
        EXPECT_EQ(xParInterpConvertInterpMode(&v), n.mode) << n.name;
    }
    v.interp = 6;
    EXPECT_EQ(xParInterpConvertInterpMode(&v), 6u);
}

TEST_F(Emitters, RectangleEdgeEmitsAtTheFourCorners) {
    Rig r(6000.0f, 0, 3);
    r.asset.pos = {10, 0, 20};
    r.asset.shape.rect.x_len = 2, r.asset.shape.rect.z_len = 1;
    xParEmitterEmit(&r.e, 0.1f);
    ASSERT_EQ(r.live(), 600);
    for (xPar* p = r.sys.group->m_root; p; p = p->m_next) {
        // The lengths are offsets to either side of the centre, so x is 8 or 12 and z is 19 or 21.
        EXPECT_FLOAT_EQ(std::fabs(p->m_pos.x - 10), 2.0f);
        EXPECT_FLOAT_EQ(std::fabs(p->m_pos.z - 20), 1.0f);
    }
}

TEST_F(Emitters, ShapesOfTheirOwnVelocity) {
    // A sphere edge with no asset velocity: on the sphere, at rest.
    {
        Rig r(1000.0f, 0, 7);
        r.asset.shape.sphere.radius = 3;
        xParEmitterEmit(&r.e, 0.1f);
        for (xPar* p = r.sys.group->m_root; p; p = p->m_next) {
            EXPECT_NEAR(xVec3Length(&p->m_pos), 3.0f, 1e-4f);
            EXPECT_FLOAT_EQ(xVec3Length2(&p->m_vel), 0.0f);
        }
    }
    // A vertical cylinder edge ignores the asset velocity: only outward.
    {
        Rig r(1000.0f, 0, 12);
        r.asset.vel = {0, 50, 0};
        r.asset.shape.vcyl = {2.0f, 1.0f, 3.0f};
        xParEmitterEmit(&r.e, 0.1f);
        for (xPar* p = r.sys.group->m_root; p; p = p->m_next) {
            EXPECT_FLOAT_EQ(p->m_vel.y, 0.0f);
            // Velocities are distances per step, so the speed 3 over 0.1 s becomes 0.3. With a
            // radius of 1 the position's x is also the x of the outward direction.
            EXPECT_NEAR(p->m_vel.x, p->m_pos.x * 0.3f, 1e-5f);
            EXPECT_GE(p->m_pos.y, 0.0f);
            EXPECT_LE(p->m_pos.y, 2.0f);
        }
    }
    // A line ignores the emitting point.
    {
        Rig r(1000.0f, 0, 5);
        // If this point were added, x would lie between 100 and 104.
        r.asset.pos = {100, 100, 100};
        r.asset.shape.line.pos1 = {0, 0, 0};
        r.asset.shape.line.pos2 = {4, 0, 0};
        xParEmitterEmit(&r.e, 0.1f);
        for (xPar* p = r.sys.group->m_root; p; p = p->m_next) {
            EXPECT_GE(p->m_pos.x, 0.0f);
            EXPECT_LE(p->m_pos.x, 4.0f);
            EXPECT_FLOAT_EQ(p->m_pos.y, 0.0f);
        }
    }
}

TEST_F(Emitters, CustomEmissionKeepsOrRestoresTheAssets) {
    Rig r(0.0f);
    xParEmitterCustomSettings s = {};
    // The rig's own rate is 0, so a particle can only come from this one: 30 x 0.1 = 3.
    s.rate = constant(30.0f);
    s.custom_flags = XPAREMIT_CUSTOM_POS | XPAREMIT_CUSTOM_RATE;
    s.pos = {1, 2, 3};
    xPar* p = xParEmitterEmitCustom(&r.e, 0.1f, &s);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->m_pos.z, 3.0f);
    EXPECT_FLOAT_EQ(r.asset.pos.y, 2.0f);  // kept for good
    EXPECT_FLOAT_EQ(r.props.rate.val[0], 30.0f);
    // The rate is not among these flags; the 30 that the first call left in the properties still
    // applies.
    s.custom_flags = XPAREMIT_CUSTOM_SAVE | XPAREMIT_CUSTOM_POS | XPAREMIT_CUSTOM_LIFE;
    s.pos = {7, 7, 7};
    s.life = constant(0.5f);
    p = xParEmitterEmitCustom(&r.e, 0.1f, &s);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->m_pos.x, 7.0f);
    EXPECT_FLOAT_EQ(p->m_life, 0.5f);
    EXPECT_FLOAT_EQ(r.asset.pos.x, 1.0f);  // restored
    EXPECT_FLOAT_EQ(r.props.life.val[0], 2.0f);
    // The radius of a point emitter is no radius: the asset stays.
    s.custom_flags = XPAREMIT_CUSTOM_RADIUS;
    s.radius = 9;
    // Known values in the shape data, to show whether the radius of 9 was written over them.
    r.asset.shape.line.pos1 = {0.25f, 0.5f, 0.75f};
    xParEmitterEmitCustom(&r.e, 0.1f, &s);
    EXPECT_FLOAT_EQ(r.asset.shape.line.pos1.x, 0.25f);
}

TEST_F(Emitters, SourceMotionIsInheritedUnlessItJumps) {
    Rig r(10.0f);
    // The rig copied the asset's flags when it was built, so both copies have to be set.
    r.asset.emit_flags = r.e.emit_flags = XPAREMIT_ON | XPAREMIT_SOURCE_MOTION;
    xParEmitterCustomSettings s = {};
    s.custom_flags = XPAREMIT_CUSTOM_POS;
    const struct {
        float x;
        // The inherited velocity is the distance moved since the last call. From 2.5 to 9 is 6.5,
        // which counts as a jump and gives 0, yet the position is still remembered: the next step
        // is measured from 9 and gives 0.5.
        float inherited;
    } steps[] = {{0, 0}, {1, 1}, {2.5f, 1.5f}, {9, 0}, {9.5f, 0.5f}};
    for (const auto& st : steps) {
        s.pos = {st.x, 0, 0};
        xPar* p = xParEmitterEmitCustom(&r.e, 0.1f, &s);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->m_vel.x, st.inherited) << st.x;
    }
}

}  // namespace
