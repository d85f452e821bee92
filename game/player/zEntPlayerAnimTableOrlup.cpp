// The second character's animation table: the shared locomotion, jumps,
// landings, slides, defeats and talk, with its pick-up, carry and throw, its
// melee and its airborne stun slam. Its hits come from the hit list the
// player's set-up builds from the "Hit0" states, not from this table.
#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerAnimTableRows.h"

namespace {
using namespace zplayeranim;

// Transitions 66 to 73 take the eight idle variants in turn ((8 << 16) | n);
// the defeats count two animations; the talks carry their animation index.
const StateRow kOrlupStates[] = {
    {"Idle01", kLoop, 0x1},
    {"Idle02", kLoop, 0x1},
    {"Idle03", kLoop, 0x1},
    {"Idle04", kLoop, 0x1},
    {"SlipIdle01", kLoop, 0x1},
    {"Inactive01", kOnce, 0x1},
    {"Inactive02", kOnce, 0x1},
    {"Inactive03", kOnce, 0x1},
    {"Inactive04", kOnce, 0x1},
    {"Inactive05", kOnce, 0x1},
    {"Inactive06", kOnce, 0x1},
    {"Inactive07", kOnce, 0x1},
    {"Walk01", kLoop, 0x44},
    {"Walk02", kLoop, 0x44},
    {"Walk03", kLoop, 0x44},
    {"Run01", kLoop, 0x46},
    {"Run02", kLoop, 0x46},
    {"Run03", kLoop, 0x46},
    {"RunOutOfWorld01", kLoop, 0x46},
    {"SlipRun01", kLoop, 0x46},
    {"JumpStart01", kOnce, 0xA},
    {"Fall01", kLoop, 0xA},
    {"Land01", kOnce, 0},
    {"BounceStart01", kOnce, 0xA},
    {"BounceLift01", kLoop, 0xA},
    {"BounceApex01", kOnce, 0xA},
    {"DJumpStart01", kOnce, 0xA},
    {"FallHigh01", kLoop, 0xA},
    {"LandHigh01", kOnce, 0},
    {"LedgeGrab01", kOnce, 0x80},
    {"StunJump", kOnce, 0x400A},
    {"StunFall", kLoop, 0x400A},
    {"StunLand", kOnce, 0x80},
    {"Hit01", kOnce, 0x80},
    {"Hit02", kOnce, 0x80},
    {"Hit03", kOnce, 0x80},
    {"Melee01", kOnce, 0xA},
    {"Defeated01", kHold, 0x480},
    {"Defeated02", kHold, 0x480},
    {"DefeatedGoo01", kHold, 0x480},
    {"DefeatedProjectile01", kHold, 0x480},
    {"ButtSlide01", kLoop, 0x1840},
    {"Talk04", kLoop, 0x1},
    {"Talk03", kLoop, 0x1},
    {"Talk02", kLoop, 0x1},
    {"Talk01", kLoop, 0x1},
    {"Carry_Pickup", kOnce, 0x80},
    {"Carry_PickupFail", kOnce, 0x80},
    {"Carry_Idle", kLoop, 0},
    {"Carry_Walk", kLoop, 0x4},
    {"Carry_Throw", kOnce, 0},
    {"Carry_PickupItem", kLoop, 0},
    {"Carry_IdleItem", kLoop, 0},
    {"Carry_WalkItem", kLoop, 0},
    {"Carry_ThrowItem", kLoop, 0},
    {"SpatulaGrab01", kOnce, 0x80},
};
// Movement comes in three sets, and their digits do not line up. The stoic checks use Idle01,
// Walk01 and Run01, the victory checks Idle02, Walk02 and Run02, and the scared checks Idle04,
// Walk03 and Run03; Idle03 is an idle variant entered by row 66. Rows 35 and 39 bring the victory
// and scared sets back to Idle01 on IdleStoicCheck. The last field is a second state list, filled
// only in the defeat rows 77 to 79 with the airborne, stun, hit, melee, slide and carry states.
// Its text is the same in all three, so change them together.
const TranRow kOrlupTransitions[] = {
    {1, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Run01 Run02 Run03 Land01 "
     "LandHigh01 Melee01 Carry_Idle Carry_Walk Carry_IdleItem Carry_WalkItem", "SpatulaGrab01", SpatulaGrabCheck, SpatulaGrabCB, 0, 0, 5, 0.15f, nullptr},
    {2, "SpatulaGrab01", "Idle01", nullptr, SpatulaGrabStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {3, "Carry_Pickup", "Carry_Idle", nullptr, nullptr, kDefault, 0, 0, 0.1f, nullptr},
    {4, "Carry_Throw", "Idle01", nullptr, nullptr, kDefault, 0, 0, 0.1f, nullptr},
    {5, "Carry_PickupFail", "Idle01", nullptr, nullptr, kDefault, 0, 0, 0.1f, nullptr},
    {6, "Carry_Idle", "Carry_Walk", AnyMoveCheck, nullptr, 0, 0, 0, 0.15f, nullptr},
    {7, "Carry_Walk", "Carry_Idle", AnyStopCheck, nullptr, 0, 0, 0, 0.15f, nullptr},
    {8, "Carry_Idle Carry_Walk", "Carry_Throw", OrlupGrabThrow, OrlupGrabThrowCB, 0, 0, 0, 0.15f, nullptr},
    {9, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Run01 Run02 Run03 SlipRun01", "Carry_Pickup", OrlupGrabCheck, OrlupGrabCB, 0, 0, 0, 0.15f, nullptr},
    {10, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Run01 Run02 Run03", "Carry_PickupFail", OrlupGrabFailed, nullptr, 0, 0, 0, 0.15f, nullptr},
    {11, "Carry_Idle Carry_Walk Carry_Pickup", "Idle01", OrlupGrabKill, nullptr, 0, 0, 0, 0.15f, nullptr},
    {12, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Run01 Run02 Run03 SlipRun01", "Melee01", OrlupAttackCheck, OrlupMeleeCB, 0, 0, 0, 0.15f, nullptr},
    {13, "Melee01", "SlipIdle01", IdleSlipCheck, nullptr, kDefault, 0, 1, 0.0f, nullptr},
    {14, "Melee01", "Idle01", IdleCheck, nullptr, kDefault, 0, 1, 0.0f, nullptr},
    {15, "Melee01", "Walk01", WalkStoicCheck, nullptr, kDefault, 0, 1, 0.15f, nullptr},
    {16, "Melee01", "Walk02", WalkVictoryCheck, nullptr, kDefault, 0, 1, 0.15f, nullptr},
    {17, "Melee01", "Walk03", WalkScaredCheck, nullptr, kDefault, 0, 1, 0.15f, nullptr},
    {18, "Melee01", "Run01", RunStoicCheck, nullptr, kDefault, 0, 1, 0.15f, nullptr},
    {19, "Melee01", "Run02", RunVictoryCheck, nullptr, kDefault, 0, 1, 0.15f, nullptr},
    {20, "Melee01", "Run03", RunScaredCheck, nullptr, kDefault, 0, 1, 0.15f, nullptr},
    {21, "Melee01", "RunOutOfWorld01", RunOutOfWorldCheck, nullptr, kDefault, 0, 1, 0.15f, nullptr},
    {22, "Melee01", "SlipRun01", RunSlipCheck, nullptr, kDefault, 0, 1, 0.15f, nullptr},
    {23, "Inactive01 Land01 LandHigh01", "Idle01", nullptr, nullptr, kDefault, 0, 0, 0.1f, nullptr},
    {24, "JumpStart01", "Fall01", nullptr, nullptr, kDefault, 0, 0, 0.0f, nullptr},
    {25, "DJumpStart01", "Fall01", nullptr, nullptr, kDefault, 0, 0, 0.0f, nullptr},
    {26, "Idle01 SlipIdle01 Walk01 Walk02 Walk03 Run01 Run02 Run03 RunOutOfWorld01 SlipRun01 "
     "Land01 LandHigh01 JumpStart01 JumpApex01 DJumpStart01 Fall01 StunJump StunFall StunLand", "BounceStart01", BounceCheck, BounceCB, 0, 0, 15, 0.15f, nullptr},
    {27, "BounceStart01", "BounceLift01", nullptr, nullptr, kDefault, 0, 0, 0.15f, nullptr},
    {28, "BounceLift01", "BounceApex01", JumpApexCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {29, "BounceApex01", "Fall01", nullptr, nullptr, kDefault, 0, 0, 0.15f, nullptr},
    {30, "Idle01 Walk01 Walk02 Walk03 Run01 Run02 Run03 RunOutOfWorld01 SlipRun01", "SlipIdle01", IdleSlipCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {31, "SlipIdle01 Walk01 Run01 RunOutOfWorld01 SlipRun01", "Idle01", IdleCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {32, "Idle01 Walk02 Run02", "Idle02", IdleVictoryCheck, IdleCB, 0, 0, 1, 0.15f, nullptr},
    {33, "Idle02 Run02", "Walk02", WalkVictoryCheck, IdleCB, 0, 0, 1, 0.15f, nullptr},
    {34, "Idle02 Walk02", "Run02", RunVictoryCheck, IdleCB, 0, 0, 1, 0.15f, nullptr},
    {35, "Idle02 Walk02 Run02", "Idle01", IdleStoicCheck, IdleCB, 0, 0, 1, 0.15f, nullptr},
    {36, "Walk03 Run03 Idle01", "Idle04", IdleScaredCheck, IdleCB, 0, 0, 1, 0.15f, nullptr},
    {37, "Idle04 Run03", "Walk03", WalkScaredCheck, IdleCB, 0, 0, 1, 0.15f, nullptr},
    {38, "Idle04 Walk03", "Run03", RunScaredCheck, IdleCB, 0, 0, 1, 0.15f, nullptr},
    {39, "Idle04 Walk03 Run03", "Idle01", IdleStoicCheck, IdleCB, 0, 0, 1, 0.15f, nullptr},
    {40, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Run01 Run02 Run03 RunOutOfWorld01 SlipRun01 Land01 "
     "LandHigh01", "Walk01", WalkStoicCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {41, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Run01 Run02 Run03 RunOutOfWorld01 SlipRun01 Land01 "
     "LandHigh01", "Walk02", WalkVictoryCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {42, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Run01 Run02 Run03 RunOutOfWorld01 SlipRun01 Land01 "
     "LandHigh01", "Walk03", WalkScaredCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {43, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Land01 LandHigh01 Run02 Run03 "
     "RunOutOfWorld01 SlipRun01", "Run01", RunStoicCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {44, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Land01 LandHigh01 Run01 Run03 "
     "RunOutOfWorld01 SlipRun01", "Run02", RunVictoryCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {45, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Land01 LandHigh01 Run01 Run02 "
     "RunOutOfWorld01 SlipRun01", "Run03", RunScaredCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {46, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Land01 LandHigh01 Run01 Run02 "
     "Run03 SlipRun01", "RunOutOfWorld01", RunOutOfWorldCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {47, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Land01 LandHigh01 Run01 Run02 "
     "Run03 RunOutOfWorld01", "SlipRun01", RunSlipCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {48, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Run01 Run02 Run03 RunOutOfWorld01 "
     "SlipRun01 Land01 LandHigh01", "JumpStart01", JumpCheck, JumpCB, 0, 0, 10, 0.15f, nullptr},
    {49, "JumpStart01 Fall01 FallHigh01 BounceStart01 BounceLift01 BounceApex01", "DJumpStart01", DblJumpCheck, DblJumpCB, 0, 0, 10, 0.15f, nullptr},
    {50, "Fall01 FallHigh01 JumpStart01 DJumpStart01", "Land01", LandCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {51, "Fall01 FallHigh01 JumpStart01 DJumpStart01", "SlipRun01", LandSlipRunCheck, nullptr, 0, 0, 2, 0.15f, nullptr},
    {52, "Fall01 FallHigh01 JumpStart01 DJumpStart01", "SlipIdle01", LandSlipIdleCheck, nullptr, 0, 0, 2, 0.15f, nullptr},
    {53, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Run01 Run02 Run03 RunOutOfWorld01 "
     "SlipRun01 Land01 LandHigh01", "Fall01", FallCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {54, "JumpStart01 Fall01 FallHigh01 DJumpStart01 BounceStart01 BounceLift01 BounceApex01", "StunJump", OrlupStunCheck, nullptr, 0, 0, 10, 0.125f, nullptr},
    {55, "StunJump", "StunFall", nullptr, StunStartFallCB, kDefault, 0, 0, 0.0f, nullptr},
    {56, "StunFall", "StunLand", LandCheck, StunRadiusCB, 0, 0, 1, 0.1f, nullptr},
    {57, "StunLand", "Idle01", nullptr, nullptr, kDefault, 0, 0, 0.0f, nullptr},
    {58, "JumpStart01 Fall01 FallHigh01 DJumpStart01", "LedgeGrab01", LedgeGrabCheck, LedgeGrabCB, 0, 0, 11, 0.1f, nullptr},
    {59, "LedgeGrab01", "Idle01", nullptr, LedgeFinishCB, kDefault, 0, 0, 0.1f, nullptr},
    {60, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Run01 Run02 Run03 RunOutOfWorld01 "
     "SlipRun01 Fall01 FallHigh01 Land01 LandHigh01", "ButtSlide01", SlideTrackCheck, SlideTrackCB, 0, 0, 9, 0.15f, nullptr},
    {61, "Carry_PickupFail Carry_Idle Carry_Walk Carry_Throw", "ButtSlide01", SlideTrackCheck, SlideTrackCB, 0, 0, 9, 0.15f, nullptr},
    {62, "ButtSlide01", "Idle01", NoslideTrackCheck, NoslideTrackCB, 0, 0, 9, 0.15f, nullptr},
    {63, "ButtSlide01", "Fall01", TrackFallCheck, TrackFallCB, 0, 0, 9, 0.15f, nullptr},
    {64, "ButtSlide01", "JumpStart01", JumpCheck, JumpCB, 0, 0, 10, 0.15f, nullptr},
    {65, "JumpStart01 Fall01 FallHigh01", "JumpStart01", TrackPrefallJumpCheck, JumpCB, 0, 0, 15, 0.15f, nullptr},
    {66, "Idle01", "Idle03", InactiveCheck, InactiveCB, 0, 0x80000, 1, 0.15f, nullptr},
    {67, "Idle01", "Inactive01", InactiveCheck, InactiveCB, 0, 0x80001, 1, 0.15f, nullptr},
    {68, "Idle01", "Inactive02", InactiveCheck, InactiveCB, 0, 0x80002, 1, 0.15f, nullptr},
    {69, "Idle01", "Inactive03", InactiveCheck, InactiveCB, 0, 0x80003, 1, 0.15f, nullptr},
    {70, "Idle01", "Inactive04", InactiveCheck, InactiveCB, 0, 0x80004, 1, 0.15f, nullptr},
    {71, "Idle01", "Inactive05", InactiveCheck, InactiveCB, 0, 0x80005, 1, 0.15f, nullptr},
    {72, "Idle01", "Inactive06", InactiveCheck, InactiveCB, 0, 0x80006, 1, 0.15f, nullptr},
    {73, "Idle01", "Inactive07", InactiveCheck, InactiveCB, 0, 0x80007, 1, 0.15f, nullptr},
    {74, "Idle03", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f, nullptr},
    {75, "Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 Inactive06 Inactive07", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f, nullptr},
    {76, "Hit01 Hit02 Hit03 Hit04", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f, nullptr},
    {77, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Run01 Run02 Run03 RunOutOfWorld01 "
     "SlipRun01", "Defeated01", Defeated01Check, DefeatedCB, 0, 0x2, 15, 0.15f, "JumpStart01 Fall01 Land01 DJumpStart01 FallHigh01 LandHigh01 LedgeGrab01 StunJump "
     "StunFall StunLand Hit01 Hit02 Hit03 Hit04 Melee01 ButtSlide01 Carry_Pickup "
     "Carry_PickupFail Carry_Idle Carry_Walk Carry_Throw Carry_PickupItem Carry_IdleItem "
     "Carry_WalkItem Carry_ThrowItem"},
    {78, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Run01 Run02 Run03 RunOutOfWorld01 "
     "SlipRun01", "Defeated02", Defeated02Check, DefeatedCB, 0, 0x2, 15, 0.15f, "JumpStart01 Fall01 Land01 DJumpStart01 FallHigh01 LandHigh01 LedgeGrab01 StunJump "
     "StunFall StunLand Hit01 Hit02 Hit03 Hit04 Melee01 ButtSlide01 Carry_Pickup "
     "Carry_PickupFail Carry_Idle Carry_Walk Carry_Throw Carry_PickupItem Carry_IdleItem "
     "Carry_WalkItem Carry_ThrowItem"},
    {79, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07 Walk01 Walk02 Walk03 Run01 Run02 Run03 RunOutOfWorld01 "
     "SlipRun01", "DefeatedGoo01", GooCheck, GooDeathCB, 0, 0, 16, 0.15f, "JumpStart01 Fall01 Land01 DJumpStart01 FallHigh01 LandHigh01 LedgeGrab01 StunJump "
     "StunFall StunLand Hit01 Hit02 Hit03 Hit04 Melee01 ButtSlide01 Carry_Pickup "
     "Carry_PickupFail Carry_Idle Carry_Walk Carry_Throw Carry_PickupItem Carry_IdleItem "
     "Carry_WalkItem Carry_ThrowItem"},
    {80, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07", "Talk01", TalkCheck, nullptr, 0, 0, 20, 0.15f, nullptr},
    {81, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07", "Talk02", TalkCheck, nullptr, 0, 0x1, 20, 0.15f, nullptr},
    {82, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07", "Talk03", TalkCheck, nullptr, 0, 0x2, 20, 0.15f, nullptr},
    {83, "Idle01 Idle02 Idle03 Idle04 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 "
     "Inactive05 Inactive06 Inactive07", "Talk04", TalkCheck, nullptr, 0, 0x3, 20, 0.15f, nullptr},
    {84, "Talk01", "Idle01", TalkDoneCheck, IdleCB, 0, 0, 20, 0.15f, nullptr},
    {85, "Talk02", "Idle01", TalkDoneCheck, IdleCB, 0, 0x1, 20, 0.15f, nullptr},
    {86, "Talk03", "Idle01", TalkDoneCheck, IdleCB, 0, 0x2, 20, 0.15f, nullptr},
    {87, "Talk04", "Idle01", TalkDoneCheck, IdleCB, 0, 0x3, 20, 0.15f, nullptr},
};

}  // namespace

// Creates the states, then adds the rows that name them. Both jumps go straight to Fall01 with no
// check (rows 24 and 25), as there is no apex state between. Row 49 leaves out DJumpStart01 but
// accepts Fall01, which also follows a double jump, so the rows alone do not rule out another one;
// that rests with DblJumpCheck. The stun slam runs StunJump, StunFall, StunLand, Idle01 through
// rows 54 to 57. StunFall loops until a check takes it out, normally LandCheck in row 56, which
// runs StunRadiusCB. No stun state is a source of row 54, so a slam cannot restart itself.
xAnimTable* zOrlup_AnimTable()
{
    // Whether an idle variant is kLoop or kOnce decides how it gets back to Idle01. Idle03 loops,
    // so row 74 ends it with InactiveFinishedCheck, while Inactive01 to Inactive07 play once and
    // share row 75, which has no check. A variant switched from one mode to the other should
    // change rows too. Idle03 takes n = 0, so for the rest n equals the digit in the name: 0x80005
    // in row 71 is 8 in the high half and 5 in the low half, giving Inactive05. StunJump and
    // StunFall hold 0x400A, the 0xA of the ordinary jump plus a 0x4000 bit of their own.
    xAnimTable* table = NewTable("Orlup", kOrlupStates);
    // Carrying is a closed loop of rows. OrlupGrabCheck enters Carry_Pickup (9), which passes to
    // Carry_Idle with no check (3); AnyMoveCheck and AnyStopCheck then swap Carry_Idle and
    // Carry_Walk (6 and 7) until row 8 throws and row 4 returns to Idle01. A failed grab goes
    // through Carry_PickupFail and back (10 and 5). OrlupGrabKill in row 11 cuts a pick-up or
    // carry short, but does not cover Carry_Throw. No carry state is a source of the jump row 48
    // or the fall row 53, so adding one there would open a way out that skips the throw and its
    // OrlupGrabThrowCB.
    AddTransitions(table, kOrlupTransitions);
    // The finished table has a single slide state, ButtSlide01, and borrows the ordinary air
    // states around it. Leaving the track goes to Fall01 (row 63), a jump off it to JumpStart01
    // (64), and TrackPrefallJumpCheck can start JumpStart01 again from the air (65). Row 60 lists
    // Fall01 but not JumpStart01, so after a slide jump the way back onto a track runs through
    // Fall01. Changes to those two states therefore affect sliding as well as plain jumping. The
    // pointer is not stored here, so each call goes through both steps again.
    return table;
}
