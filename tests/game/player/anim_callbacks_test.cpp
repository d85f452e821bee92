// What the player's animation callbacks do to the player and the game.
#include <cmath>

#include "game/player/zEntPlayerAnim.h"
#include "game/shell/zGame.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zSurface.h"
#include "tests/game/player/player_fixture.h"

namespace playertest {
namespace {

// Packs four characters into an id with the first in the top byte: "B101" gives 0x42313031. The
// casts to uint8_t keep a character above 127 from spreading its sign over the other bytes.
uint32_t SceneId(const char (&id)[5])
{
    return (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) | (uint32_t(uint8_t(id[2])) << 8) |
           uint32_t(uint8_t(id[3]));
}

void expectVec(const xVec3& got, const xVec3& want)
{
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

// The callbacks return nothing and work on the player and on globals, so each test sets those,
// runs a callback through call() and reads them back. What a test leaves in the globals would
// reach the next one, which is why SetUp and TearDown clear them.
class AnimCallbacks : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        place({0, 0, 0});
        gWaitingToAutoSave = 0;
        player_hit = player_hit_anim = player_dead_anim = 0;
    }
    void TearDown() override
    {
        gWaitingToAutoSave = 0;
        // Tests point this at a ball of their own, and the wall surface below at the fixture's
        // props. Both are gone by the next test, so neither pointer may stay.
        boulderVehicle = nullptr;
        sWallJumpResult = 0;
        sWallCollisionSurface = nullptr;
        tslide_inair_tmr = 0.0f;
        tslide_dir = {0, 0, 0};
        PlayerTest::TearDown();
    }
    // Passes no transition, so a callback tested here must not need one. An animation is given
    // only to those that read its time or speed.
    void call(xAnimTransitionCallback cb, xAnimSingle* single = nullptr) { cb(nullptr, single, player()); }
    // Faces the model along a yaw.
    void face(float yaw)
    {
        // Yaw 0 looks along +z and a quarter turn along +x.
        mats[0].right = {std::cos(yaw), 0, -std::sin(yaw)};
        mats[0].up = {0, 1, 0};
        mats[0].at = {std::sin(yaw), 0, std::cos(yaw)};
    }
};

TEST_F(AnimCallbacks, SuccessiveHitsCycleTheFiveHitAnimations)
{
    // Indexed by the animation number, which starts at 1, so slot 0 is never called.
    xAnimTransitionCallback byAnim[] = {nullptr, Hit01CB, Hit02CB, Hit03CB, Hit04CB, Hit05CB};
    player_hit_anim = 1;
    // Each callback leaves the number of the next animation, which picks the callback for the
    // following round: from 1 it goes to 2, and after 5 back to 1.
    const int32_t want[] = {2, 3, 4, 5, 1, 2, 3};
    for (int32_t w : want) {
        player_hit = 1;
        call(byAnim[player_hit_anim]);
        EXPECT_EQ(player_hit, 0);
        EXPECT_EQ(player_hit_anim, w);
    }
}

TEST_F(AnimCallbacks, ABowlFromStandingStillLaunchesAtTheLeastSpeedAlongTheFacing)
{
    globals.BubbleBowlMinSpeed = 5.0f;
    last_update_dt = 1.0f / 60.0f;
    // A quarter turn, so the launch must come out along x; a launch that ignored the facing would
    // show up in z.
    face(1.5707963f);
    frame()->vel = {0, -1, 0};
    // Values the callback must overwrite: it marks the windup as over with -1 and takes back the
    // request to bowl.
    sBubbleBowlLastWindupTime = 0.7f;
    sShouldBubbleBowl = 1;
    call(BbowlCB);
    EXPECT_FLOAT_EQ(globals.bowlLaunchSpeed, 5.0f);
    EXPECT_NEAR(frame()->vel.x, 5.0f, 1e-5f);
    EXPECT_EQ(frame()->vel.y, -1.0f);  // left alone
    EXPECT_NEAR(frame()->vel.z, 0.0f, 1e-5f);
    EXPECT_EQ(globals.bowlRolling, 1);
    EXPECT_EQ(sShouldBubbleBowl, 0);
    EXPECT_EQ(sBubbleBowlLastWindupTime, -1.0f);
}

TEST_F(AnimCallbacks, ABowlOnTheRunKeepsItsSpeed)
{
    globals.BubbleBowlMinSpeed = 5.0f;
    last_update_dt = 0.5f;
    frame()->oldmat.pos = {0, 0, 0};
    // A move of length 5 in half a second, well over the least speed of 5.
    frame()->mat.pos = {3, 0, 4};  // 10 a second
    call(BbowlCB);
    EXPECT_FLOAT_EQ(globals.bowlLaunchSpeed, 10.0f);
    // The whole speed goes along the facing, +z, and not along the (3, 0, 4) that was moved.
    EXPECT_NEAR(frame()->vel.z, 10.0f, 1e-5f);
    // No time passed: the least speed rather than a division by zero.
    last_update_dt = 0.0f;
    call(BbowlCB);
    EXPECT_FLOAT_EQ(globals.bowlLaunchSpeed, 5.0f);
}

TEST_F(AnimCallbacks, ACollectibleInABossBattleDefersTheAutosave)
{
    struct {
        const char scene[5];
        uint8_t enabled;
        int32_t waiting;
    } cases[] = {{"B101", 1, 1}, {"B303", 1, 1}, {"TEST", 1, 0}, {"B101", 0, 0}};
    // Only the boss scenes with autosave enabled are left waiting; an ordinary scene, or autosave
    // switched off, is not.
    for (const auto& c : cases) {
        scene.id = SceneId(c.scene);
        globals.autoSaveEnabled = c.enabled;
        gWaitingToAutoSave = 0;
        call(SpatulaGrabCB);
        EXPECT_EQ(gWaitingToAutoSave, c.waiting) << c.scene << int(c.enabled);
        // Cleared between the two callbacks, since both set it: otherwise the second check could
        // pass on the first one's result.
        gWaitingToAutoSave = 0;
        // Takes control away under the collectible's own bit, so that the stop callback has
        // something to give back.
        zEntPlayerControlOff(CONTROL_OWNER_SPATULA);
        call(SpatulaGrabStopCB);
        EXPECT_EQ(gWaitingToAutoSave, c.waiting) << c.scene << int(c.enabled);
        EXPECT_EQ(globals.controlOffMask & CONTROL_OWNER_SPATULA, 0u);
    }
}

TEST_F(AnimCallbacks, ACollectibleStopsThePlayerButLetsItFall)
{
    sSpatulaGrabbed = 1;
    globals.knockBackTimer = globals.knockAirTimer = 1.0f;
    // An upward speed is dropped with the rest. In the second half the same callback keeps the -2,
    // so a falling player goes on falling.
    frame()->vel = {3, 2, 4};
    call(SpatulaGrabCB);
    expectVec(frame()->vel, {0, 0, 0});
    EXPECT_EQ(sSpatulaGrabbed, 0);
    EXPECT_EQ(globals.knockBackTimer, 0.0f);
    EXPECT_EQ(globals.knockAirTimer, 0.0f);
    frame()->vel = {3, -2, 4};
    call(SpatulaGrabCB);
    expectVec(frame()->vel, {0, -2, 0});
}

TEST_F(AnimCallbacks, DefeatAndGoo)
{
    gCurrentPlayer = ePlayer_Orlup;
    // Each defeat adds one to the count, which SetUp put at 0, whichever character is playing.
    call(DefeatedCB);
    call(DefeatedCB);
    EXPECT_EQ(player_dead_anim, 2);
    gCurrentPlayer = ePlayer_Wexley;
    call(DefeatedCB);  // no debris asset: the character stays whole
    EXPECT_EQ(player_dead_anim, 3);
    EXPECT_TRUE(xEntIsVisible(player()));

    globals.health = 3;
    // Takes all three health points at once, and control with them.
    call(GooDeathCB);
    EXPECT_EQ(globals.health, 0u);
    EXPECT_EQ(globals.hurtTimer, 10.0f);
    EXPECT_EQ(sPlayerDiedLastTime, 1);
    EXPECT_TRUE(globals.controlOffMask & CONTROL_OWNER_GLOBAL);
}

TEST_F(AnimCallbacks, TheBashHangsThenDrives)
{
    globals.BBashDelay = 0.1f;
    frame()->mat.pos.y = 2.0f;
    frame()->vel = {1, 5, 1};
    // Added to the player's height for the start of the bash: 2.0 + 0.1 = 2.1.
    sPlayerCollAdjust = 0.1f;
    bbash_hit = 1;
    call(BubbleBashCB);
    EXPECT_EQ(frame()->vel.y, 0.0f);
    EXPECT_FLOAT_EQ(bbash_start_ht, 2.1f);
    // The timer starts at minus the delay, not at zero.
    EXPECT_EQ(bbash_tmr, -0.1f);
    EXPECT_EQ(bbash_end_tmr, 0.25f);
    EXPECT_EQ(globals.jumpState, 2);
    EXPECT_EQ(bbash_hit, 0u);
    // TearDown does not reset this, and later tests would have their heights shifted by it.
    sPlayerCollAdjust = 0.0f;

    globals.BBounceSpeed = 12.0f;
    // The drive replaces the vertical speed with the full bounce speed downward; the bounce
    // callback after it stops the player and clears the hit.
    call(BBounceAttackCB);
    EXPECT_EQ(frame()->vel.y, -12.0f);
    bbounce_hit = 1;
    call(BubbleBounceCB);
    expectVec(frame()->vel, {0, 0, 0});
    EXPECT_EQ(bbounce_hit, 0u);
}

TEST_F(AnimCallbacks, JumpsStartWithTheCharactersParameters)
{
    frame()->mat.pos.y = 1.5f;
    globals.canJump = 1;
    call(JumpCB);
    EXPECT_EQ(frame()->vel.y, globals.playerSettings->Jump.impulse);
    EXPECT_EQ(globals.canJump, 0);
    EXPECT_EQ(globals.hasJumped, 1);
    EXPECT_EQ(globals.startJump, 1.5f);
    // A first jump sets both start heights. The double jump below moves only startDouble, to 3.0,
    // and startJump stays at 1.5.
    EXPECT_EQ(globals.startDouble, 1.5f);

    // Works the impulse out from the double jump's parameters first, so that the value the
    // callback must copy is there to compare with.
    CalcJumpImpulse(&globals.playerSettings->Double, globals.playerSettings);
    globals.canDoubleJump = 1;
    globals.bounceRequest = 1;
    frame()->mat.pos.y = 3.0f;
    call(DblJumpCB);
    EXPECT_EQ(frame()->vel.y, globals.playerSettings->Double.impulse);
    EXPECT_EQ(globals.canDoubleJump, 0);
    EXPECT_EQ(globals.doubleJumped, 1);
    EXPECT_EQ(globals.bounceRequest, 0);
    EXPECT_EQ(globals.startDouble, 3.0f);
    EXPECT_EQ(globals.startJump, 1.5f);
}

TEST_F(AnimCallbacks, ADoubleJumpOffATrackKeepsTheTracksSpeed)
{
    update_dt = 0.1f;
    update_motion = {0.6f, 0, 0};  // 6 a second along x
    tslide_dir = {1, 0, 0};
    struct {
        float boost;
        float dx;
    } cases[] = {{10.0f, 6.0f}, {5.0f, 0.0f}};
    for (const auto& c : cases) {
        globals.SlideVelDblBoost = c.boost;
        // Above zero means the player has only just left a track; the last part sets it to 0 and
        // gets no extra speed.
        tslide_inair_tmr = 0.05f;
        tslide_dbl_tmr = 0.0f;
        frame()->vel = {0, 0, 0};
        call(DblJumpCB);
        EXPECT_NEAR(frame()->vel.x, c.dx, 1e-5f) << c.boost;
        EXPECT_EQ(tslide_dbl_tmr, c.dx != 0.0f ? 0.1f : 0.0f);
    }
    // Off a track nothing is added.
    tslide_inair_tmr = 0.0f;
    globals.SlideVelDblBoost = 10.0f;
    frame()->vel = {0, 0, 0};
    call(DblJumpCB);
    EXPECT_EQ(frame()->vel.x, 0.0f);
}

TEST_F(AnimCallbacks, TheTongueDoubleJumpSpeedsUpFromWhereItLeftOff)
{
    xAnimFile file = {};
    file.duration = 1.0f;
    xAnimState st = {};
    st.data = &file;
    xAnimSingle single = {};
    single.state = &st;
    single.time = 0.4f;
    single.currentSpeed = 1.0f;
    // With the animation 0.4 into its length of 1.0 the factor is 1.76. It is stored as well as
    // applied, because the spin callback below uses it again: 2.0 * 1.76 = 3.52. The jump callback
    // therefore has to come first.
    call(TongueDblJumpCB, &single);
    EXPECT_FLOAT_EQ(sTongueDblSpeedMult, 1.1f * 1.6f);
    EXPECT_FLOAT_EQ(single.currentSpeed, 1.76f);
    single.currentSpeed = 2.0f;
    call(TongueDblSpinCB, &single);
    EXPECT_FLOAT_EQ(single.currentSpeed, 3.52f);
}

TEST_F(AnimCallbacks, TheLedgeGrabTakesTheYawNearestTheLedge)
{
    zLedgeGrabParams& ledge = globals.playerSettings->ledge;
    const float pi = 3.14159265f;
    // The yaw is moved by whole turns until it lies within half a turn of the heading. For heading
    // 2, yaw -2 is 4 away, so a turn is added: 4.28, only 2.28 away. Exactly half a turn either
    // way comes out as +pi.
    struct {
        float heading, yaw, want;
    } cases[] = {
        {0.0f, 4.0f, 4.0f - 2 * pi}, {0.0f, -pi, pi}, {0.0f, pi, pi}, {0.0f, 3 * pi, pi}, {2.0f, -2.0f, -2.0f + 2 * pi},
    };
    for (const auto& c : cases) {
        ledge.ledgeHeading = c.heading;
        // A value the callback never leaves, so that the 1e-5 below must have been written in this
        // round.
        ledge.grabMarker = -1.0f;
        frame()->rot.angle = c.yaw;
        call(LedgeGrabCB);
        EXPECT_NEAR(ledge.ledgeYaw, c.want, 1e-4f) << c.heading << " " << c.yaw;
        EXPECT_EQ(ledge.grabMarker, 1e-5f);
    }
    globals.jumpState = 2;
    globals.airTime = 1.0f;
    idle_tmr = 3.0f;
    call(LedgeFinishCB);
    EXPECT_EQ(globals.jumpState, 1);
    EXPECT_EQ(globals.airTime, 0.0f);
    EXPECT_EQ(idle_tmr, 0.0f);
}

TEST_F(AnimCallbacks, TheIdleRotationAndTracks)
{
    idle_tmr = 6.0f;
    player_idle_anim = 4;
    call(InactiveCB);
    EXPECT_EQ(player_idle_anim, 5);
    EXPECT_EQ(idle_tmr, 0.0f);
    // The player counts as falling but gets the jump back, and so can still jump off after leaving
    // the track.
    call(TrackFallCB);
    EXPECT_EQ(globals.jumpState, 2);
    EXPECT_EQ(globals.canJump, 1);
    gCurrentPlayer = ePlayer_Kessra;
    // Taken away first, to show that sliding on a track gives this character the double jump back.
    globals.canDoubleJump = 0;
    call(SlideTrackCB);
    EXPECT_EQ(globals.canDoubleJump, 1);
    gCurrentPlayer = ePlayer_Wexley;
}

// A wall ahead of the airborne player, with or without the wall-jump flag on
// its surface.
class WallJump : public AnimCallbacks {
protected:
    // A raw surface asset: the callbacks read the flags at 0x0F, and the height and push factors
    // at 0x11C and 0x120.
    uint8_t surfAsset[0x12C] = {};
    zSurfaceProps props = {};
    xSurface surf = {};

    // Puts a box across the player's path with its near face at z = 0.8. The model keeps pointers
    // to surf, props and the asset bytes, so these are members and not locals.
    Prop& wall(uint8_t physicsFlags)
    {
        surfAsset[0x0F] = physicsFlags;
        const float height = 1.5f, push = 2.0f;
        std::memcpy(surfAsset + 0x11C, &height, 4);
        std::memcpy(surfAsset + 0x120, &push, 4);
        props.asset = surfAsset;
        surf.props = &props;
        Prop& p = box({-3, 0, 0.8f}, {3, 4, 2});
        p.model.surf = &surf;
        return p;
    }
    void SetUp() override
    {
        AnimCallbacks::SetUp();
        // A unit up, while the wall starts at 0: airborne, with wall in front.
        place({0, 1, 0});
    }
};

TEST_F(WallJump, AWallWithoutTheFlagOffersNoWallJump)
{
    wall(0);
    // Set beforehand, so that the check is seen to withdraw an earlier offer and not merely to
    // make none.
    sWallJumpResult = 1;
    DoWallJumpCheck();
    EXPECT_EQ(sWallJumpResult, 0u);
}

TEST_F(WallJump, AFlaggedWallIsJumpedOff)
{
    wall(0x20);
    DoWallJumpCheck();
    ASSERT_EQ(sWallJumpResult, 1u);
    EXPECT_NEAR(sWallNormal.z, -1.0f, 1e-4f);
    EXPECT_EQ(sWallCollisionSurface, &props);

    // The launch uses up the offer and enters phase 1; the second callback does the jump itself
    // and enters phase 2.
    call(WallJumpLaunchCallback);
    EXPECT_EQ(globals.wallJumpPhase, 1);
    EXPECT_EQ(sWallJumpResult, 0u);

    zPlayerSettings& ps = *globals.playerSettings;
    ps.Wall = {1.0f, 0.7f, 0.35f, 0.0f};
    ps.WallJumpVelocity = 4.0f;
    // Running into the wall. The jump replaces this speed and adds nothing to it: x ends at 0 and
    // z at -8, the wall's normal times the velocity 4 and the surface's push of 2.
    frame()->vel = {2, 0, 3};
    call(WallJumpCallback);
    // A copy, so that the surface's height factor of 1.5 does not change the player's own
    // parameters.
    zJumpParam want = ps.Wall;
    want.height *= 1.5f;
    CalcJumpImpulse(&want, nullptr);
    EXPECT_FLOAT_EQ(frame()->vel.y, want.impulse);
    EXPECT_NEAR(frame()->vel.x, 0.0f, 1e-5f);
    EXPECT_NEAR(frame()->vel.z, -8.0f, 1e-4f);
    EXPECT_EQ(globals.wallJumpPhase, 2);
    EXPECT_NEAR(mats[0].at.z, -1.0f, 1e-4f);  // faces away from the wall
    // The old position is brought level with the new one, so no movement is left between the two.
    expectVec(frame()->oldmat.pos, frame()->mat.pos);
}

TEST_F(WallJump, AWallLeaningMoreThanFifteenDegreesIsRefused)
{
    struct {
        // Ten degrees passes and twenty fails, leaning towards the player or away, which puts the
        // 15 degree limit between them on both sides.
        float degrees;
        uint32_t want;
    } cases[] = {{0.0f, 1}, {10.0f, 1}, {-10.0f, 1}, {20.0f, 0}, {-20.0f, 0}};
    Prop& p = wall(0x20);
    xMat4x3 lean;
    p.ent.bound.type = k_XBOUNDTYPE_OBB;
    p.ent.bound.box.box = {{3, 2, 0.6f}, {-3, -2, -0.6f}};
    p.ent.bound.mat = &lean;
    for (const auto& c : cases) {
        const float a = c.degrees * 3.14159265f / 180.0f;
        xMat4x3Identity(&lean);
        lean.up = {0, std::cos(a), std::sin(a)};
        lean.at = {0, -std::sin(a), std::cos(a)};
        // Centred 1.4 ahead with a half thickness of 0.6, so the near face is again at 0.8 when
        // upright and stays close to that when tilted.
        lean.pos = {0, 1.0f + kPlayerRadius, 1.4f};
        DoWallJumpCheck();
        EXPECT_EQ(sWallJumpResult, c.want) << c.degrees;
        if (c.want) {
            // The normal of a wall tilted by a has a vertical part of sin a, about 0.17 for 10
            // degrees. Its sign follows the direction of the lean, so only the size is compared.
            EXPECT_NEAR(std::fabs(sWallNormal.y), std::fabs(std::sin(a)), 1e-3f) << c.degrees;
        }
    }
}

TEST_F(AnimCallbacks, TheRideSwapsThePlayersHooksAndGivesThemBack)
{
    xEntBoulder ball = {};
    xModelInstance ballModel = {};
    xMat4x3 ballMat[2] = {};
    xEntFrame ballFrame = {};
    xMat4x3Identity(&ballMat[0]);
    ballModel.mat = ballMat;
    ball.ent.model = &ballModel;
    ball.ent.frame = &ballFrame;
    ball.ent.bound.type = k_XBOUNDTYPE_SPHERE;
    ball.ent.bound.sph.r = 0.5f;
    boulderVehicle = &ball.ent;
    boulderRollShouldStart = 1;
    mats[0].pos = {1, 2, 3};
    // The ball takes its start from the predicted movement: 4 along +z. It rolls about up cross
    // heading, which is +x, at speed over radius: 4 / 0.5 = 8.
    globals.predictHeading = {0, 0, 1};
    globals.predictSpeed = 4.0f;

    call(BoulderRollCB);
    EXPECT_FALSE(xEntIsVisible(player()));
    EXPECT_EQ(player()->update, zEntPlayer_BoulderVehicleUpdate);
    EXPECT_EQ(player()->move, zEntPlayer_BoulderVehicleMove);
    EXPECT_EQ(player()->render, zEntPlayer_BoulderVehicleRender);
    expectVec(ball.vel, {0, 0, 4});
    expectVec(ball.rotVec, {1, 0, 0});
    EXPECT_FLOAT_EQ(ball.angVel, 8.0f);
    expectVec(ballFrame.mat.pos, {1, 2.5f, 3});  // on the player, raised by its radius
    EXPECT_EQ(boulderRollShouldEnd, 0);

    // Ending the ride must undo every hook the start replaced, or the player would go on being
    // moved and drawn as the ball's rider.
    call(BoulderRollDoneCB);
    EXPECT_TRUE(xEntIsVisible(player()));
    EXPECT_EQ(player()->update, zEntPlayer_Update);
    EXPECT_EQ(player()->move, zEntPlayer_Move);
    EXPECT_EQ(player()->render, zEntPlayer_Render);
    EXPECT_EQ(boulderRollShouldStart, 0);
}

// The ball's events: Kill and Hit ask for the ride's end; every event then
// goes on to the boulder itself (Kill hides it and stops its update, Invisible
// hides it, Collision Off clears its check-by bit).
TEST_F(AnimCallbacks, TheBallsEventsEndTheRideAndReachTheBoulder)
{
    struct Case {
        uint32_t event;
        int32_t ends;
        bool visible, updating;
        uint8_t chkby;
    } cases[] = {{37, 1, false, false, 0}, {58, 1, true, true, 0x1C}, {4, 0, false, true, 0x1C},
                 {84, 0, true, true, 0x0C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // A new ball for each event, because hiding, stopping and cleared bits would otherwise
        // carry over into the next row.
        xEntBoulder ball = {};
        xEntAsset asset = {};
        xEntBoulderAsset part = {};
        part.mass = 1.0f;
        ball.ent.asset = &asset;
        ball.basset = &part;
        ball.hitpoints = 5;
        ball.ent.base.baseType = 47;
        ball.ent.base.flags = XBASE_ENABLED | XBASE_ENTITY;
        ball.ent.chkby = 0x1C;
        ball.ent.update = zEntPlayer_Update;  // any update: it is the ball's own
        xEntShow(&ball.ent);
        boulderRollShouldEnd = 0;
        EXPECT_EQ(BoulderVEventCB(nullptr, &ball.ent.base, c.event, nullptr, nullptr), 1);
        EXPECT_EQ(boulderRollShouldEnd, c.ends);
        EXPECT_EQ(xEntIsVisible(&ball.ent), c.visible);
        EXPECT_EQ(ball.ent.update != nullptr, c.updating);
        // Collision Off takes only the 0x10 bit out of 0x1C, which leaves 0x0C, while Kill clears
        // them all.
        EXPECT_EQ(ball.ent.chkby, c.chkby);
    }
    // TearDown leaves this alone, so the request must not reach a later test.
    boulderRollShouldEnd = 0;
}

}  // namespace
}  // namespace playertest
