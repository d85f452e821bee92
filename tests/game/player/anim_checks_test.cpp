// The player's transition conditions: a table of inputs and results, and the
// few conditions that keep state of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/anim/xAnim.h"
#include "engine/entity/xEntFrame.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/player/zEntPlayerLasso.h"
#include "game/scene/zScene.h"

namespace {

// Packs the four characters into one 32-bit id with the first in the top byte, so "TEST" becomes
// 0x54455354. The array reference accepts only five-char arrays, so a literal of any other length
// does not compile. The uint8_t casts keep a char with its top bit set from spreading sign bits
// over the other bytes.
uint32_t Scene(const char (&id)[5])
{
    return (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) | (uint32_t(uint8_t(id[2])) << 8) |
           uint32_t(uint8_t(id[3]));
}

// Calls the conditions directly, without building a table or running the engine. The objects that
// the conditions reach through pointers in globals and through sLassoInfo live in the fixture, so
// a test arranges its inputs by writing to them and then hands the condition to run().
class AnimChecks : public ::testing::Test {
protected:
    _tagxPad pad = {};
    zScene scene = {};
    xEntFrame frame = {};
    zLassoInfo lasso = {};
    xAnimTransition tran = {};
    xAnimState st = {};
    xAnimSingle single = {};

    void SetUp() override
    {
        // Has to come before the assignments below, since it would wipe the pointers they store.
        // It also clears characterSettings, so a jump height written by one table row is gone in
        // the next.
        std::memset(static_cast<void*>(&globals), 0, sizeof globals);
        pad = {};
        frame = {};
        lasso = {};
        tran = {};
        single = {};
        globals.playerSettings = &globals.characterSettings[0];
        globals.activePad = &pad;
        globals.sceneCur = &scene;
        globals.player.frame = &frame;
        // The clearing above leaves health at 0, which the defeat conditions take as defeated. A
        // living player is the neutral start for the other tests.
        globals.health = 3;
        scene.id = Scene("TEST");
        sLassoInfo = &lasso;
        // A value below zero means no hover is under way. The helicopter tests raise it to 1.
        lasso.hoverTimer = -1.0f;
        single.state = &st;
        st.name = "Idle01";
        Statics();
    }
    void TearDown() override
    {
        Statics();
        globals.activePad = nullptr;
        globals.sceneCur = nullptr;
        globals.player.frame = nullptr;
        sLassoInfo = nullptr;
    }
    // Resets player variables that live outside globals and so survive the memset. SetUp() calls
    // it so that a test does not inherit values, and TearDown() calls it so that none are left for
    // other tests in the same program. A new variable set by a test here needs its own reset,
    // either in this list or in the test.
    static void Statics()
    {
        surfSlickRatio = 0.0f;
        idle_tmr = 0.0f;
        player_idle_anim = 0;
        player_hit = player_hit_anim = player_dead_anim = 0;
        in_goo = 0;
        sSpatulaGrabbed = 0;
        sWallJumpResult = 0;
        sPlayerCollAdjust = 0.0f;
        bbash_hit = bbounce_hit = 0;
        bbash_tmr = 0.0f;
        sShouldBubbleBowl = 0;
        // Starts below any animation time, so the first windup frame cannot look like a wrap back
        // to an earlier time.
        sBubbleBowlLastWindupTime = -1.0f;
        tslide_inair_tmr = 0.0f;
        boulderVehicle = nullptr;
        boulderRollShouldStart = boulderRollShouldEnd = 0;
        bvTimeToIdle = 0.0f;
        sShouldMelee = 0;
        gReticleTarget = nullptr;
        sTypeOfTarget = 0;
    }
    // Uses the fixture's own transition and single, so a test sets tran.userFlags, single.time or
    // st.name beforehand to feed conditions that read them. The result is the raw return value,
    // which need not be 0 or 1.
    uint32_t run(xAnimTransitionConditionalCallback check) { return check(&tran, &single, &globals.player); }
};

// A row describes only what differs from the neutral start made by SetUp(): alive, standing on a
// normal floor, no button down, control on. The result is compared exactly with want.
struct Case {
    const char* what;
    xAnimTransitionConditionalCallback check;
    // These functions capture nothing, so they reach the pad, the frame and the lasso only through
    // globals and sLassoInfo. They must therefore run after SetUp() has set those pointers.
    std::function<void()> set;
    uint32_t want;
};

// It also serves as the lasso target and the swing target. It sits at namespace scope so that the
// functions in the table can take its address without capturing anything.
xEnt sBall;  // stands for the rolling-ball vehicle

// In these rows jumpState 0 is on the ground, 1 is off the ground without a jump and 2 is
// airborne, while moveMode 0 stands, 1 walks and 2 runs. Several rows come in pairs around a limit
// to pin which side it belongs to: a lift of 0.2 still allows the bash and 0.21 does not, and an
// upward speed of 0.001 is already the apex while 0.0011 is not.
const Case kCases[] = {
    // Locomotion.
    {"standing on a normal floor idles", IdleCheck, [] {}, 1},
    {"standing on a slick floor does not idle", IdleCheck, [] { surfSlickRatio = 0.3f; }, 0},
    {"standing on a slick floor slips", IdleSlipCheck, [] { surfSlickRatio = 0.3f; }, 1},
    {"left the ground without jumping still idles", IdleCheck, [] { globals.jumpState = 1; }, 1},
    {"airborne does not idle", IdleCheck, [] { globals.jumpState = 2; }, 0},
    {"a walking deflection walks", WalkCheck, [] { globals.moveMode = 1; }, 1},
    {"a running deflection does not walk", WalkCheck, [] { globals.moveMode = 2; }, 0},
    {"running on a slick floor slips", RunSlipCheck, [] { globals.moveMode = 2; surfSlickRatio = 1.0f; }, 1},
    {"walking on a slick floor slips too", RunSlipCheck, [] { globals.moveMode = 1; surfSlickRatio = 1.0f; }, 1},
    {"running on a slick floor is no plain run", RunAnyCheck, [] { globals.moveMode = 2; surfSlickRatio = 1.0f; }, 0},
    {"both moods: the victory run", RunVictoryCheck,
     [] { globals.moveMode = 2; globals.villainDefeatedTimer = globals.villainNearTimer = 1.0f; }, 1},
    {"both moods: no scared run", RunScaredCheck,
     [] { globals.moveMode = 2; globals.villainDefeatedTimer = globals.villainNearTimer = 1.0f; }, 0},
    {"both moods: no stoic run", RunStoicCheck,
     [] { globals.moveMode = 2; globals.villainDefeatedTimer = globals.villainNearTimer = 1.0f; }, 0},
    {"fear alone: the scared run", RunScaredCheck, [] { globals.moveMode = 2; globals.villainNearTimer = 0.1f; }, 1},
    {"a mood timer at 0 is off", RunCheck, [] { globals.moveMode = 2; globals.villainNearTimer = 0.0f; }, 1},
    {"the scared walk", WalkScaredCheck, [] { globals.moveMode = 1; globals.villainNearTimer = 2.0f; }, 1},
    {"the stoic walk in fear", WalkStoicCheck, [] { globals.moveMode = 1; globals.villainNearTimer = 2.0f; }, 0},
    {"the victory idle", IdleVictoryCheck, [] { globals.villainDefeatedTimer = 2.0f; }, 1},
    {"the scared idle gives way to victory", IdleScaredCheck,
     [] { globals.villainDefeatedTimer = 2.0f; globals.villainNearTimer = 2.0f; }, 0},
    {"inside the level there is no out-of-world run", RunOutOfWorldCheck, [] { globals.moveMode = 2; }, 0},
    {"any move", AnyMoveCheck, [] { globals.moveMode = 1; }, 1},
    {"any stop", AnyStopCheck, [] { globals.moveMode = 1; }, 0},

    // Landing.
    {"landing", LandCheck, [] {}, 1},
    {"no landing while left the ground", LandCheck, [] { globals.jumpState = 1; }, 0},
    {"a high landing", LandHighCheck, [] { globals.landedHigh = 1; }, 1},
    {"a running landing", LandRunCheck, [] { globals.moveMode = 2; }, 1},
    {"a walking landing is not running", LandRunCheck, [] { globals.moveMode = 1; }, 0},
    {"a landing on a track", LandTrackCheck, [] { globals.slideTrackLanded = 1.0f; }, 1},
    {"no plain landing on a track", LandNoTrackCheck, [] { globals.slideTrackLanded = 1.0f; }, 0},
    {"a slipping landing standing", LandSlipIdleCheck, [] { surfSlickRatio = 0.5f; }, 1},
    {"a slipping landing off a track", LandNoTrackSlipRunCheck, [] { globals.moveMode = 1; surfSlickRatio = 0.5f; }, 1},

    // The title character's moves.
    {"the spin button spins", BubbleSpinCheck, [] { globals.activePad->pressed = kPadTriangle; }, 1},
    {"no spin while control is off", BubbleSpinCheck,
     [] { globals.activePad->pressed = kPadTriangle; globals.controlOffMask = CONTROL_OWNER_TALK_BOX; }, 0},
    {"a held button is no press", BubbleSpinCheck, [] { globals.activePad->on = kPadTriangle; }, 0},
    {"the bash from a lift of 0.2", BubbleBashCheck,
     [] { globals.activePad->pressed = kPadSquare; sPlayerCollAdjust = 0.2f; }, 1},
    {"no bash from a higher lift", BubbleBashCheck,
     [] { globals.activePad->pressed = kPadSquare; sPlayerCollAdjust = 0.21f; }, 0},
    {"a bash that struck", BBashStrikeCheck, [] { bbash_hit = 1; }, 1},
    {"the bash ends at its time", BBashToJumpCheck, [] { globals.BBashTime = 0.3f; bbash_tmr = 0.3f; }, 1},
    {"the bash goes on before it", BBashToJumpCheck, [] { globals.BBashTime = 0.3f; bbash_tmr = 0.29f; }, 0},
    {"the bounce strikes on the ground", BBounceStrikeCheck, [] { globals.jumpState = 1; }, 1},
    {"no bowl without the ability", BbowlCheck, [] { globals.activePad->pressed = kPadO; }, 0},
    {"the bowl with the ability", BbowlCheck, [] { globals.activePad->pressed = kPadO; globals.BubbleBowl = 1; }, 1},
    {"the bowl does not recover at once", BbowlRecoverWalkCheck,
     [] { globals.moveMode = 1; globals.BubbleBowlMinRecoverTime = 0.2f; }, 0},

    // Jumps.
    {"a jump", JumpCheck, [] { globals.canJump = 1; globals.activePad->pressed = kPadJump; }, 1},
    {"no jump without leave", JumpCheck, [] { globals.activePad->pressed = kPadJump; }, 0},
    {"the apex at 0.001", JumpApexCheck, [] { globals.player.frame->vel.y = 0.001f; }, 1},
    {"the apex below it", JumpApexCheck, [] { globals.player.frame->vel.y = 0.0f; }, 1},
    {"the apex when falling", JumpApexCheck, [] { globals.player.frame->vel.y = -7.0f; }, 1},
    {"no apex at 0.0011", JumpApexCheck, [] { globals.player.frame->vel.y = 0.0011f; }, 0},
    {"a bounce asked for", BounceCheck, [] { globals.bounceRequest = 1; }, 1},
    {"a double jump", DblJumpCheck,
     [] { globals.playerSettings->Double.height = 1.0f; globals.canDoubleJump = 1; globals.activePad->pressed = kPadJump; },
     1},
    {"a double jump gives way to a pending wall jump", DblJumpCheck,
     [] {
         // The height, the permission and the button are all in place here, so the pending wall
         // jump alone turns the result to 0. The row before it has the same inputs without
         // sWallJumpResult and gives 1.
         globals.playerSettings->Double.height = 1.0f;
         globals.canDoubleJump = 1;
         globals.activePad->pressed = kPadJump;
         sWallJumpResult = 1;
     },
     0},
    {"no double jump without its height", DblJumpCheck,
     [] { globals.canDoubleJump = 1; globals.activePad->pressed = kPadJump; }, 0},
    {"a wall jump", WallJumpLaunchCheck,
     [] {
         // The height, an earlier jump, the button and a wall jump result are set together. The
         // next row leaves out hasJumped alone and gets 0.
         globals.playerSettings->Wall.height = 1.0f;
         globals.hasJumped = 1;
         globals.activePad->pressed = kPadJump;
         sWallJumpResult = 1;
     },
     1},
    {"no wall jump without a jump first", WallJumpLaunchCheck,
     [] { globals.playerSettings->Wall.height = 1.0f; globals.activePad->pressed = kPadJump; sWallJumpResult = 1; }, 0},
    {"falling when airborne", FallCheck, [] { globals.jumpState = 2; }, 1},
    {"no fall when left the ground", FallCheck, [] { globals.jumpState = 1; }, 0},
    {"outside the helicopter a held button still falls", FallCheck,
     [] {
         // The state's name is still "Idle01" here, so the held button and the running hover timer
         // do not hold off the fall. They do so in the helicopter states, which have a test of
         // their own further down.
         globals.jumpState = 2;
         globals.activePad->on = kPadJump;
         sLassoInfo->hoverTimer = 1.0f;
     },
     1},

    // Tracks, ledges, the ride.
    {"on a track", SlideTrackCheck, [] { globals.slideTrackFlags = 0x1; }, 1},
    {"off a track and landed", NoslideTrackCheck, [] { globals.slideTrackFlags = 0x2; }, 1},
    {"off a track in the air", TrackFallCheck, [] { globals.jumpState = 2; }, 1},
    {"a jump just after a track", TrackPrefallJumpCheck,
     [] { globals.canJump = 1; globals.activePad->pressed = kPadJump; tslide_inair_tmr = 0.2f; }, 1},
    {"no jump long after a track", TrackPrefallJumpCheck,
     [] { globals.canJump = 1; globals.activePad->pressed = kPadJump; tslide_inair_tmr = 0.25f; }, 0},
    {"a ledge offered", LedgeGrabCheck, [] { globals.playerSettings->ledge.grabMarker = -1.0f; }, 1},
    {"no ledge", LedgeGrabCheck, [] {}, 0},
    {"the ride starts with its ball", BoulderRollCheck, [] { boulderRollShouldStart = 1; boulderVehicle = &sBall; }, 1},
    {"no ride without a ball", BoulderRollCheck, [] { boulderRollShouldStart = 1; }, 0},
    {"the ride rolls on", BoulderRollMoveCheck, [] { bvTimeToIdle = 1.0f; boulderVehicle = &sBall; }, 1},
    {"the ride idles", BoulderRollIdleCheck, [] { boulderVehicle = &sBall; }, 1},

    // Hits, defeat, goo, the collectible.
    {"the hit chosen", Hit03Check, [] { player_hit = 1; player_hit_anim = 3; }, 1},
    {"not another hit", Hit02Check, [] { player_hit = 1; player_hit_anim = 3; }, 0},
    {"no hit taken", Hit03Check, [] { player_hit_anim = 3; }, 0},
    {"goo", GooCheck, [] { in_goo = 1; }, 1},
    {"no goo in a cutscene", GooCheck, [] { in_goo = 1; globals.controlOffMask = CONTROL_OWNER_CUTSCENE; }, 0},
    {"the collectible", SpatulaGrabCheck, [] { sSpatulaGrabbed = 1; }, 1},

    // The second and third characters.
    {"a grab found", OrlupGrabCheck, [] { sGrabFound = 1; }, 1},
    {"nothing carried", OrlupGrabKill, [] {}, 1},
    {"the helicopter when ready", LCopterCheck,
     [] { globals.jumpState = 2; sLassoInfo->copterReady = 1; globals.activePad->pressed = kPadJump; }, 1},
    {"no helicopter on the ground", LCopterCheck,
     [] { sLassoInfo->copterReady = 1; globals.activePad->pressed = kPadJump; }, 0},
    {"melee", MeleeCheck, [] { sShouldMelee = 1; }, 1},
    {"no lasso without a target", LassoStartCheck, [] {}, 0},
    {"any other object can be roped", LassoStartCheck, [] { sLassoInfo->target = &sBall; }, 1},
    {"the target lost", LassoLostTargetCheck, [] {}, 1},
    {"a failed lasso idles", LassoFailIdleCheck, [] {}, 1},
    {"a swing begins in the air", LassoSwingBeginCheck,
     [] { sLassoInfo->swingTarget = &sBall; globals.jumpState = 2; }, 1},
    {"a swing released when its hitch is hidden", LassoSwingReleaseCheck, [] { sLassoInfo->swingTarget = &sBall; }, 1},
    {"never about to destroy", LassoAboutToDestroyCheck, [] {}, 0},

    // Talking: nobody talks.
    {"no talk", TalkCheck, [] {}, 0},
    {"talk done", TalkDoneCheck, [] {}, 1},
};

TEST_F(AnimChecks, ATableOfInputs)
{
    for (const Case& c : kCases) {
        // The framework calls SetUp() once per test, not once per row. Without this call a row
        // would keep the buttons, timers and flags of the rows before it.
        SetUp();
        // The ball lies outside the fixture, so SetUp() does not clear it.
        sBall = {};
        c.set();
        // An expectation rather than an assertion, so one wrong row does not hide the results of
        // the rows after it.
        EXPECT_EQ(run(c.check), c.want) << c.what;
    }
}

// The variant plays once the timer has reached 5 and the running number, taken modulo the count,
// equals the transition's place. With a count of 20 and place 7, the numbers 7, 27 and 47 match
// and 8 does not, while a timer of 4.99 is too early even for 7.
TEST_F(AnimChecks, TheIdleVariantNextInTurnAfterFiveSeconds)
{
    // The count of variants goes in the upper 16 bits and this transition's place in the lower 16.
    tran.userFlags = (20u << 16) | 7;
    struct {
        float timer;
        int32_t anim;
        uint32_t want;
    } cases[] = {{5.0f, 7, 1}, {5.0f, 27, 1}, {4.99f, 7, 0}, {5.0f, 8, 0}, {100.0f, 47, 1}};
    for (const auto& c : cases) {
        idle_tmr = c.timer;
        player_idle_anim = c.anim;
        EXPECT_EQ(run(InactiveCheck), c.want) << c.timer << " " << c.anim;
    }
    // A transition without a turn count takes part in no turn.
    tran.userFlags = 7;
    // The timer and the number would both fit place 7, so the missing count is what refuses. A
    // count of 0 must be caught before the remainder is taken, because an integer remainder by
    // zero is undefined.
    idle_tmr = 10.0f;
    player_idle_anim = 7;
    EXPECT_EQ(run(InactiveCheck), 0u);
    EXPECT_EQ(run(InactiveFinishedCheck), 1u);
}

// The conditions share one number, player_dead_anim, and each compares its own place with that
// number modulo the count. At most one can hold, so the order in which the engine tries them does
// not decide the defeat.
TEST_F(AnimChecks, OnlyOneDefeatAnimationIsChosen)
{
    // The order matters: the index in this array is the remainder that the condition answers to.
    xAnimTransitionConditionalCallback defeats[] = {Defeated01Check, Defeated02Check, Defeated03Check,
                                                    Defeated04Check, Defeated05Check};
    globals.health = 0;
    // For defeats, userFlags is the plain count, not a count and a place as for the idle variants.
    // Here 6 mod 4 is 2, which selects the third condition. The fifth cannot match a count of 4,
    // whose largest remainder is 3.
    tran.userFlags = 4;
    player_dead_anim = 6;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(run(defeats[i]), i == 2 ? 1u : 0u) << i + 1;
    // Alive: none.
    globals.health = 1;
    for (auto* d : defeats) EXPECT_EQ(run(d), 0u);
    // A transition without a count never divides by it.
    globals.health = 0;
    tran.userFlags = 0;
    for (auto* d : defeats) EXPECT_EQ(run(d), 0u);
}

// The condition remembers the animation time of its previous call in sBubbleBowlLastWindupTime,
// and a smaller time now means the looping windup has wrapped. It fires when a wrap and a release
// come together, and otherwise stores the new time.
TEST_F(AnimChecks, TheBowlTossWaitsForTheWindupToWrap)
{
    // Unlike the rows of kCases, these steps build on one another and must stay in order. The
    // third step stores 0.1 after its wrap, so 0.4 in the fourth is no wrap, and 0.05 in the fifth
    // is one against the stored 0.4.
    struct {
        float time;
        int32_t release;
        uint32_t want;
        float stored;
    } steps[] = {
        {0.1f, 0, 0, 0.1f},  // the first frame after the start never fires
        {0.5f, 0, 0, 0.5f},
        {0.1f, 0, 0, 0.1f},  // wraps without a release: goes on
        {0.4f, 1, 0, 0.4f},  // released, but not wrapped yet
        {0.05f, 1, 1, 0.4f}, // wrapped: the toss, the stored time kept
    };
    sBubbleBowlLastWindupTime = -1.0f;
    for (const auto& s : steps) {
        single.time = s.time;
        sShouldBubbleBowl = s.release;
        EXPECT_EQ(run(BbowlWindupEndCheck), s.want) << s.time;
        // Exact comparison is sound, since the stored value is a copy of a time given above and
        // not the result of arithmetic.
        EXPECT_EQ(sBubbleBowlLastWindupTime, s.stored) << s.time;
    }
}

// The limit itself does not count: at 0.2 the recovery still holds the player and at 0.21 it lets
// go. The run variant stays at 0 even then, because moveMode 1 is a walk.
TEST_F(AnimChecks, TheBowlRecoversOnlyAfterItsTime)
{
    globals.moveMode = 1;
    globals.BubbleBowlMinRecoverTime = 0.2f;
    single.time = 0.2f;
    EXPECT_EQ(run(BbowlRecoverWalkCheck), 0u);
    single.time = 0.21f;
    EXPECT_EQ(run(BbowlRecoverWalkCheck), 1u);
    EXPECT_EQ(run(BbowlRecoverRunCheck), 0u);
}

// The fall is held back while three things are true together: a helicopter state is playing, the
// button is held and the hover timer is above 0. After the loop the test takes away the timer and
// then the button, one at a time, and each alone brings the fall back.
TEST_F(AnimChecks, TheHelicopterHoversWhileTheButtonIsHeld)
{
    globals.jumpState = 2;
    globals.activePad->on = kPadJump;
    lasso.hoverTimer = 1.0f;
    for (const char* name : {"LCopter01", "LCopterHeadUp01"}) {
        st.name = name;
        EXPECT_EQ(run(FallCheck), 0u) << name;
    }
    lasso.hoverTimer = 0.0f;
    EXPECT_EQ(run(FallCheck), 1u);
    // Restores the timer, so that the released button is the only reason left for the fall.
    lasso.hoverTimer = 1.0f;
    globals.activePad->on = 0;
    EXPECT_EQ(run(FallCheck), 1u);
}

// The limit belongs to the permitted side: 0.29 refuses and exactly 0.3 allows. The kCases row for
// melee has time 0 and passes, because its state is "Idle01" and the wait applies to this apex.
TEST_F(AnimChecks, NoMeleeEarlyInTheDoubleJumpApex)
{
    sShouldMelee = 1;
    st.name = "DJumpApex01";
    single.time = 0.29f;
    EXPECT_EQ(run(MeleeCheck), 0u);
    single.time = 0.3f;
    EXPECT_EQ(run(MeleeCheck), 1u);
}

// The condition is called directly because it takes no arguments. Outside the ride's own scene a
// button ends the ride only while control is on, whereas an explicit request to end it works even
// with control off.
TEST_F(AnimChecks, TheRideNeverEndsByAButtonInItsOwnScene)
{
    pad.pressed = kPadO;
    EXPECT_EQ(BoulderRollDoneCheck(), 1u);
    globals.controlOffMask = CONTROL_OWNER_EVENT;
    EXPECT_EQ(BoulderRollDoneCheck(), 0u);
    boulderRollShouldEnd = 1;
    EXPECT_EQ(BoulderRollDoneCheck(), 1u);
    scene.id = Scene("PG12");
    // Control is switched on again, so the refusals below cannot come from the mask.
    globals.controlOffMask = 0;
    for (uint32_t button : {kPadJump, kPadO, kPadSquare, kPadTriangle}) {
        pad.pressed = button;
        EXPECT_EQ(BoulderRollDoneCheck(), 0u);
    }
}

// This condition also changes state: when it refuses because of the scene, it drops the swing
// target, the reticle target and the target type. Only the scene id changes between the two calls,
// so both the refusal and the clearing come from it.
TEST_F(AnimChecks, NoSwingStartsFromTheGroundInTheSecondArena)
{
    xEnt hitch = {};
    lasso.swingTarget = &hitch;
    gReticleTarget = &hitch;
    sTypeOfTarget = 2;
    EXPECT_EQ(run(LassoSwingGroundedBeginCheck), 1u);
    scene.id = Scene("B201");
    EXPECT_EQ(run(LassoSwingGroundedBeginCheck), 0u);
    EXPECT_EQ(lasso.swingTarget, nullptr);
    EXPECT_EQ(gReticleTarget, nullptr);
    EXPECT_EQ(sTypeOfTarget, 0);
}

// The ids are matched whole, not by prefix: "B302" and "B303" count while "B301" does not. Without
// a current scene the answer is 0 and the null pointer is not followed.
TEST_F(AnimChecks, BossBattlesAreFourScenes)
{
    struct {
        const char id[5];
        int32_t want;
    } scenes[] = {{"B101", 1}, {"B201", 1}, {"B302", 1}, {"B303", 1}, {"B301", 0}, {"HB01", 0}, {"PG12", 0}};
    for (const auto& s : scenes) {
        scene.id = Scene(s.id);
        EXPECT_EQ(zEntPlayer_InBossBattle(), s.want) << s.id;
    }
    globals.sceneCur = nullptr;
    EXPECT_EQ(zEntPlayer_InBossBattle(), 0);
}

// The conditions return the masked flag itself, so 0x801 gives 0x800 and not 1. A caller must test
// the result for nonzero rather than compare it with 1.
TEST_F(AnimChecks, TheRopeEndsItsMoveWithItsFlag)
{
    zLasso rope = {};
    sLasso = &rope;
    rope.flags = 0x801;
    EXPECT_EQ(run(LassoDestroyCheck), 0x800u);
    EXPECT_EQ(run(LassoStraightToDestroyCheck), 0x800u);
    rope.flags = 0x1;
    EXPECT_EQ(run(LassoDestroyCheck), 0u);
    // Checks the case without a rope, and also removes the pointer to the local object before it
    // goes out of scope. Statics() does not reset sLasso.
    sLasso = nullptr;
    EXPECT_EQ(run(LassoDestroyCheck), 0u);
}

}  // namespace
