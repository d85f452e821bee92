// The conditions of the player's animation transitions for the special
// moves: the title character's bubble attacks, jumps, wall jumps, slide
// tracks, ledges and the rolling-ball ride, the second character's grab and
// attacks, the third character's helicopter, melee and lasso.
#include "game/npc/zNPCCommon.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerAnimInput.h"
#include "game/player/zEntPlayerLasso.h"
#include "game/worldobj/zEntTeleportBox.h"

using namespace zanim;

float bvTimeToIdle = 0.0f;

namespace {
bool InTeleportBox() { return zEntTeleportBox_playerIn() != 0; }
float Vy()
{
    const xEntFrame* f = zEntPlayer_Frame();
    return f ? f->vel.y : 0.0f;
}
float SingleTime(const xAnimSingle* s) { return s ? s->time : 0.0f; }
bool SingleIn(const xAnimSingle* s, const char* name) { return s && zEntPlayer_StateIs(s->state, name); }
}  // namespace

// The title character's bubble spin, bash and bounce.
uint32_t BubbleSpinCheck(xAnimTransition*, xAnimSingle*, void*) { return !InTeleportBox() && Press(kPadTriangle); }

// Not while the collision centre is lifted far (the bash starts from the floor pose).
uint32_t BubbleBashCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return !InTeleportBox() && sPlayerCollAdjust <= 0.2f && Press(kPadSquare);
}

uint32_t BBashStrikeCheck(xAnimTransition*, xAnimSingle*, void*) { return bbash_hit; }
uint32_t BBashToJumpCheck(xAnimTransition*, xAnimSingle*, void*) { return bbash_tmr >= globals.BBashTime; }
uint32_t BubbleBounceCheck(xAnimTransition*, xAnimSingle*, void*) { return Press(kPadO); }
uint32_t BBounceStrikeCheck(xAnimTransition*, xAnimSingle*, void*) { return Ground(); }
uint32_t BBounceToJumpCheck(xAnimTransition*, xAnimSingle*, void*) { return bbounce_hit; }

// The bowl needs the ability.
uint32_t BbowlCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return !InTeleportBox() && Press(kPadO) && globals.BubbleBowl != 0;
}

// The windup loops; the toss comes on the frame the loop wraps once a
// release was asked for.
uint32_t BbowlWindupEndCheck(xAnimTransition*, xAnimSingle* single, void*)
{
    const float t = SingleTime(single);
    if (t < sBubbleBowlLastWindupTime && sShouldBubbleBowl) return 1;
    sBubbleBowlLastWindupTime = t;
    return 0;
}

static bool Recovered(const xAnimSingle* s) { return SingleTime(s) > globals.BubbleBowlMinRecoverTime; }

uint32_t BbowlRecoverWalkCheck(xAnimTransition* t, xAnimSingle* s, void* o) { return Recovered(s) && WalkCheck(t, s, o); }
uint32_t BbowlRecoverRunCheck(xAnimTransition* t, xAnimSingle* s, void* o) { return Recovered(s) && RunCheck(t, s, o); }

uint32_t BbowlRecoverRunScaredCheck(xAnimTransition* t, xAnimSingle* s, void* o)
{
    return Recovered(s) && RunScaredCheck(t, s, o);
}

uint32_t BbowlRecoverRunVictoryCheck(xAnimTransition* t, xAnimSingle* s, void* o)
{
    return Recovered(s) && RunVictoryCheck(t, s, o);
}

uint32_t BbowlRecoverRunOutOfWorldCheck(xAnimTransition* t, xAnimSingle* s, void* o)
{
    return Recovered(s) && RunOutOfWorldCheck(t, s, o);
}

uint32_t BbowlRecoverRunSlipCheck(xAnimTransition* t, xAnimSingle* s, void* o)
{
    return Recovered(s) && RunSlipCheck(t, s, o);
}

// Jumps.
uint32_t JumpCheck(xAnimTransition*, xAnimSingle*, void*) { return globals.canJump && Press(kPadJump); }
uint32_t JumpApexCheck(xAnimTransition*, xAnimSingle*, void*) { return Vy() <= 0.001f; }
uint32_t BounceCheck(xAnimTransition*, xAnimSingle*, void*) { return globals.bounceRequest == 1; }

// Plays the double-jump sound itself whenever the move is allowed and asked
// for, even when a pending wall jump then takes the press instead.
uint32_t DblJumpCheck(xAnimTransition*, xAnimSingle*, void*)
{
    const zPlayerSettings* ps = Settings();
    if (!ps || ps->Double.height <= 0.0f || !Press(kPadJump) || !globals.canDoubleJump) return 0;
    zEntPlayer_SNDPlay(3, 0.0f);
    return sWallJumpResult != 1;
}

uint32_t WallJumpLaunchCheck(xAnimTransition*, xAnimSingle*, void*)
{
    const zPlayerSettings* ps = Settings();
    return Press(kPadJump) && globals.hasJumped && ps && ps->Wall.height > 0.0f && sWallJumpResult == 1;
}

uint32_t WallJumpFlightLandCheck(xAnimTransition*, xAnimSingle*, void*) { return sWallJumpResult == 1; }
uint32_t WallJumpLandFlightCheck(xAnimTransition*, xAnimSingle*, void*) { return sWallJumpResult != 1; }

// The helicopter keeps hovering while the jump button is held.
uint32_t FallCheck(xAnimTransition*, xAnimSingle* single, void*)
{
    if ((SingleIn(single, "LCopter01") || SingleIn(single, "LCopterHeadUp01")) && Free() &&
        (zEntPlayer_PadHeld() & kPadJump) && sLassoInfo && sLassoInfo->hoverTimer > 0.0f)
        return 0;
    return !Ground();
}

// Slide tracks.
uint32_t SlideTrackCheck(xAnimTransition*, xAnimSingle*, void*) { return !OffTrack(); }
uint32_t NoslideTrackCheck(xAnimTransition*, xAnimSingle*, void*) { return OffTrack() && Landed(); }
uint32_t TrackFallCheck(xAnimTransition*, xAnimSingle*, void*) { return OffTrack() && !Landed(); }

// One jump is still allowed for a moment after leaving a track.
uint32_t TrackPrefallJumpCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return globals.canJump && Press(kPadJump) && tslide_inair_tmr != 0.0f && tslide_inair_tmr < 0.25f;
}

uint32_t LedgeGrabCheck(xAnimTransition*, xAnimSingle*, void*)
{
    const zPlayerSettings* ps = Settings();
    return ps && ps->ledge.grabMarker == -1.0f;
}

// The rolling-ball ride.
uint32_t BoulderRollCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return boulderRollShouldStart && boulderVehicle != nullptr;
}

uint32_t BoulderRollMoveCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return bvTimeToIdle > 0.0f && boulderVehicle != nullptr;
}

uint32_t BoulderRollIdleCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return bvTimeToIdle <= 0.0f && boulderVehicle != nullptr;
}

// The ride never ends by a button in the scene built around it.
uint32_t BoulderRollDoneCheck()
{
    if (zEntPlayer_SceneIs("PG12")) return 0;
    if (Free() && (zEntPlayer_PadPressed() & kPadFaceButtons)) return 1;
    return boulderRollShouldEnd != 0;
}

// The second character.
uint32_t OrlupGrabCheck(xAnimTransition*, xAnimSingle*, void*) { return sGrabFound != 0; }
uint32_t OrlupGrabFailed(xAnimTransition*, xAnimSingle*, void*) { return sGrabFailed != 0; }
uint32_t OrlupGrabKill(xAnimTransition*, xAnimSingle*, void*) { return globals.carried == nullptr; }
uint32_t OrlupGrabThrow(xAnimTransition*, xAnimSingle*, void*) { return Press(kPadO); }
uint32_t OrlupAttackCheck(xAnimTransition*, xAnimSingle*, void*) { return !InTeleportBox() && Press(kPadTriangle); }
uint32_t OrlupStunCheck(xAnimTransition*, xAnimSingle*, void*) { return Press(kPadO); }

// The third character.
uint32_t LCopterCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return globals.jumpState != 0 && sLassoInfo && sLassoInfo->copterReady && Press(kPadJump);
}

// Not in the first moments of the double jump's apex.
uint32_t MeleeCheck(xAnimTransition*, xAnimSingle* single, void*)
{
    if (!sShouldMelee) return 0;
    return !(SingleIn(single, "DJumpApex01") && SingleTime(single) < 0.3f);
}

// Any object that is not an NPC can be roped; of the NPCs any totem, and
// the others that take part in the lasso.
uint32_t LassoStartCheck(xAnimTransition*, xAnimSingle*, void*)
{
    xEnt* target = sLassoInfo ? sLassoInfo->target : nullptr;
    if (!target) return 0;
    if (target->base.baseType != kBaseNPC) return 1;
    zNPCCommon* npc = zNPCCommon_FromEnt(target);
    if (!npc) return 0;
    constexpr uint32_t kTotem = 0x4E545400;  // 'NTT' and any fourth character
    if ((npc->SelfType() & 0xFFFFFF00u) == kTotem) return 1;
    return npc->GimmeLassInfo() != nullptr;
}

uint32_t LassoLostTargetCheck(xAnimTransition*, xAnimSingle*, void*) { return !sLassoInfo || !sLassoInfo->target; }

// The rope's move has ended.
static uint32_t RopeDone() { return sLasso ? (sLasso->flags & 0x800) : 0; }
uint32_t LassoStraightToDestroyCheck(xAnimTransition*, xAnimSingle*, void*) { return RopeDone(); }
uint32_t LassoDestroyCheck(xAnimTransition*, xAnimSingle*, void*) { return RopeDone(); }
uint32_t LassoAboutToDestroyCheck(xAnimTransition*, xAnimSingle*, void*) { return 0; }
uint32_t LassoReyankCheck(xAnimTransition*, xAnimSingle*, void*) { return 0; }

static bool NoTarget() { return !sLassoInfo || !sLassoInfo->target; }

uint32_t LassoFailIdleSlipCheck(xAnimTransition* t, xAnimSingle* s, void* o) { return NoTarget() && IdleSlipCheck(t, s, o); }
uint32_t LassoFailIdleCheck(xAnimTransition* t, xAnimSingle* s, void* o) { return NoTarget() && IdleCheck(t, s, o); }
uint32_t LassoFailWalkCheck(xAnimTransition* t, xAnimSingle* s, void* o) { return NoTarget() && WalkCheck(t, s, o); }
uint32_t LassoFailRunCheck(xAnimTransition* t, xAnimSingle* s, void* o) { return NoTarget() && RunAnyCheck(t, s, o); }

uint32_t LassoFailRunOutOfWorldCheck(xAnimTransition* t, xAnimSingle* s, void* o)
{
    return NoTarget() && RunOutOfWorldCheck(t, s, o);
}

uint32_t LassoFailRunSlipCheck(xAnimTransition* t, xAnimSingle* s, void* o) { return NoTarget() && RunSlipCheck(t, s, o); }

// In the arena of the second boss no swing starts from the ground: the
// swing target found there is dropped.
uint32_t LassoSwingGroundedBeginCheck(xAnimTransition*, xAnimSingle*, void*)
{
    if (!sLassoInfo) return 0;
    if (zEntPlayer_SceneIs("B201") && Landed()) {
        sLassoInfo->swingTarget = nullptr;
        gReticleTarget = nullptr;
        sTypeOfTarget = 0;
    }
    return sLassoInfo->swingTarget != nullptr && Landed();
}

uint32_t LassoSwingBeginCheck(xAnimTransition*, xAnimSingle*, void*)
{
    return sLassoInfo && sLassoInfo->swingTarget != nullptr && globals.jumpState != 0;
}

uint32_t LassoSwingReleaseCheck(xAnimTransition*, xAnimSingle*, void*)
{
    if (Press(kPadJump) && sSwingTimeElapsed > 0.5f) return 1;
    const xEnt* target = sLassoInfo ? sLassoInfo->swingTarget : nullptr;
    return !target || !(target->flags & XENT_VISIBLE);
}
