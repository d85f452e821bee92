// The title character's table driving the player frame: the stick and the
// buttons move it through its states, and the callbacks act on the frame.
#include <string>

#include "game/player/zEntPlayerAnim.h"
#include "tests/game/player/player_fixture.h"

namespace playertest {
namespace {

// Runs the real table through whole frames instead of calling single conditions. Each state gets
// its own 0.3 second animation, so play-once states end within a few frames and their default
// transitions get their turn.
class WexleyFrame : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        xAnimTable* wx = zEntPlayer_AnimTable();
        ASSERT_NE(wx, nullptr);
        // Every state a short animation of its own: play-once states end.
        for (xAnimState* s = wx->stateList; s; s = s->next)
            xAnimTableAddFileID(wx, xAnimFileNew(slide(0.3f), s->name, 0, nullptr), s->id, 0, 0);
        table = wx;
        xAnimPlaySetup(model.anim, &globals.player, wx, &model);
        place({0, 0, 0});
        frameStep();
    }
    std::string now() { return zEntPlayer_State() ? zEntPlayer_State()->name : ""; }
    // The press lasts one frame, but the held mask stays set afterwards, so the button counts as
    // held until the test changes it.
    void press(uint32_t mask)
    {
        globals.activePad->pressed = mask;
        globals.activePad->on = mask;
        frameStep();
        globals.activePad->pressed = 0;
    }
};

TEST_F(WexleyFrame, AJumpTakesOffAndLandsBackInTheIdle)
{
    ASSERT_EQ(now(), "Idle01");
    ASSERT_TRUE(globals.canJump);
    press(kPadJump);
    EXPECT_EQ(now(), "JumpStart01");
    EXPECT_EQ(globals.jumpState, 2);
    EXPECT_GT(frame()->vel.y, 0.0f);
    EXPECT_EQ(globals.canJump, 0);
    EXPECT_EQ(globals.hasJumped, 1);
    bool apex = false, fell = false, landed = false;
    // Records the states passed on the way, with 300 frames as a bound so that a player who never
    // lands fails the test instead of hanging it.
    for (int i = 0; i < 300 && !landed; ++i) {
        frameStep();
        apex = apex || now() == "JumpApex01";
        fell = fell || now() == "Fall01";
        landed = now() == "Land01" || now() == "Idle01";
    }
    EXPECT_TRUE(apex);
    EXPECT_TRUE(fell);
    EXPECT_TRUE(landed) << now();
    for (int i = 0; i < 60; ++i) frameStep();
    EXPECT_EQ(now(), "Idle01");
    EXPECT_EQ(globals.jumpState, 0);
}

TEST_F(WexleyFrame, TheStickWalksAndRuns)
{
    // The walking state is only reported if the run fails; the test does not fix its name.
    stick(0, -60);
    for (int i = 0; i < 10; ++i) frameStep();
    const std::string walking = now();
    stick(0, -127);
    for (int i = 0; i < 10; ++i) frameStep();
    EXPECT_EQ(now(), "Run01") << "walking was " << walking;
    stick(0, 0);
    for (int i = 0; i < 10; ++i) frameStep();
    EXPECT_EQ(now(), "Idle01");
}

TEST_F(WexleyFrame, AHitPlaysTheHitAnimationAndGoesBackToTheIdle)
{
    globals.health = 3;
    player_hit = 1;
    player_hit_anim = 1;
    frameStep();
    EXPECT_EQ(now(), "Hit01");
    // Taking the hit moves the number on from 1 to 2, so the next hit plays another animation.
    EXPECT_EQ(player_hit_anim, 2);
    for (int i = 0; i < 60; ++i) frameStep();
    EXPECT_EQ(now(), "Idle01");
}

}  // namespace
}  // namespace playertest
