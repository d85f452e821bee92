// The player's sounds: the slot tables, cooldowns growing with the
// collection, random picks without repeats, delayed lines, blocking.
#include <cmath>
#include <cstring>

#include "engine/util/xString.h"
#include "game/player/zEntPlayerSoundInternal.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

// Starts each test with sounds allowed, no voice line current and all voice cooldowns run out, so
// a range can play at once unless the test itself prevents it.
class PlayerSounds : public PlayerTest {
protected:
    void SetUp() override
    {
        // The base set-up clears globals, so the values below have to be set after it.
        PlayerTest::SetUp();
        gCurrentPlayer = 0;
        globals.spatulaCount = 0;
        sPlayerIgnoreSound = 0;
        globals.soundBlocked = 0;
        sCurrentStreamSndID = 0;
        // The reload values are computed here from spatulaCount, which is why the count is set
        // first; 0 leaves them at their base lengths. The call also starts some cooldowns part
        // way, and the loop after it clears those.
        zEntPlayer_SNDInit();
        for (zPlayerStreamTimer& t : sPlayerStreamSndTimer) t.current = 0.0f;
    }
    // A delay above zero marks an entry as waiting, so this counts the used places in the list.
    int delayed() const
    {
        int n = 0;
        for (const zPlayerDelayedSound& d : sDelayedSound) n += d.delay > 0.0f;
        return n;
    }
};

TEST_F(PlayerSounds, SlotsHoldEachCharactersAsset)
{
    // The first index is the character and the second the slot; an entry of 0 means that character
    // has no asset for the slot.
    EXPECT_EQ(sPlayerSnd[0][2], xStrHash("WX_jump_sngl"));
    EXPECT_EQ(sPlayerSnd[1][2], xStrHash("Orl_jump_sngl"));
    EXPECT_EQ(sPlayerSnd[2][2], xStrHash("KR_jump_sngl"));
    EXPECT_EQ(sPlayerSnd[1][4], 0u) << "the second character has no bowl";
    EXPECT_EQ(sPlayerSnd[2][30], xStrHash("KR_Ouch4"));
    EXPECT_EQ(sPlayerSnd[0][46], xStrHash("wx_slip_idle_loop")) << "names hash without case";
    EXPECT_FLOAT_EQ(sPlayerSndFxVolume[2], 0.1771f);
    EXPECT_EQ(sPlayerRumbleType[12], 11);
    EXPECT_FLOAT_EQ(sPlayerRumbleTime[12], 0.5f);
    EXPECT_FLOAT_EQ(sPlayerRumbleTime[2], 0.0f);
    EXPECT_EQ(sPlayerStreamSnd[0][97], xStrHash("WXG01008"));
    EXPECT_EQ(sPlayerStreamSnd[1][75], 0u);
    // Neighbouring slots, one empty and one filled, so a table shifted by one entry would fail
    // here.
    EXPECT_EQ(sPlayerStreamSnd[2][41], 0u);
    EXPECT_EQ(sPlayerStreamSnd[2][42], xStrHash("KRGB01027A"));
    EXPECT_EQ(sPlayerStreamSnd[2][88], xStrHash("KRGB01043a"));
    EXPECT_FLOAT_EQ(sPlayerSndStreamVolume[14], 0.52f);
    EXPECT_FLOAT_EQ(sPlayerSndStreamVolume[15], 0.65f);
}

struct CooldownCase {
    int32_t collected;
    float growth;
};

// Reload values grow by 60 (2 ln n - 3.5) seconds, never below zero, for the
// slots below 85 that have a cooldown; they start at three tenths of it.
TEST_F(PlayerSounds, CooldownsGrowWithTheCollection)
{
    // The counts 5 and 6 lie on either side of the point where growth begins: 2 ln 5 - 3.5 is
    // about -0.28 and is held at 0, while 2 ln 6 - 3.5 is about 0.084 and gives 5 seconds. A count
    // of 0 has no finite logarithm and must give no growth either.
    const CooldownCase cases[] = {
        {0, 0.0f}, {1, 0.0f}, {5, 0.0f}, {6, 60.0f * (2.0f * std::log(6.0f) - 3.5f)},
        {100, 60.0f * (2.0f * std::log(100.0f) - 3.5f)},
    };
    for (const CooldownCase& c : cases) {
        globals.spatulaCount = c.collected;
        // Changing the count alone does nothing to the timers; the init has to run again to
        // recompute them.
        zEntPlayer_SNDInit();
        EXPECT_NEAR(sPlayerStreamSndTimer[1].reload, 240.0f + c.growth, 1e-3f) << c.collected;
        // With 6 collected, the reload is about 245 seconds and the timer starts at about 73.5.
        EXPECT_NEAR(sPlayerStreamSndTimer[1].current, 0.3f * (240.0f + c.growth), 1e-3f) << c.collected;
        EXPECT_NEAR(sPlayerStreamSndTimer[84].reload, 30.0f + c.growth, 1e-3f) << c.collected;
        EXPECT_FLOAT_EQ(sPlayerStreamSndTimer[85].reload, 30.0f) << "slot 85 keeps its cooldown";
        EXPECT_FLOAT_EQ(sPlayerStreamSndTimer[85].current, 0.0f);
        EXPECT_FLOAT_EQ(sPlayerStreamSndTimer[13].reload, 0.0f) << "no cooldown, no growth";
        EXPECT_FLOAT_EQ(sPlayerStreamSndTimer[92].reload, 520.0f);
    }
    globals.spatulaCount = 100;
    zEntPlayer_SNDInit();
    EXPECT_NEAR(sPlayerStreamSndTimer[7].reload - 120.0f, 342.6f, 0.1f) << "about 343 s at 100";
}

TEST_F(PlayerSounds, ANinthDelayedLineIsDropped)
{
    // Eight one-slot ranges, 60 to 67, with delays of 1 to 8 seconds fill the list.
    for (uint32_t i = 0; i < 8; ++i) zEntPlayer_SNDPlayStreamRandom(60 + i, 60 + i, 1.0f + float(i));
    EXPECT_EQ(delayed(), 8);
    // This delay is shorter than any that is waiting, yet it must not push one of them out.
    zEntPlayer_SNDPlayStreamRandom(75, 75, 0.5f);
    EXPECT_EQ(delayed(), 8);
    for (const zPlayerDelayedSound& d : sDelayedSound) EXPECT_NE(d.first, 75u);
}

TEST_F(PlayerSounds, ADelayedLineComesDueAndStartsItsCooldowns)
{
    // The delay runs 0.5, then 0.2 after the first step. The blocked second takes nothing off, and
    // the last 0.3 passes zero, so the line is played and its entry is freed.
    zEntPlayer_SNDPlayStreamRandom(60, 62, 0.5f);
    ASSERT_EQ(delayed(), 1);
    EXPECT_FLOAT_EQ(sPlayerStreamSndTimer[60].current, 0.0f) << "not yet";
    zEntPlayer_SNDPlayDelayed(0.3f);
    EXPECT_EQ(delayed(), 1);
    sPlayerIgnoreSound = 1;
    zEntPlayer_SNDPlayDelayed(1.0f);
    EXPECT_NEAR(sDelayedSound[0].delay, 0.2f, 1e-6f) << "blocked: the delay stands still";
    sPlayerIgnoreSound = 0;
    zEntPlayer_SNDPlayDelayed(0.3f);
    EXPECT_EQ(delayed(), 0);
    // Every slot of the range starts cooling down, not just the one picked.
    for (uint32_t s = 60; s <= 62; ++s) EXPECT_FLOAT_EQ(sPlayerStreamSndTimer[s].current, sPlayerStreamSndTimer[s].reload);
    // The last pick is stored under the first slot of the range, so 60 is the index whichever line
    // was chosen.
    const uint32_t pick = sPlayerStreamSndRand[0][60];
    EXPECT_TRUE(pick >= 60 && pick <= 62) << pick;
}

TEST_F(PlayerSounds, AVoiceRangeWithoutAssetsStillStartsItsCooldowns)
{
    gCurrentPlayer = 1;  // the second character has none of 20 to 22
    zEntPlayer_SNDPlayStreamRandom(20, 22, 0.0f);
    // 240 seconds is the full base reload, as no spatulas are collected.
    for (uint32_t s = 20; s <= 22; ++s) EXPECT_FLOAT_EQ(sPlayerStreamSndTimer[s].current, 240.0f) << s;
    EXPECT_EQ(sPlayerStreamSndRand[1][20], 0u);
    gCurrentPlayer = 0;
}

TEST_F(PlayerSounds, ARangeWaitsWhileAnyOfItsSlotsCoolsDown)
{
    // One slot in the middle of the range is enough to hold back all three.
    sPlayerStreamSndTimer[61].current = 1.0f;
    zEntPlayer_SNDPlayStreamRandom(60, 62, 0.0f);
    EXPECT_FLOAT_EQ(sPlayerStreamSndTimer[60].current, 0.0f);
    EXPECT_EQ(sPlayerStreamSndRand[0][60], 0u);
    // Takes off exactly the second that slot 61 had left, so the same request now goes through.
    zEntPlayer_SNDUpdateCooldowns(1.0f);
    zEntPlayer_SNDPlayStreamRandom(60, 62, 0.0f);
    EXPECT_NE(sPlayerStreamSndRand[0][60], 0u);
}

// Only the last-played slot of a range has an asset: the effect plays
// nothing, the voice line plays that slot again.
TEST_F(PlayerSounds, TheOnlyAssetOfARangeRepeatsForVoiceButNotForEffects)
{
    // A play replaces the slots' handles with the new one (none here: the
    // assets are not loaded), so a marker handle shows whether one started.
    constexpr uint32_t kMarker = 0xBEEF;
    // Slot 28 is the only one with an asset, and below it is also marked as the last one played,
    // which leaves the effect nothing else to pick.
    for (uint32_t s = 27; s <= 30; ++s) {
        sPlayerSnd[0][s] = s == 28 ? 123u : 0u;
        sPlayerSndID[0][s] = kMarker;
    }
    sPlayerSndRand[0][27] = 28;
    zEntPlayer_SNDPlayRandom(27, 30, 0.0f);
    EXPECT_EQ(sPlayerSndRand[0][27], 28u);
    EXPECT_EQ(sPlayerSndID[0][28], kMarker) << "nothing played";
    // Now 29 is the only slot that has an asset and was not played last, so the random pick has a
    // single possible result.
    sPlayerSnd[0][29] = 456u;
    zEntPlayer_SNDPlayRandom(27, 30, 0.0f);
    EXPECT_EQ(sPlayerSndRand[0][27], 29u) << "another slot with an asset is taken";
    for (uint32_t s = 27; s <= 30; ++s) EXPECT_NE(sPlayerSndID[0][s], kMarker) << "every slot of the range records it";

    // The same arrangement for voice: 62 is both the only asset and the last one played.
    for (uint32_t s = 60; s <= 63; ++s) sPlayerStreamSnd[0][s] = s == 62 ? 789u : 0u;
    sPlayerStreamSndRand[0][60] = 62;
    sCurrentStreamSndID = kMarker;  // a finished line's handle
    zEntPlayer_SNDPlayStreamRandom(60, 63, 0.0f);
    EXPECT_EQ(sPlayerStreamSndRand[0][60], 62u);
    EXPECT_NE(sCurrentStreamSndID, kMarker) << "the one line played again";
    // Slot 63 has no asset, but it belongs to the range and so cools down with it.
    EXPECT_FLOAT_EQ(sPlayerStreamSndTimer[63].current, sPlayerStreamSndTimer[63].reload);
}

TEST_F(PlayerSounds, RangesOutsideTheTablesAndBlockedSoundsDoNothing)
{
    // The last effect slot is 46 and the last voice slot is 117. The calls cover a range that ends
    // one past the table, a reversed range, and single slots beyond the end.
    zEntPlayer_SNDPlayRandom(40, 47, 0.0f);
    zEntPlayer_SNDPlayRandom(5, 2, 0.0f);
    zEntPlayer_SNDPlay(47, 0.0f);
    zEntPlayer_SNDStop(1000);
    zEntPlayer_SNDPlayStream(118, 0);
    // Starts inside the voice table but ends one past it, so the whole request is refused and not
    // cut down to fit.
    zEntPlayer_SNDPlayStreamRandom(110, 118, 0.5f);
    EXPECT_EQ(delayed(), 0);
    globals.soundBlocked = 1;
    // While sound is blocked a line is not even queued, so it cannot turn up later when the block
    // ends.
    zEntPlayer_SNDPlayStreamRandom(60, 61, 0.5f);
    EXPECT_EQ(delayed(), 0);
    globals.soundBlocked = 0;
    sPlayerIgnoreSound = 1;
    zEntPlayer_SNDPlayStreamRandom(60, 61, 0.0f);
    // An ignored request must not start a cooldown, or the line would stay silent after sounds
    // return.
    EXPECT_FLOAT_EQ(sPlayerStreamSndTimer[60].current, 0.0f);
    sPlayerIgnoreSound = 0;
}

TEST_F(PlayerSounds, AGatedRangePlaysOnlyWithinItsCounts)
{
    // The first two arguments are the lowest and highest count allowed, and the highest is
    // included: 21 is refused and 20 accepted. The delay puts an accepted line in the waiting
    // list, where it can be counted.
    globals.spatulaCount = 21;
    zEntPlayer_SNDPlayStreamRandom(0, 20, 49, 51, 0.5f);
    EXPECT_EQ(delayed(), 0);
    globals.spatulaCount = 20;
    zEntPlayer_SNDPlayStreamRandom(0, 20, 49, 51, 0.5f);
    EXPECT_EQ(delayed(), 1);
}

TEST_F(PlayerSounds, RestoringSoundsCountsTheIgnoreDownToZero)
{
    // The ignore is a counter, so two requests for silence need two restores. The third restore
    // checks that it stops at 0 and does not go negative.
    sPlayerIgnoreSound = 2;
    zEntPlayer_RestoreSounds();
    EXPECT_EQ(sPlayerIgnoreSound, 1);
    zEntPlayer_RestoreSounds();
    zEntPlayer_RestoreSounds();
    EXPECT_EQ(sPlayerIgnoreSound, 0);
}

}  // namespace
