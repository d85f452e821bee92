// The conditions of the player's animation transitions for moving, idling,
// landing, being hit and defeated, the collectible grab and talking. They
// only read: what fires is the engine's choice among those that hold.
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerAnimInput.h"

using namespace zanim;

int32_t player_idle_anim = 0;
uint32_t sWallJumpResult = 0;
int32_t sSpatulaGrabbed = 0;

namespace {
// Every idle variant waits this long in the resting idle.
constexpr float kInactiveTime = 5.0f;
}  // namespace

// Running, walking and idling, each in its moods. Victory wins over fear:
// the scared variants need no victory, the victory variants ignore fear.
uint32_t RunAnyCheck(xAnimTransition*, xAnimSingle*, void*) { return Ground() && Stick(2) && Dry() && Inside(); }

uint32_t RunCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Ground() && Stick(2) && !Scared() && !Victory() && Dry() && Inside();
}

uint32_t RunStoicCheck(xAnimTransition* t, xAnimSingle* s, void* o) { return RunCheck(t, s, o); }

uint32_t RunScaredCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Ground() && Stick(2) && Scared() && !Victory() && Dry() && Inside();
}

uint32_t RunVictoryCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Ground() && Stick(2) && Victory() && Dry() && Inside();
}

uint32_t RunSlipCheck(xAnimTransition*, xAnimSingle*, void*) { return Ground() && globals.moveMode >= 1 && !Dry(); }

uint32_t RunOutOfWorldCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Ground() && globals.moveMode >= 1 && Dry() && !Inside();
}

uint32_t WalkCheck(xAnimTransition*, xAnimSingle*, void*) { return Ground() && Stick(1) && Dry() && Inside(); }

uint32_t WalkStoicCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Ground() && Stick(1) && Dry() && !Victory() && !Scared() && Inside();
}

uint32_t WalkVictoryCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Ground() && Stick(1) && Victory() && Dry() && Inside();
}

uint32_t WalkScaredCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Ground() && Stick(1) && Scared() && !Victory() && Dry() && Inside();
}

// Idling does not look at the out-of-bounds countdown.
uint32_t IdleCheck(xAnimTransition*, xAnimSingle*, void*) { return Ground() && Stick(0) && Dry(); }

uint32_t IdleStoicCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Ground() && Stick(0) && Dry() && !Victory() && !Scared();
}

uint32_t IdleVictoryCheck(xAnimTransition*, xAnimSingle*, void*) { return Ground() && Stick(0) && Victory() && Dry(); }

uint32_t IdleScaredCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Ground() && Stick(0) && Scared() && !Victory() && Dry();
}

uint32_t IdleSlipCheck(xAnimTransition*, xAnimSingle*, void*) { return Ground() && Stick(0) && !Dry(); }

uint32_t AnyMoveCheck(xAnimTransition*, xAnimSingle*, void*) { return globals.moveMode != 0; }
uint32_t AnyStopCheck(xAnimTransition*, xAnimSingle*, void*) { return Stick(0); }

// The transitions into the idle variants carry (count << 16) | index, so
// that exactly one of them is eligible at a time and they play in turn.
uint32_t InactiveCheck(xAnimTransition* tran, xAnimSingle*, void*)
{
    if (!tran || idle_tmr < kInactiveTime) return 0;
    const uint32_t count = tran->userFlags >> 16;
    const uint32_t index = tran->userFlags & 0xFFFF;
    if (count == 0) return 0;  // no rotation to take part in
    return uint32_t(player_idle_anim) % count == index;
}

uint32_t InactiveFinishedCheck(xAnimTransition*, xAnimSingle*, void*) { return idle_tmr >= kInactiveTime; }

// Landing.
uint32_t LandCheck(xAnimTransition*, xAnimSingle*, void*) { return Landed(); }
uint32_t LandTrackCheck(xAnimTransition*, xAnimSingle*, void*) { return Landed() && TrackLanding(); }
uint32_t LandNoTrackCheck(xAnimTransition*, xAnimSingle*, void*) { return Landed() && !TrackLanding(); }
uint32_t LandHighCheck(xAnimTransition*, xAnimSingle*, void*) { return Landed() && globals.landedHigh != 0; }
uint32_t LandRunCheck(xAnimTransition*, xAnimSingle*, void*) { return Landed() && globals.moveMode >= 2; }
uint32_t LandFastCheck(xAnimTransition*, xAnimSingle*, void*) { return Landed() && globals.moveMode >= 2; }
uint32_t LandWalkCheck(xAnimTransition*, xAnimSingle*, void*) { return Landed() && Stick(1); }

uint32_t LandNoTrackWalkCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Landed() && Stick(1) && !TrackLanding();
}

uint32_t LandSlipIdleCheck(xAnimTransition*, xAnimSingle*, void*) { return Landed() && Stick(0) && !Dry(); }
uint32_t LandSlipRunCheck(xAnimTransition*, xAnimSingle*, void*) { return Landed() && globals.moveMode >= 1 && !Dry(); }

uint32_t LandNoTrackFastCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Landed() && globals.moveMode >= 2 && !TrackLanding();
}

uint32_t LandNoTrackSlipRunCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Landed() && globals.moveMode >= 1 && !TrackLanding() && !Dry();
}

uint32_t LandNoTrackSlipIdleCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return Landed() && Stick(0) && !TrackLanding() && !Dry();
}

// Hits: the animation to play is the one the last hit callback chose.
static uint32_t HitCheck(int32_t n) { return player_hit != 0 && player_hit_anim == n; }
uint32_t Hit01Check(xAnimTransition*, xAnimSingle*, void*) { return HitCheck(1); }
uint32_t Hit02Check(xAnimTransition*, xAnimSingle*, void*) { return HitCheck(2); }
uint32_t Hit03Check(xAnimTransition*, xAnimSingle*, void*) { return HitCheck(3); }
uint32_t Hit04Check(xAnimTransition*, xAnimSingle*, void*) { return HitCheck(4); }
uint32_t Hit05Check(xAnimTransition*, xAnimSingle*, void*) { return HitCheck(5); }

// Defeat: the transitions carry the character's number of defeat
// animations, which play in turn as player_dead_anim counts defeats.
static uint32_t DefeatedCheck(const xAnimTransition* tran, int32_t n)
{
    if (globals.health != 0 || !tran || tran->userFlags == 0) return 0;
    return uint32_t(player_dead_anim) % tran->userFlags + 1 == uint32_t(n);
}
uint32_t Defeated01Check(xAnimTransition* t, xAnimSingle*, void*) { return DefeatedCheck(t, 1); }
uint32_t Defeated02Check(xAnimTransition* t, xAnimSingle*, void*) { return DefeatedCheck(t, 2); }
uint32_t Defeated03Check(xAnimTransition* t, xAnimSingle*, void*) { return DefeatedCheck(t, 3); }
uint32_t Defeated04Check(xAnimTransition* t, xAnimSingle*, void*) { return DefeatedCheck(t, 4); }
uint32_t Defeated05Check(xAnimTransition* t, xAnimSingle*, void*) { return DefeatedCheck(t, 5); }

// Not while a cutscene holds the player.
uint32_t GooCheck(xAnimTransition*, xAnimSingle*, void*)
{
    if (globals.controlOffMask & CONTROL_OWNER_CUTSCENE) return 0;
    return uint32_t(in_goo);
}

uint32_t SpatulaGrabCheck(xAnimTransition*, xAnimSingle*, void*) { return uint32_t(sSpatulaGrabbed); }

// Talking: the transitions carry the talk animation index they play.
uint32_t TalkCheck(xAnimTransition* tran, xAnimSingle*, void*)
{
    return tran && zEntPlayerSpeakAnim() == int32_t(tran->userFlags);
}

uint32_t TalkDoneCheck(xAnimTransition* tran, xAnimSingle*, void*)
{
    return tran && zEntPlayerSpeakAnim() != int32_t(tran->userFlags);
}

int32_t zEntPlayer_InBossBattle()
{
    return zEntPlayer_SceneIs("B101") || zEntPlayer_SceneIs("B201") || zEntPlayer_SceneIs("B302") ||
           zEntPlayer_SceneIs("B303");
}
