// The special moves: the ledge grab's offer and climb, the ball's stick
// reading, the attack bound's hits, the talk start, the trail predicates and
// the lasso's rope moves.
#include <cmath>

#include "engine/math/xMath.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerLasso.h"
#include "game/worldobj/zEntButton.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

// A block whose top, two units up, begins one unit ahead of the origin.
class LedgeTest : public PlayerTest {
protected:
    void addWorld(worldtool::Mesh& m) override
    {
        // The base world is built first and the block added to it, so the rest of the fixture
        // still finds its usual ground.
        PlayerTest::addWorld(m);
        worldtool::addBox(m, {-2, 0, 1}, {2, 2, 5});
    }
    zLedgeGrabParams& ledge() { return globals.playerSettings->ledge; }

    // Falling just below the edge, turned by yaw degrees from facing it.
    void fallAt(float yawDeg)
    {
        // The feet are 0.8 under the block's top and half a unit short of its face at z = 1. The
        // downward speed set below matters as much as the place: a rising player gets no offer.
        place({0.0f, 1.2f, 0.5f});
        const float a = yawDeg * 3.14159265f / 180.0f;
        xMat3x3RotY(&frame()->mat, a);
        frame()->vel = {0.0f, -1.0f, 0.0f};
        // Init comes after the placing and before any update. It puts the grab back to its resting
        // values, so each test starts with no offer standing.
        PlayerLedgeInit(&ledge(), &model);
    }
};

// One row of the facing table: the turn away from the edge in degrees, and whether a grab should
// be offered at that turn.
struct FacingCase {
    float yaw;
    bool offered;
};
class LedgeFacing : public LedgeTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(LedgeFacing, AGrabIsOfferedOnlyWithinFortyFiveDegrees)
{
    fallAt(GetParam().yaw);
    PlayerLedgeUpdate(player(), &scene, 1.0f / 60.0f);
    // The marker doubles as state and clock: -1 is an offer not yet taken, 0 is no grab, and a
    // positive value is the time spent climbing.
    EXPECT_EQ(ledge().grabMarker, GetParam().offered ? -1.0f : 0.0f) << GetParam().yaw;
}

// The limit is bracketed by 30 and 50 degrees rather than tested at 45 itself, where rounding of
// the rotation could tip the result. The -50 row shows that the sign of the turn does not matter.
INSTANTIATE_TEST_SUITE_P(Table, LedgeFacing,
                         ::testing::Values(FacingCase{0.0f, true}, FacingCase{30.0f, true}, FacingCase{50.0f, false},
                                           FacingCase{-50.0f, false}, FacingCase{180.0f, false}));

TEST_F(LedgeTest, RisingPlayersAreOfferedNothing)
{
    fallAt(0.0f);
    // Place and facing are those of the zero-yaw row above, which does get an offer, so the upward
    // speed alone accounts for the refusal.
    frame()->vel.y = 1.0f;
    PlayerLedgeUpdate(player(), &scene, 1.0f / 60.0f);
    EXPECT_EQ(ledge().grabMarker, 0.0f);
}

TEST_F(LedgeTest, WithoutTheGrabAnimationTheClimbIsAHalfSecondArcOneUnitHigh)
{
    fallAt(0.0f);
    // With no samples to follow, the climb falls back on a fixed length and reach, and the arc
    // checked below takes the place of the animation's path.
    EXPECT_EQ(ledge().sampleCount, 0);
    EXPECT_FLOAT_EQ(ledge().grabDuration, 0.5f);
    EXPECT_FLOAT_EQ(ledge().grabReach, 0.1f);
    PlayerLedgeUpdate(player(), &scene, 1.0f / 60.0f);
    ASSERT_EQ(ledge().grabMarker, -1.0f);
    const xVec3 start = ledge().startPos, end = ledge().grabPoint;
    // The grab point lies the reach of 0.1 beyond the edge at z = 1, hence 1.1, and on the block's
    // top at y = 2.
    EXPECT_NEAR(end.z, 1.1f, 1e-4f);
    EXPECT_NEAR(end.y, 2.0f, 1e-4f);
    // The value must be above zero, since 0 would mean no grab, yet small enough not to count as
    // climbing time.
    ledge().grabMarker = 1e-5f;  // the grab callback starts it
    ledge().ledgeYaw = ledge().ledgeHeading = 0.0f;
    // The tiny starting time is taken off the step, so that the clock lands on 0.25, the middle of
    // the half-second climb.
    const float dt = 0.25f - 1e-5f;
    PlayerLedgeUpdate(player(), &scene, dt);
    EXPECT_EQ(zEntPlayer_LedgeState(), 2);
    const xVec3 mid = frame()->mat.pos;
    // At the middle the height is the mean of both ends plus the whole unit of the arc, while z is
    // just the mean: the arc bends only the height.
    EXPECT_NEAR(mid.y, (start.y + end.y) * 0.5f + 1.0f, 1e-3f);
    EXPECT_NEAR(mid.z, (start.z + end.z) * 0.5f, 1e-3f);
    // This second quarter brings the clock to the full 0.5 s. The fall speed must be gone by then,
    // or the player would leave the top still dropping.
    PlayerLedgeUpdate(player(), &scene, 0.25f);
    EXPECT_NEAR(frame()->mat.pos.y, end.y, 1e-3f);  // at the top after half a second
    EXPECT_NEAR(frame()->mat.pos.z, end.z, 1e-3f);
    EXPECT_EQ(frame()->vel.y, 0.0f);
    // The end of the climb is checked one update after the player arrives, so the position and the
    // cleared marker are seen separately.
    PlayerLedgeUpdate(player(), &scene, 1.0f / 60.0f);
    EXPECT_EQ(ledge().grabMarker, 0.0f);  // and the grab is over
}

// Raw stick bytes with the deflection they should give, one value for each axis.
struct StickCase {
    int8_t x, y;
    float dx, dy;
};
class BallStick : public ::testing::TestWithParam<StickCase> {};

TEST_P(BallStick, DeadZoneAndScale)
{
    // This suite does not derive from PlayerTest, so it sets the global stick limits itself before
    // every row.
    globals.AnalogMin = 32;
    globals.AnalogMax = 110;
    const StickCase& c = GetParam();
    const int8_t s[2] = {c.x, c.y};
    xVec2 d;
    getPadDefl(s, &d);
    EXPECT_FLOAT_EQ(d.x, c.dx);
    EXPECT_FLOAT_EQ(d.y, c.dy);
}

// Up to 45 either way reads as zero, and 46 is the first step beyond: 1/95 on x but 1/82 on y, so
// the axes have different ramps. On y, 127 gives 82/82 = 1. On x, 110 would be only 65/95, about
// 0.68, by the ramp; the expected 1 comes from having reached AnalogMax.
INSTANTIATE_TEST_SUITE_P(Table, BallStick,
                         ::testing::Values(StickCase{44, 44, 0.0f, 0.0f}, StickCase{46, 46, 1.0f / 95.0f, 1.0f / 82.0f},
                                           StickCase{-46, -46, -1.0f / 95.0f, -1.0f / 82.0f},
                                           StickCase{110, 127, 1.0f, 1.0f}, StickCase{-127, -127, -1.0f, -1.0f},
                                           StickCase{45, -45, 0.0f, 0.0f}));

TEST_F(PlayerTest, TheAttackBoundHitsWhatItTouchesAndWhatMayBeHit)
{
    // The box begins at z = 2, exactly where the sphere's centre is first put, so the sphere of
    // radius 0.5 reaches well into it.
    Prop& hittable = box({2, 0, 2}, {3, 1, 3});
    hittable.ent.moreFlags |= XENT_MORE_HITTABLE;
    hittable.ent.base.baseType = 30;  // none of the kinds handled apart
    xBound b = {};
    b.type = k_XBOUNDTYPE_SPHERE;
    b.sph = {{2.5f, 0.5f, 2.0f}, 0.5f};
    // The bound is updated after each move of its centre and before it is tested, so that whatever
    // is derived from the sphere matches its new place.
    xBoundUpdate(&b);
    EXPECT_EQ(MeleeAttackBoundCollide(player(), &scene, &b), 1);
    b.sph.center = {2.5f, 0.5f, 0.0f};  // a unit and a half short
    xBoundUpdate(&b);
    EXPECT_EQ(MeleeAttackBoundCollide(player(), &scene, &b), 0);
    // The sphere goes back to the place that gave a hit, so this time the miss is due to the
    // object's flag and type and not to distance.
    hittable.ent.moreFlags &= uint8_t(~XENT_MORE_HITTABLE);
    hittable.ent.base.baseType = kBaseSimple;  // a plain simple object is skipped
    b.sph.center = {2.5f, 0.5f, 2.0f};
    xBoundUpdate(&b);
    EXPECT_EQ(MeleeAttackBoundCollide(player(), &scene, &b), 0);
}

TEST_F(PlayerTest, AVoiceLineWithoutAJawTrackStartsNoTalk)
{
    // The settings do leave a talk animation to choose, number 2 of 4, so an empty list cannot be
    // the reason that none starts.
    globals.playerSettings->talkAnimCount = 4;
    globals.playerSettings->talkAllowedCount = 1;
    globals.playerSettings->talkAllowed[0] = 2;
    zEntPlayerSpeakStart(0x12345678, 0, 1);
    EXPECT_EQ(zEntPlayerSpeakAnim(), -1);
    // Stopping when nothing was started has to be harmless and leave the index at -1, the value
    // for no talk.
    zEntPlayerSpeakStop();
    EXPECT_EQ(zEntPlayerSpeakAnim(), -1);
}

// A state, a time within it, and the answer expected from each of the three trail predicates. All
// three are asked in every row, so a trail showing in another move's state fails too.
struct TrailCase {
    const char* state;
    float time;
    bool stun, bash, bounce;
};
class Trails : public PlayerTest, public ::testing::WithParamInterface<TrailCase> {};

TEST_P(Trails, FollowTheStateAndItsTime)
{
    const TrailCase& c = GetParam();
    // The state has to be in the table before it can be made current. The time is then written
    // straight into the playing single, which lets a row test an exact moment without stepping the
    // animation there.
    state(c.state, 0);
    setState(c.state);
    xAnimSingle* s = model.anim->single;
    s->time = c.time;
    EXPECT_EQ(StunBubbleTrail(s), c.stun) << c.state << " " << c.time;
    EXPECT_EQ(BubbleBashContrails(s), c.bash) << c.state << " " << c.time;
    EXPECT_EQ(BubbleBounceContrails(s), c.bounce) << c.state << " " << c.time;
}

// The rows sit on the edges of the time windows. The stun jump trails from 0.6 but no longer at
// 1.01, the bash start from 0.3, and the miss up to 0.125 but not at 0.13. The bash attack still
// trails at 5 seconds.
INSTANTIATE_TEST_SUITE_P(
    Table, Trails,
    ::testing::Values(TrailCase{"StunFall", 0.0f, true, false, false}, TrailCase{"StunJump", 0.59f, false, false, false},
                      TrailCase{"StunJump", 0.6f, true, false, false}, TrailCase{"StunJump", 1.01f, false, false, false},
                      TrailCase{"BbashStart01", 0.29f, false, false, false},
                      TrailCase{"BbashStart01", 0.3f, false, true, false},
                      TrailCase{"BbashAttack01", 5.0f, false, true, false},
                      TrailCase{"BbashMiss01", 0.125f, false, true, false},
                      TrailCase{"BbashMiss01", 0.13f, false, false, false},
                      TrailCase{"BbounceStart01", 0.9f, false, false, true},
                      TrailCase{"BbounceAttack01", 0.0f, false, false, true}));

TEST_F(PlayerTest, ASwingStartedWhileTheRopeIsOutReusesIt)
{
    // The lasso callbacks work on shared globals, so the test picks the character and fills in the
    // rope's state by hand.
    gCurrentPlayer = ePlayer_Kessra;
    Prop& hitch = box({-0.25f, 4.0f, 2.75f}, {0.25f, 4.5f, 3.25f});
    sLassoInfo->swingTarget = &hitch.ent;
    // 0x11 is the value LassoThrowCB leaves behind, so the swing begins as if a throw were already
    // under way. Afterwards only bit 0x1 remains.
    sLasso->flags = 0x11;
    sLasso->center = {0.0f, 1.0f, 0.5f};
    sLasso->player_pos = {0.0f, 0.0f, 0.0f};
    LassoSwingBeginCB(nullptr, nullptr, player());
    EXPECT_EQ(sLasso->flags, 1u);
    EXPECT_FLOAT_EQ(sLasso->secs_total, 0.133f);
    // The hitch is more than four units up, so a height of 1 shows that the new motion starts from
    // the loop's present centre and not from the target.
    EXPECT_FLOAT_EQ(sLasso->center1.y, 1.0f);  // the loop stays where it is
    EXPECT_FLOAT_EQ(sLasso->slack1, 0.5f);
    EXPECT_EQ(sSwingTimeElapsed, 0.0f);
    // Thrown fresh, it starts at the hand.
    sLasso->flags = 0;
    // With the flags at zero no rope is out, and the same callback takes its other path: a
    // different set of flags, and a loop that grows from radius 0.
    LassoSwingBeginCB(nullptr, nullptr, player());
    EXPECT_EQ(sLasso->flags, 0x1043u);
    EXPECT_EQ(sLasso->radius, 0.0f);
}

TEST_F(PlayerTest, ARopedObjectIsHitWhenTheLassoStops)
{
    gCurrentPlayer = ePlayer_Kessra;
    // The crate is centred on x = 0 straight ahead of the player, which is why the yaw to it is
    // expected to be 0.
    Prop& crate = box({-0.5f, 0.0f, 3.0f}, {0.5f, 1.0f, 4.0f});
    sLassoInfo->target = &crate.ent;
    sLassoInfo->reach = 0.35f;
    // The callbacks run in the order of a throw: start, throw, fly, destroy, stop. Each works on
    // the globals the one before it left, so the flag checks between them hold only in this order.
    LassoStartCB(nullptr, nullptr, player());
    EXPECT_EQ(sLassoInfo->npcTarget, 0);
    EXPECT_EQ(sLasso->flags, 0x12C3u);
    EXPECT_NEAR(sLassoInfo->yaw, 0.0f, 1e-4f);
    LassoThrowCB(nullptr, nullptr, player());
    EXPECT_EQ(sLasso->flags, 0x11u);
    LassoFlyCB(nullptr, nullptr, player());
    // The flight time scales with the reach: 0.4 * 0.35 = 0.14 seconds.
    EXPECT_FLOAT_EQ(sLasso->secs_total, 0.4f * 0.35f);
    LassoDestroyCB(nullptr, nullptr, player());
    // Destroying only marks the object. The target stays recorded until the stop callback, which
    // needs it and then clears target, mark and flags together.
    EXPECT_EQ(sLassoInfo->destroyed, 1);
    EXPECT_EQ(sLasso->flags, 0x521u);
    LassoStopCB(nullptr, nullptr, player());
    EXPECT_EQ(sLassoInfo->target, nullptr);
    EXPECT_EQ(sLassoInfo->destroyed, 0);
    EXPECT_EQ(sLasso->flags, 0u);
}

TEST_F(PlayerTest, TheHelicopterHoversFiveSecondsAndStops)
{
    gCurrentPlayer = ePlayer_Kessra;
    LCopterCB(nullptr, nullptr, player());
    // The timer counts as running while it holds the hover time; stopping sets it to -1, not 0, so
    // a stopped hover differs from one that has just run out.
    EXPECT_EQ(sLassoInfo->hoverTimer, 5.0f);
    EXPECT_EQ(frame()->vel.y, -1.0f);
    EXPECT_EQ(sLasso->flags, 0x1243u);
    StopLCopterCB(nullptr, nullptr, player());
    EXPECT_EQ(sLassoInfo->hoverTimer, -1.0f);
    EXPECT_EQ(sLassoInfo->copterReady, 0);
    EXPECT_EQ(sLasso->flags, 0u);
}
}  // namespace

namespace {
// Two buttons that take a throw, ahead of the second character.
class ThrowTargets : public PlayerTest {
protected:
    // Both buttons point at this one asset, so changing its mask in a test changes what both of
    // them accept.
    zEntButtonAsset basset = {};
    _zEntButton buttons[2] = {};
    xModelInstance models[2] = {};
    xMat4x3 mats2[2] = {};
    // The scene is given a pointer to this array, so the array and the buttons are members and
    // last as long as the test that uses them.
    xBase* objects[2] = {};

    void SetUp() override
    {
        // The base set-up comes first, because the lines after it replace parts of the scene and
        // globals that it prepares.
        PlayerTest::SetUp();
        gCurrentPlayer = ePlayer_Orlup;
        zGlobalCarry& c = globals.carry;
        c.throwMinDist = 1.5f;
        c.throwMaxDist = 12.0f;
        c.throwMinHeight = -3.0f;
        c.throwMaxHeight = 5.0f;
        // The cone is kept as a cosine, about 0.906 for 25 degrees. A target must have a cosine at
        // least that large, so a larger value means a narrower cone.
        c.throwMaxCosAngle = std::cos(25.0f * 3.14159265f / 180.0f);
        basset.buttonActFlags = 0x40;
        for (int i = 0; i < 2; ++i) {
            _zEntButton& b = buttons[i];
            b.base.flags = XBASE_ENTITY;
            b.base.baseType = kBaseButton;
            b.flags = XENT_VISIBLE;
            b.basset = &basset;
            // A button's place is read from its model's matrix, so the tests move a button by
            // writing to mats2. Nothing else of the model is filled in.
            xMat4x3Identity(&mats2[i]);
            models[i].mat = &mats2[i];
            b.model = &models[i];
            objects[i] = &b.base;
        }
        scene.objects = objects;
        scene.objectCount = 2;
        place({0, 0, 0});
    }
};

TEST_F(ThrowTargets, TheHigherWinsWithinFivePercentOfTheBestAlignment)
{
    // This button is dead ahead with a cosine of 1, the best there is, so the other one can win
    // only by its height.
    mats2[0].pos = {0.0f, 0.0f, 5.0f};
    mats2[1].pos = {0.2f, 1.0f, 5.0f};  // cosine 0.9992, a unit higher
    EXPECT_EQ(GetOrlupTarget(player()), &buttons[1]);
    // The cosine is 5 / sqrt(2 * 2 + 5 * 5), with height left out. At 0.928 the button is still
    // inside the cone's 0.906, so it loses by the 0.05 margin and not by being out of view.
    mats2[1].pos = {2.0f, 1.0f, 5.0f};  // cosine 0.928: more than 0.05 below the best
    EXPECT_EQ(GetOrlupTarget(player()), &buttons[0]);
    // Out of the cone, nothing.
    mats2[0].pos = {5.0f, 0.0f, 5.0f};
    // Both are now 45 degrees off, with a cosine of 0.707, but only 7.07 away. The distance limit
    // of 12 would let them through; the cone does not.
    mats2[1].pos = {-5.0f, 0.0f, 5.0f};
    EXPECT_EQ(GetOrlupTarget(player()), nullptr);
}

TEST_F(ThrowTargets, ButtonsTakeOnlyTheKindsTheirPresserMaskNames)
{
    mats2[0].pos = {0.0f, 0.0f, 5.0f};
    // At 50 against a limit of 12 the second button is out of the running, which leaves the mask
    // to decide about the first.
    mats2[1].pos = {0.0f, 0.0f, 50.0f};  // out of reach
    basset.buttonActFlags = 0x10080;  // fruit only
    EXPECT_EQ(GetOrlupTarget(player()), nullptr);
    basset.buttonActFlags = 0x40;
    EXPECT_EQ(GetOrlupTarget(player()), &buttons[0]);
    // Turned toward it in 0.2 s.
    EXPECT_NEAR(globals.grabYaw, 0.0f, 1e-5f);
    // The target is straight ahead, so there is no angle to cover and the turn rate is zero too.
    EXPECT_NEAR(globals.grabTurnRate, 0.0f, 1e-4f);
}
}  // namespace

namespace {
// An animation of two bones whose root moves from `from` at 0 to `to` at
// `length` seconds.
void* rootPath(std::deque<std::vector<uint8_t>>& anims, xVec3 from, xVec3 to, float length)
{
    animwrite::SkbAnim a;
    animwrite::BoneKey k0, k1;
    k0.time = 0.0f;
    k1.time = length;
    // The vectors are read as arrays of three floats, starting from the address of x.
    for (int i = 0; i < 3; ++i) {
        k0.tran[i] = (&from.x)[i];
        k1.tran[i] = (&to.x)[i];
    }
    // Both bones get the same keys; the tests read back only the root.
    a.bones = {{k0, k1}, {k0, k1}};
    std::string error;
    // The caller keeps a raw pointer into this buffer. A deque does not move its elements when
    // more are pushed at the end, so earlier animations stay valid as a test adds others.
    anims.push_back(animwrite::skbAnimation(a, &error));
    std::vector<uint8_t>& b = anims.back();
    // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which a
    // function returning a pointer does not allow.
    EXPECT_TRUE(iAnimSKBPrepare(b.data(), uint32_t(b.size()))) << error;
    return b.data();
}

xVec3 rootAt(void* raw, float t)
{
    // Only the root is evaluated, so room for one translation and one rotation is enough.
    xVec3 tran;
    xQuat q;
    iAnimEval(raw, t, kAnimEvalRootOnly, &tran, &q);
    return tran;
}

// The root's path before and after the adjustment, given by its two ends, and the playing speed
// the state should end up with.
struct BashCase {
    const char* name;
    xVec3 from, to;    // the root's own path
    xVec3 wantStart, wantEnd;
    float speed;
};
class BashFix : public PlayerTest, public ::testing::WithParamInterface<BashCase> {};

TEST_P(BashFix, TheBashAnimationsSinkOnceAndPlayAtTheirSetSpeeds)
{
    const BashCase& c = GetParam();
    xAnimState* s = xAnimTableNewState(table, c.name, kAnimStateDefault, 0, 1.0f, nullptr, nullptr, 0, nullptr,
                                       nullptr, nullptr, nullptr, nullptr);
    // The pointer is kept to read the same bytes again after the call: the adjustment is made in
    // the animation data itself.
    void* raw = rootPath(anims, c.from, c.to, 1.0f);
    xAnimTableAddFileID(table, xAnimFileNew(raw, c.name, 0, nullptr), s->id, 0, 0);
    // Since the data is changed in place, sinking it twice would put the attack's root at -1.10
    // instead of -0.55.
    for (int pass = 0; pass < 2; ++pass) {  // a second init changes nothing more
        SCOPED_TRACE(pass);
        PlayerHackFixBbashMiss(&model);
        const xVec3 a = rootAt(raw, 0.0f), b = rootAt(raw, 1.0f), m = rootAt(raw, 0.5f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR((&a.x)[i], (&c.wantStart.x)[i], 1e-3f) << i;
            EXPECT_NEAR((&b.x)[i], (&c.wantEnd.x)[i], 1e-3f) << i;
            // The middle must be the mean of the ends, so the path stays a straight line and has
            // not merely been moved at its keys.
            EXPECT_NEAR((&m.x)[i], ((&c.wantStart.x)[i] + (&c.wantEnd.x)[i]) * 0.5f, 1e-3f) << i;
        }
        EXPECT_FLOAT_EQ(s->speed, c.speed);
    }
}

// The start sinks gradually, by nothing at first and by 0.55 at its end, from 0.2 to -0.35, so
// that it meets the attack, which is 0.55 lower throughout. The miss is lowered throughout as
// well: 0.3 becomes -0.25 and 0.1 becomes -0.45.
INSTANTIATE_TEST_SUITE_P(
    Table, BashFix,
    ::testing::Values(BashCase{"BbashStart01", {0, 0.2f, 0}, {0, 0.2f, 0}, {0, 0.2f, 0}, {0, -0.35f, 0}, 1.0f},
                      BashCase{"BbashAttack01", {0, 0, 0}, {0, 0, 1}, {0, -0.55f, 0}, {0, -0.55f, 1}, 0.96f},
                      BashCase{"BbashStrike01", {0, 0, 0}, {0, 0, 0}, {0, -0.55f, 0}, {0, -0.55f, 0}, 0.96f},
                      // The miss keeps only the ends of its own path, shifted down.
                      BashCase{"BbashMiss01", {0, 0.3f, 0}, {0, 0.1f, 0.6f}, {0, -0.25f, 0}, {0, -0.45f, 0.6f},
                               0.92f}));

TEST_F(PlayerTest, BashFixWithoutAModelOrItsStatesDoesNothing)
{
    PlayerHackFixBbashMiss(nullptr);
    PlayerHackFixBbashMiss(&model);  // no bash states in the table
    // The missing states are passed over and not created.
    EXPECT_EQ(xAnimTableGetState(table, "BbashStart01"), nullptr);
}

TEST_F(PlayerTest, ALedgeGrabAnimationGivesTheClimbItsPathAndKeepsNoneOfIt)
{
    // A grab whose root rises 1.5 and moves 0.4 ahead over 0.8 s, played at
    // speed 2; the character stands with its root 0.1 up.
    xAnimState* idle = xAnimTableGetState(table, "Idle01");
    void* standing = rootPath(anims, {0, 0.1f, 0}, {0, 0.1f, 0}, 1.0f);
    // The idle's data is swapped for a pose with a known root height, which the init has to
    // subtract from the grab's path.
    idle->data->rawData[0] = standing;
    xAnimState* s = xAnimTableNewState(table, "LedgeGrab01", kAnimStateDefault, 0x80, 2.0f, nullptr, nullptr, 0,
                                       nullptr, nullptr, nullptr, nullptr, nullptr);
    void* raw = rootPath(anims, {0, 0, 0}, {0, 1.5f, 0.4f}, 0.8f);
    xAnimTableAddFileID(table, xAnimFileNew(raw, "LedgeGrab01", 0, nullptr), s->id, 0, 0);
    // Flags and offset start at values the init must replace; left at zero, they could not show
    // that it wrote them.
    s->data->flags = 0x7FF;
    s->data->timeOffset = 0.2f;
    // The character has to be standing in the idle when the init runs, since the pose it is in
    // supplies the height to take out.
    xAnimPlaySetState(model.anim->single, idle, 0.0f);
    const xVec3 stand = rootAt(standing, 0.0f);

    zLedgeGrabParams lp = {};
    PlayerLedgeInit(&lp, &model);
    // 30 samples a second over 0.8 s, laid from where the character stands.
    EXPECT_EQ(lp.sampleCount, 25);
    // The duration is in played time: 0.8 s at speed 2 is 0.4 s.
    EXPECT_NEAR(lp.grabDuration, 0.4f, 1e-5f);
    EXPECT_NEAR(lp.rootSamples[0].y, -stand.y, 1e-3f);
    EXPECT_NEAR(lp.rootSamples[24].y, 1.5f - stand.y, 1e-3f);
    // 25 samples make 24 steps, so sample 12 is the middle of the path, half of the 0.4 ahead.
    EXPECT_NEAR(lp.rootSamples[12].z, 0.2f, 1e-3f);
    // The reach is the whole forward travel of the root, which replaces the 0.1 used without an
    // animation.
    EXPECT_NEAR(lp.grabReach, 0.4f, 1e-3f);
    EXPECT_FLOAT_EQ(lp.yawBlendTime, 0.2f);
    // The animation itself no longer moves the root (but for the standing
    // pose taken out), the file plays whole.
    for (float t : {0.0f, 0.4f, 0.8f}) EXPECT_NEAR(rootAt(raw, t).y, -stand.y, 1e-3f) << t;
    EXPECT_NEAR(rootAt(raw, 0.8f).z, 0.0f, 1e-3f);
    EXPECT_EQ(s->data->flags, 0x088u);
    EXPECT_EQ(s->data->timeOffset, 0.0f);
    EXPECT_NEAR(s->data->duration, 0.8f, 1e-5f);

    // A second reset keeps the path and adjusts nothing again.
    s->speed = 1.0f;
    // The same parameters are passed again, because the path now exists only there; sampling the
    // flattened animation anew would lose it. The duration does follow the new speed: 0.8 s at
    // speed 1.
    PlayerLedgeInit(&lp, &model);
    EXPECT_EQ(lp.sampleCount, 25);
    EXPECT_NEAR(lp.rootSamples[24].y, 1.5f - stand.y, 1e-3f);
    EXPECT_NEAR(lp.grabDuration, 0.8f, 1e-5f);
    EXPECT_NEAR(rootAt(raw, 0.8f).y, -stand.y, 1e-3f);
}
}  // namespace

namespace {
// The gap closes in proportion to the time within the window of 0.2 s: 0.05 gives 0.25. From the
// window's end on it stays at 1.
struct CarryCase {
    float time;
    float lerp;  // how far the pick-up has closed the gap
};
class CarryPose : public PlayerTest, public ::testing::WithParamInterface<CarryCase> {};

// The load sits on the hold state's load bone a frame ahead, in the player's
// frame; during the grab window it is still short of the bone by what the
// player has not yet closed.
TEST_P(CarryPose, TheLoadRidesTheHoldBoneShortOfItByTheGapLeft)
{
    const CarryCase& c = GetParam();
    animwrite::SkbAnim a;
    animwrite::BoneKey r, b0, b1;
    // The root has a single key and stands still, so the load's movement comes from the second
    // bone alone.
    r.time = b0.time = 0.0f;
    b1.time = 0.5f;
    b0.tran[1] = 0.3f, b0.tran[2] = 0.75f;
    b1.tran[1] = 1.6f, b1.tran[2] = 0.6f;
    a.bones = {{r}, {b0, b1}};
    std::string error;
    anims.push_back(animwrite::skbAnimation(a, &error));
    std::vector<uint8_t>& data = anims.back();
    ASSERT_TRUE(iAnimSKBPrepare(data.data(), uint32_t(data.size()))) << error;
    xAnimState* item = xAnimTableNewState(table, "Carry_PickupItem", kAnimStateLoop, 0, 1.0f, nullptr, nullptr, 0,
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
    xAnimTableAddFileID(table, xAnimFileNew(data.data(), "Carry_PickupItem", 0, nullptr), item->id, 0, 0);

    xMat4x3 player;
    // The player is turned by an angle that lines up with no axis, so leaving out the rotation
    // would show in x and z.
    xMat3x3RotY(&player, 1.2f);
    player.pos = {2.0f, 0.5f, 1.0f};
    // With an identity hold matrix and no offset, only the bone and the remaining gap decide the
    // result.
    xMat4x3Identity(&globals.carryHold);
    globals.carryOffset = {0.0f, 0.0f, 0.0f};
    globals.grabOffset = {0.1f, -0.2f, 0.4f};
    globals.grabLerpStart = 0.0f;
    globals.grabLerpEnd = 0.2f;
    EXPECT_FLOAT_EQ(zEntPlayer_GrabLerp(c.time), c.lerp);

    xMat4x3 got;
    zEntPlayer_CarryPose(item, c.time, player, &got);
    // The pose is taken one frame of about 1/30 s ahead. At time 0 that is u = 0.067, which puts
    // the bone at y = 0.387 and z = 0.74. Even the last row stays inside the half second of keys.
    const float u = (c.time + 0.0333667f) / 0.5f;
    const xVec3 bone = {0.0f, 0.3f + 1.3f * u, 0.75f - 0.15f * u};
    xVec3 want;
    xMat4x3Toworld(&want, &player, &bone);
    // The gap is subtracted in world axes, after the bone has been turned with the player. At 0.05
    // s three quarters of it are left: (0.075, -0.15, 0.3).
    want -= globals.grabOffset * (1.0f - c.lerp);
    EXPECT_NEAR(got.pos.x, want.x, 1e-3f);
    EXPECT_NEAR(got.pos.y, want.y, 1e-3f);
    EXPECT_NEAR(got.pos.z, want.z, 1e-3f);
    EXPECT_NEAR(got.at.dot(player.at), 1.0f, 1e-5f);  // turned with the player
    // The window is global, so it is closed again for the tests that follow.
    globals.grabLerpStart = globals.grabLerpEnd = 0.0f;
}

INSTANTIATE_TEST_SUITE_P(Table, CarryPose,
                         ::testing::Values(CarryCase{0.0f, 0.0f}, CarryCase{0.05f, 0.25f}, CarryCase{0.15f, 0.75f},
                                           CarryCase{0.2f, 1.0f}, CarryCase{0.4f, 1.0f}));

TEST_F(PlayerTest, WithoutAGrabWindowTheLoadIsOnTheBoneAndWithoutABoneOnThePlayer)
{
    globals.grabLerpStart = globals.grabLerpEnd = 0.0f;
    // A window of no width counts as finished even at time 0, and must not lead to a division by
    // its length.
    EXPECT_FLOAT_EQ(zEntPlayer_GrabLerp(0.0f), 1.0f);
    xMat4x3 player;
    xMat4x3Identity(&player);
    player.pos = {1.0f, 2.0f, 3.0f};
    xMat4x3Identity(&globals.carryHold);
    globals.grabOffset = {5.0f, 5.0f, 5.0f};  // spent: the window is over
    globals.carryOffset = {0.0f, 0.5f, 0.0f};
    xMat4x3 got;
    // With no state there is no bone to follow, so the load sits at the player's position plus the
    // carry offset: 2 + 0.5 = 2.5 in height.
    zEntPlayer_CarryPose(nullptr, 0.0f, player, &got);
    EXPECT_FLOAT_EQ(got.pos.x, 1.0f);
    EXPECT_FLOAT_EQ(got.pos.y, 2.5f);
    EXPECT_FLOAT_EQ(got.pos.z, 3.0f);
    globals.grabOffset = globals.carryOffset = {0.0f, 0.0f, 0.0f};
}
}  // namespace
