#pragma once
// The conditions and callbacks the player's animation tables name. A
// condition tells whether its transition may fire now; a callback turns the
// transition taken into game action. Both have the animation engine's
// signatures: the transition, the single it applies to, and the owner (the
// player entity).
#include <cstdint>

struct xAnimTransition;
struct xAnimSingle;
struct xAnimTable;
struct xVec3;
struct zSurfaceProps;

#define ZPLAYER_CHECK(name) uint32_t name(xAnimTransition* tran, xAnimSingle* single, void* object)
#define ZPLAYER_CB(name) void name(xAnimTransition* tran, xAnimSingle* single, void* object)

// Locomotion.
ZPLAYER_CHECK(RunAnyCheck);
ZPLAYER_CHECK(RunCheck);
ZPLAYER_CHECK(RunStoicCheck);
ZPLAYER_CHECK(RunScaredCheck);
ZPLAYER_CHECK(RunVictoryCheck);
ZPLAYER_CHECK(RunSlipCheck);
ZPLAYER_CHECK(RunOutOfWorldCheck);
ZPLAYER_CHECK(WalkCheck);
ZPLAYER_CHECK(WalkStoicCheck);
ZPLAYER_CHECK(WalkVictoryCheck);
ZPLAYER_CHECK(WalkScaredCheck);
ZPLAYER_CHECK(IdleCheck);
ZPLAYER_CHECK(IdleStoicCheck);
ZPLAYER_CHECK(IdleVictoryCheck);
ZPLAYER_CHECK(IdleScaredCheck);
ZPLAYER_CHECK(IdleSlipCheck);
ZPLAYER_CHECK(AnyMoveCheck);
ZPLAYER_CHECK(AnyStopCheck);
ZPLAYER_CHECK(InactiveCheck);
ZPLAYER_CHECK(InactiveFinishedCheck);

// Landing.
ZPLAYER_CHECK(LandCheck);
ZPLAYER_CHECK(LandTrackCheck);
ZPLAYER_CHECK(LandNoTrackCheck);
ZPLAYER_CHECK(LandHighCheck);
ZPLAYER_CHECK(LandRunCheck);
ZPLAYER_CHECK(LandFastCheck);
ZPLAYER_CHECK(LandWalkCheck);
ZPLAYER_CHECK(LandNoTrackWalkCheck);
ZPLAYER_CHECK(LandSlipIdleCheck);
ZPLAYER_CHECK(LandSlipRunCheck);
ZPLAYER_CHECK(LandNoTrackFastCheck);
ZPLAYER_CHECK(LandNoTrackSlipRunCheck);
ZPLAYER_CHECK(LandNoTrackSlipIdleCheck);

// The title character's attacks and jumps.
ZPLAYER_CHECK(BubbleSpinCheck);
ZPLAYER_CHECK(BubbleBashCheck);
ZPLAYER_CHECK(BBashStrikeCheck);
ZPLAYER_CHECK(BBashToJumpCheck);
ZPLAYER_CHECK(BubbleBounceCheck);
ZPLAYER_CHECK(BBounceStrikeCheck);
ZPLAYER_CHECK(BBounceToJumpCheck);
ZPLAYER_CHECK(BbowlCheck);
ZPLAYER_CHECK(BbowlWindupEndCheck);
ZPLAYER_CHECK(BbowlRecoverWalkCheck);
ZPLAYER_CHECK(BbowlRecoverRunCheck);
ZPLAYER_CHECK(BbowlRecoverRunScaredCheck);
ZPLAYER_CHECK(BbowlRecoverRunVictoryCheck);
ZPLAYER_CHECK(BbowlRecoverRunOutOfWorldCheck);
ZPLAYER_CHECK(BbowlRecoverRunSlipCheck);
ZPLAYER_CHECK(JumpCheck);
ZPLAYER_CHECK(JumpApexCheck);
ZPLAYER_CHECK(BounceCheck);
ZPLAYER_CHECK(DblJumpCheck);
ZPLAYER_CHECK(WallJumpLaunchCheck);
ZPLAYER_CHECK(WallJumpFlightLandCheck);
ZPLAYER_CHECK(WallJumpLandFlightCheck);
ZPLAYER_CHECK(FallCheck);
ZPLAYER_CHECK(SlideTrackCheck);
ZPLAYER_CHECK(NoslideTrackCheck);
ZPLAYER_CHECK(TrackFallCheck);
ZPLAYER_CHECK(TrackPrefallJumpCheck);
ZPLAYER_CHECK(LedgeGrabCheck);
ZPLAYER_CHECK(BoulderRollCheck);
ZPLAYER_CHECK(BoulderRollMoveCheck);
ZPLAYER_CHECK(BoulderRollIdleCheck);
// Asked by the rolling-ball ride itself: whether the ride is to end.
uint32_t BoulderRollDoneCheck();

// Hits, defeat, goo and the collectible grab.
ZPLAYER_CHECK(Hit01Check);
ZPLAYER_CHECK(Hit02Check);
ZPLAYER_CHECK(Hit03Check);
ZPLAYER_CHECK(Hit04Check);
ZPLAYER_CHECK(Hit05Check);
ZPLAYER_CHECK(Defeated01Check);
ZPLAYER_CHECK(Defeated02Check);
ZPLAYER_CHECK(Defeated03Check);
ZPLAYER_CHECK(Defeated04Check);
ZPLAYER_CHECK(Defeated05Check);
ZPLAYER_CHECK(GooCheck);
ZPLAYER_CHECK(SpatulaGrabCheck);

// The second character.
ZPLAYER_CHECK(OrlupGrabCheck);
ZPLAYER_CHECK(OrlupGrabFailed);
ZPLAYER_CHECK(OrlupGrabKill);
ZPLAYER_CHECK(OrlupGrabThrow);
ZPLAYER_CHECK(OrlupAttackCheck);
ZPLAYER_CHECK(OrlupStunCheck);

// The third character.
ZPLAYER_CHECK(LCopterCheck);
ZPLAYER_CHECK(MeleeCheck);
ZPLAYER_CHECK(LassoStartCheck);
ZPLAYER_CHECK(LassoLostTargetCheck);
ZPLAYER_CHECK(LassoStraightToDestroyCheck);
ZPLAYER_CHECK(LassoDestroyCheck);
ZPLAYER_CHECK(LassoAboutToDestroyCheck);
ZPLAYER_CHECK(LassoReyankCheck);
ZPLAYER_CHECK(LassoFailIdleSlipCheck);
ZPLAYER_CHECK(LassoFailIdleCheck);
ZPLAYER_CHECK(LassoFailWalkCheck);
ZPLAYER_CHECK(LassoFailRunCheck);
ZPLAYER_CHECK(LassoFailRunOutOfWorldCheck);
ZPLAYER_CHECK(LassoFailRunSlipCheck);
ZPLAYER_CHECK(LassoSwingGroundedBeginCheck);
ZPLAYER_CHECK(LassoSwingBeginCheck);
ZPLAYER_CHECK(LassoSwingReleaseCheck);

// Talking.
ZPLAYER_CHECK(TalkCheck);
ZPLAYER_CHECK(TalkDoneCheck);

// Callbacks: locomotion and idle.
ZPLAYER_CB(SlipRunCB);
ZPLAYER_CB(NoSlipCB);
ZPLAYER_CB(IdleCB);
ZPLAYER_CB(InactiveCB);
ZPLAYER_CB(NoslideTrackCB);

// Landing.
ZPLAYER_CB(LandCallback);
ZPLAYER_CB(LandSlipRunCallback);
ZPLAYER_CB(KessraLandCB);

// The title character's bubble spin, bash, bounce and bowl.
ZPLAYER_CB(BubbleSpinCB);
ZPLAYER_CB(BubbleBashCB);
ZPLAYER_CB(BBashStrikeCB);
ZPLAYER_CB(BubbleBounceCB);
ZPLAYER_CB(BBounceAttackCB);
ZPLAYER_CB(BBounceStrikeCB);
ZPLAYER_CB(BBounceToJumpCB);
ZPLAYER_CB(BbowlCB);
ZPLAYER_CB(BbowlTossEndCB);

// Hits, defeat, goo.
ZPLAYER_CB(Hit01CB);
ZPLAYER_CB(Hit02CB);
ZPLAYER_CB(Hit03CB);
ZPLAYER_CB(Hit04CB);
ZPLAYER_CB(Hit05CB);
ZPLAYER_CB(DefeatedCB);
ZPLAYER_CB(GooDeathCB);

// The collectible grab.
ZPLAYER_CB(SpatulaGrabCB);
ZPLAYER_CB(SpatulaGrabStopCB);

// Wall jumps; the test for a wall runs every airborne frame.
void DoWallJumpCheck();
ZPLAYER_CB(WallJumpLaunchCallback);
ZPLAYER_CB(WallJumpCallback);
ZPLAYER_CB(WallJumpFlightLandCallback);
ZPLAYER_CB(WallJumpLandFlightCallback);

// Jumps.
ZPLAYER_CB(JumpCB);
ZPLAYER_CB(BounceCB);
ZPLAYER_CB(BounceStopLCopterCB);
ZPLAYER_CB(DblJumpCB);
ZPLAYER_CB(TongueDblJumpCB);
ZPLAYER_CB(TongueDblSpinCB);

// Slide tracks and ledges.
ZPLAYER_CB(SlideTrackCB);
ZPLAYER_CB(TrackFallCB);
ZPLAYER_CB(LedgeGrabCB);
ZPLAYER_CB(LedgeFinishCB);

// The rolling-ball ride.
ZPLAYER_CB(BoulderRollWindupCB);
ZPLAYER_CB(BoulderRollCB);
ZPLAYER_CB(BoulderRollDoneCB);

// The second character's pick-up, throw, melee and stun slam.
ZPLAYER_CB(OrlupGrabCB);
ZPLAYER_CB(OrlupGrabThrowCB);
ZPLAYER_CB(OrlupMeleeCB);
ZPLAYER_CB(StunStartFallCB);
ZPLAYER_CB(StunRadiusCB);

// The third character's lasso attack, swing, helicopter and melee.
ZPLAYER_CB(LassoStartCB);
ZPLAYER_CB(LassoThrowCB);
ZPLAYER_CB(LassoFlyCB);
ZPLAYER_CB(LassoDestroyCB);
ZPLAYER_CB(LassoYankCB);
ZPLAYER_CB(LassoStopCB);
ZPLAYER_CB(LassoSwingBeginCB);
ZPLAYER_CB(LassoSwingGroundedBeginCB);
ZPLAYER_CB(LassoSwingTossCB);
ZPLAYER_CB(LassoSwingCB);
ZPLAYER_CB(LassoSwingGroundedCB);
ZPLAYER_CB(LassoSwingReleaseCB);
ZPLAYER_CB(LCopterCB);
ZPLAYER_CB(StopLCopterCB);
ZPLAYER_CB(MeleeCB);
ZPLAYER_CB(JumpMeleeCB);
ZPLAYER_CB(MeleeStopCB);
ZPLAYER_CB(SpatulaMeleeStopCB);

#undef ZPLAYER_CHECK
#undef ZPLAYER_CB

// The idle variant next in turn, the wall a wall jump pushes off and its
// surface, and the speed-up of the tongue double jump.
extern int32_t player_idle_anim;
extern xVec3 sWallNormal;
extern zSurfaceProps* sWallCollisionSurface;
extern float sTongueDblSpeedMult;
// Whether the attack trails are emitted for the single's state and time.
bool StunBubbleTrail(const xAnimSingle* single);
bool BubbleBashContrails(const xAnimSingle* single);
bool BubbleBounceContrails(const xAnimSingle* single);
// Seconds the rolling-ball ride keeps rolling without input.
extern float bvTimeToIdle;

