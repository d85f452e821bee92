// The player's events, each with its effect, and checkpoints.
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "engine/objects/xMovePoint.h"
#include "game/fx/zFX.h"
#include "game/player/zEntPlayerSoundInternal.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

// Sends events to the player as the engine would and looks at the globals they change.
class PlayerEvents : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        globals.health = 3;
        // Above the starting health of 3, so that gains of one and two points can be seen.
        globals.maxHealth = 5;
        globals.DamageGiveHealthKnock = 2.0f;
        std::memset(sDelayedSound, 0, sizeof sDelayedSound);
    }
    // The callback reports 1 for each event sent through here, even a number that nothing handles.
    // Two of the four parameters can be set, and the others stay zero.
    void send(uint32_t event, float p0 = 0.0f, float p1 = 0.0f, xBase* paramObject = nullptr)
    {
        const float p[4] = {p0, p1, 0.0f, 0.0f};
        EXPECT_EQ(zEntPlayerEventCB(nullptr, &player()->base, event, p, paramObject), 1);
    }
    // A slot of the delayed sounds is in use while its delay is above zero, which is why clearing
    // the array to zero bytes empties it.
    int delayed() const
    {
        int n = 0;
        for (const zPlayerDelayedSound& d : sDelayedSound) n += d.delay > 0.0f;
        return n;
    }
};

// One event with its parameters. The first function prepares the globals just before the event,
// and the second returns whether they hold the expected result.
struct EventCase {
    const char* name;
    uint32_t event;
    float p0, p1;
    std::function<void()> before;
    std::function<bool()> after;
};

TEST_F(PlayerEvents, EachEventHasItsEffect)
{
    // Parameters become whole numbers in different ways. Take Socks rounds, so 2.6 takes 3 of 5
    // and leaves 2, and GiveShinyObjects turns 2.5 into 3. Switch needs an exact 1 or 2, and 1.5
    // selects character 0. SetSocks moves the total by the level's change: 10 + (4 - 1) = 13. Kill
    // works through a running hurt timer.
    const EventCase cases[] = {
        {"Invisible", 4, 0, 0, [] { globals.playerVisible = 1; }, [] { return globals.playerVisible == 0; }},
        {"Visible", 3, 0, 0, [] { globals.playerVisible = 0; }, [] { return globals.playerVisible == 1; }},
        {"ControlOff", 8, 0, 0, [] { globals.controlOnPending = 1; globals.arriveMode = 2; },
         [] {
             // Taking control also drops a pending return of control and any walk to a target.
             // Otherwise a ControlOn sent earlier in the frame would undo it.
             return (globals.controlOffMask & CONTROL_OWNER_EVENT) && globals.controlOnPending == 0 &&
                    globals.controlTimer == 1.0f && globals.arriveMode == 0;
         }},
        {"ControlOn waits for the frame", 9, 0, 0, [] { zEntPlayerControlOff(CONTROL_OWNER_EVENT); },
         [] { return globals.controlOnPending == 1 && (globals.controlOffMask & CONTROL_OWNER_EVENT); }},
        {"Patrol Off", 41, 0, 0, [] { globals.arriveMode = 3; }, [] { return globals.arriveMode == 0; }},
        {"Kill", 37, 0, 0, [] { globals.hurtTimer = 5.0f; }, [] { return globals.health == 0; }},
        {"Hit", 58, 0, 0, [] {}, [] { return globals.health == 2; }},
        {"GiveHealth 0 gives one", 54, 0, 0, [] {}, [] { return globals.health == 4; }},
        {"GiveHealth 2", 54, 2.9f, 0, [] {}, [] { return globals.health == 5; }},
        {"GiveHealth -1 hurts and knocks", 54, -1, 0, [] {},
         [] { return globals.health == 2 && globals.jumpState != 0; }},
        {"GiveHealth -1 with a negative knock", 54, -1, -1, [] {},
         [] { return globals.health == 2 && globals.jumpState == 0; }},
        {"GiveHealth -666 never knocks", 54, -666, 0, [] {},
         [] { return globals.health == 2 && globals.jumpState == 0; }},
        {"FallToDeath", 93, 0, 0, [] { globals.player.frame->vel = {3, -2, 4}; },
         [] {
             // The sideways speed is cleared, but the fall itself goes on at -2.
             const xVec3& v = globals.player.frame->vel;
             return globals.health == 0 && globals.hurtTimer == 15.0f && globals.groundTimer == 1.2f && v.x == 0 &&
                    v.z == 0 && v.y == -2;
         }},
        {"Switch to 1", 474, 1.0f, 0, [] {}, [] { return gCurrentPlayer == 1; }},
        {"Switch to 2", 474, 2.0f, 0, [] {}, [] { return gCurrentPlayer == 2; }},
        {"Switch with 1.5 is the title character", 474, 1.5f, 0, [] { gCurrentPlayer = 2; },
         [] { return gCurrentPlayer == 0; }},
        {"Take Socks", 534, 2.6f, 0, [] { globals.sockCount = 5; }, [] { return globals.sockCount == 2; }},
        {"Take Socks not below 0", 534, 9, 0, [] { globals.sockCount = 5; }, [] { return globals.sockCount == 0; }},
        {"Take Socks negative takes nothing", 534, -4, 0, [] { globals.sockCount = 5; },
         [] { return globals.sockCount == 5; }},
        {"SetSocks adjusts the total", 451, 4, 0,
         [] { globals.sockCount = 10; globals.levelSocks[0] = 1; },
         [] { return globals.sockCount == 13 && globals.levelSocks[0] == 4 && globals.currentLevelSocks == 4; }},
        {"SetCollectables", 452, 7, 0, [] { globals.levelPickups[0] = 1; },
         [] { return globals.levelPickups[0] == 7; }},
        {"GiveShinyObjects rounds", 53, 2.5f, 0, [] { globals.shinyCount = 0; },
         [] { return globals.shinyCount == 3; }},
        {"See Orlup Boss waits half a second", 498, 0, 0, [] {},
         [] { return sDelayedSound[0].first == 73 && sDelayedSound[0].last == 74 && sDelayedSound[0].delay == 0.5f; }},
        {"An event of no one's", 1000, 0, 0, [] {}, [] { return globals.health == 3; }},
    };
    // Each row starts from the same state. The timers and the hit flag matter most: left over from
    // an earlier row, they would make the next hit be refused. Rows about socks, pickups or
    // shinies set their own counts.
    for (const EventCase& c : cases) {
        place({0, 0, 0});
        gCurrentPlayer = 0;
        globals.health = 3;
        globals.hurtTimer = globals.controlTimer = globals.groundTimer = 0.0f;
        globals.controlOffMask = 0;
        globals.controlOnPending = 0;
        globals.jumpState = 0;
        globals.arriveMode = 0;
        player_hit = 0;
        std::memset(sDelayedSound, 0, sizeof sDelayedSound);
        c.before();
        send(c.event, c.p0, c.p1);
        EXPECT_TRUE(c.after()) << c.name;
    }
    gCurrentPlayer = 0;
}

// Level data gives the ability number: only the two ability bytes can be set.
TEST_F(PlayerEvents, GivePowerUpAcceptsOnlyTheTwoAbilities)
{
    // The numbers next to the valid ones, a full byte, and values that don't fit an integer.
    // Converting the huge ones or the NaN to an integer is undefined in C++, so the range must be
    // checked on the float first.
    const float bad[] = {2.0f, -1.0f, 255.0f, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()};
    for (float f : bad) {
        globals.BubbleBowl = globals.CruiseBubble = 0;
        // The initial copies are checked as well as the current bytes, because a bad number must
        // reach neither.
        globals.initialBubbleBowl = globals.initialCruiseBubble = 0;
        send(257, f);
        EXPECT_EQ(globals.BubbleBowl, 0) << f;
        EXPECT_EQ(globals.CruiseBubble, 0) << f;
        EXPECT_EQ(globals.initialBubbleBowl, 0) << f;
        EXPECT_EQ(globals.initialCruiseBubble, 0) << f;
    }
    send(257, 0.0f);
    EXPECT_EQ(globals.BubbleBowl, 1);
    EXPECT_EQ(globals.CruiseBubble, 0);
    send(257, 1.7f);
    EXPECT_EQ(globals.CruiseBubble, 1);
    // Cleared first, so that the 1 found afterwards must come from the -0.5. It truncates to
    // ability 0, while -1 is refused.
    globals.BubbleBowl = 0;
    send(257, -0.5f);
    EXPECT_EQ(globals.BubbleBowl, 1) << "truncated toward zero";
}

// Any object may come as the parameter: only a debris asset with its launch
// function installed is launched, nothing is called through other memory.
TEST_F(PlayerEvents, LaunchShrapnelCallsOnlyAnInstalledDebrisLaunch)
{
    // A plain object with a function pointer right behind its base. If the event treated it as a
    // debris asset and called through it, the test would record a failure instead of jumping to a
    // stray address.
    struct Fake {
        xBase base;
        void (*fn)();
    } fake = {};
    fake.base.id = 0x1234;
    fake.fn = [] { FAIL() << "a function pointer from a parameter object was called"; };
    send(469, 0, 0, &fake.base);
    // The event must also cope with no parameter object at all.
    send(469, 0, 0, nullptr);
    EXPECT_EQ(zShrapnel_AssetInitCB(&fake), nullptr);
}

TEST_F(PlayerEvents, MoveAndFaceTargetNeedControlTakenAndATarget)
{
    xMovePoint mp = {};
    // The move point holds a pointer to its position, so this vector has to live as long as the
    // point is used.
    xVec3 where = {4, 0, -2};
    mp.base.baseType = kBaseMovePoint;
    mp.pos = &where;
    send(205, 2.5f, 1.0f, &mp.base);
    EXPECT_EQ(globals.arriveMode, 0) << "the player has control";

    // From here on control is taken, so the missing target is the one reason left to refuse the
    // move.
    zEntPlayerControlOff(CONTROL_OWNER_EVENT);
    send(205, 2.5f, 1.0f, nullptr);
    EXPECT_EQ(globals.arriveMode, 0) << "no target";

    struct ModeCase {
        float p1;
        int32_t mode;
    };
    // The second parameter picks the mode: 0, 1 and 2 give 1, 2 and 3. Anything else falls back to
    // 1 and isn't held to the nearest end, so 3 gives 1 and not 3.
    for (ModeCase m : {ModeCase{0.0f, 1}, ModeCase{1.0f, 2}, ModeCase{2.0f, 3}, ModeCase{3.0f, 1}, ModeCase{-5.0f, 1}}) {
        send(205, 2.5f, m.p1, &mp.base);
        EXPECT_EQ(globals.arriveMode, m.mode) << m.p1;
        EXPECT_FLOAT_EQ(globals.arriveSpeed, 2.5f);
        EXPECT_FLOAT_EQ(globals.arriveTarget.x, 4.0f);
        EXPECT_EQ(globals.arriveObject, &mp.base);
    }
    // Facing a target uses a mode of its own, which the move event can't give.
    send(218, 0, 0, &mp.base);
    EXPECT_EQ(globals.arriveMode, 4);
}

TEST_F(PlayerEvents, GetPosVecByBaseType)
{
    xMovePoint mp = {};
    xVec3 where = {1, 2, 3};
    mp.base.baseType = kBaseMovePoint;
    mp.pos = &where;
    EXPECT_FLOAT_EQ(GetPosVec(&mp.base).z, 3.0f);
    // The player's position is read from the model's matrix, not from the frame.
    mats[0].pos = {7, 8, 9};
    EXPECT_FLOAT_EQ(GetPosVec(&player()->base).x, 7.0f);
    // Marked as an entity but no larger than its base, so reading a model or a frame from it would
    // run past its end. The answer for it, as for null, is the zero vector.
    xBase npc = {};
    npc.baseType = kBaseNPC;
    npc.flags = XBASE_ENTITY;
    EXPECT_FLOAT_EQ(GetPosVec(&npc).x, 0.0f);
    EXPECT_FLOAT_EQ(GetPosVec(nullptr).y, 0.0f);
}

TEST_F(PlayerEvents, OutOfBoundsToAnotherObjectPutsItBack)
{
    // The box spans 0 to 1 in y, so its starting centre is at 0.5, the height it must return to.
    Prop& p = box({-1, 0, -1}, {1, 1, 1});
    p.ent.frame = &p.frame;
    p.frame.mat.pos = {5, 5, 5};
    p.frame.vel = {1, 1, 1};
    p.frame.rot.angle = 2.0f;
    // The frame and the model's matrix are moved away separately, because the reset has to bring
    // both back and also clear the velocity and the rotation.
    p.mat[0].pos = {5, 5, 5};
    const float none[4] = {};
    zEntPlayerEventCB(nullptr, &p.ent.base, 17, none, nullptr);
    EXPECT_FLOAT_EQ(p.frame.mat.pos.y, 0.5f);
    EXPECT_FLOAT_EQ(p.mat[0].pos.y, 0.5f);
    EXPECT_FLOAT_EQ(p.frame.vel.x, 0.0f);
    EXPECT_FLOAT_EQ(p.frame.rot.angle, 0.0f);
}

TEST_F(PlayerEvents, StoringWithoutAPositionKeepsTheCheckpoint)
{
    const xVec3 a = {1, 2, 3};
    zEntPlayer_StoreCheckPoint(&a, 0.5f, 77);
    // Without a position the whole call is ignored: the yaw and the camera id stay those of the
    // first one, so the checkpoint is never a mix of two.
    zEntPlayer_StoreCheckPoint(nullptr, 1.5f, 88);
    EXPECT_FLOAT_EQ(globals.checkpointPos.y, 2.0f);
    EXPECT_FLOAT_EQ(globals.checkpointYaw, 0.5f);
    EXPECT_EQ(globals.checkpointCamID, 77u);
}

TEST_F(PlayerEvents, LoadingTheCheckpointPlacesAndTurnsThePlayer)
{
    const xVec3 a = {3, 1, -4};
    zEntPlayer_StoreCheckPoint(&a, 1.5707964f, 5);
    // Moved away first, so that the position found afterwards can come only from the checkpoint.
    frame()->mat.pos = {9, 9, 9};
    zEntPlayer_LoadCheckPoint();
    EXPECT_FLOAT_EQ(frame()->mat.pos.x, 3.0f);
    // The old matrix is placed too. Otherwise the next frame would see the jump to the checkpoint
    // as movement.
    EXPECT_FLOAT_EQ(frame()->oldmat.pos.z, -4.0f);
    EXPECT_FLOAT_EQ(frame()->rot.angle, 1.5707964f);
    EXPECT_FLOAT_EQ(frame()->rot.axis.y, 1.0f);
    EXPECT_NEAR(frame()->mat.at.x, 1.0f, 1e-5f) << "a quarter turn faces +x";
    // The model's matrix must follow at once, as the camera's target points at it.
    EXPECT_FLOAT_EQ(mats[0].pos.x, 3.0f);
    EXPECT_NEAR(mats[0].at.x, 1.0f, 1e-5f);
    EXPECT_EQ(globals.camera.tgt_mat, &mats[0]);
    EXPECT_EQ(delayed(), 0) << "no death, no respawn line";
}

// The number collected and the last line of the pool it opens. The first line is 7 throughout, so
// a larger last one means more lines to choose from.
struct RespawnCase {
    int32_t collected;
    uint32_t last;
};

TEST_F(PlayerEvents, TheRespawnLineAfterADeathGrowsWithTheCollection)
{
    // Both ends of the ranges are tried: up to 1 gives 9, 2 to 4 gives 10, 5 to 10 gives 11, 11 to
    // 25 gives 12 and 26 to 100 gives 13.
    const RespawnCase cases[] = {{0, 9}, {1, 9}, {2, 10}, {4, 10}, {5, 11}, {10, 11}, {11, 12}, {25, 12}, {26, 13},
                                 {100, 13}};
    for (const RespawnCase& c : cases) {
        std::memset(sDelayedSound, 0, sizeof sDelayedSound);
        globals.spatulaCount = c.collected;
        sPlayerDiedLastTime = 1;
        zEntPlayer_LoadCheckPoint();
        // Loading uses up the flag, so a later load without a death stays silent.
        EXPECT_EQ(sPlayerDiedLastTime, 0);
        ASSERT_EQ(delayed(), 1) << c.collected;
        EXPECT_EQ(sDelayedSound[0].first, 7u);
        EXPECT_EQ(sDelayedSound[0].last, c.last) << c.collected;
        EXPECT_FLOAT_EQ(sDelayedSound[0].delay, 0.3f);
    }
    std::memset(sDelayedSound, 0, sizeof sDelayedSound);
    // One past the last range, no line is queued, even though the player did die.
    globals.spatulaCount = 101;
    sPlayerDiedLastTime = 1;
    zEntPlayer_LoadCheckPoint();
    EXPECT_EQ(delayed(), 0) << "past every pool";
}
}  // namespace

namespace {
// A lost chance end to end: the checkpoint stored, the player killed away
// from it, the scene's reset puts it back with a respawn line waiting.
TEST_F(PlayerEvents, TheSceneResetAfterADeathRestartsAtTheCheckpoint)
{
    const xVec3 cp = {2, 0, 3};
    zEntPlayer_StoreCheckPoint(&cp, 0.0f, 0);
    // Away from the checkpoint, so that the reset has a distance to cover.
    place({-6, 0, 8});
    send(37);
    // Asserted before the reset, because without a real death the checks on the respawn line would
    // mean nothing.
    ASSERT_EQ(globals.health, 0u);
    ASSERT_EQ(sPlayerDiedLastTime, 1);
    zSceneReset();
    EXPECT_FLOAT_EQ(frame()->mat.pos.x, 2.0f);
    EXPECT_FLOAT_EQ(frame()->mat.pos.z, 3.0f);
    EXPECT_FLOAT_EQ(mats[0].pos.x, 2.0f);
    EXPECT_EQ(sPlayerDiedLastTime, 0);
    // One line is waiting, and its last number, 9, belongs to the smallest pool, that of a count
    // of 0 or 1.
    EXPECT_EQ(delayed(), 1);
    EXPECT_EQ(sDelayedSound[0].last, 9u);
}
}  // namespace
