// The third character's animation table: the shared locomotion, jumps,
// landings, defeats and talk, with the lasso attack, the lasso swing, the
// helicopter hover, the melee and jumping melee, and the tail slide with its
// own jumps. Every landing re-arms her double jump. Her hits come from the
// hit list the player's set-up builds from the "Hit0" states.
#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerAnimTableRows.h"

namespace {
using namespace zplayeranim;

// Transitions 112 to 119 take the eight idle variants in turn ((8 << 16) | n);
// the defeats count four animations; the talks carry their animation index.
const StateRow kKessraStates[] = {
    {"Idle01", kLoop, 0x1},
    {"Idle01b", kLoop, 0x1},
    {"Idle01c", kLoop, 0x1},
    {"Idle02", kLoop, 0x1},
    {"Idle04", kLoop, 0x1},
    {"Idle05", kLoop, 0x1},
    {"Inactive_sleep", kOnce, 0x1},
    {"SlipIdle01", kLoop, 0x1},
    {"Inactive01", kOnce, 0x1},
    {"Inactive02", kOnce, 0x1},
    {"Hit01", kOnce, 0x1},
    {"Defeat01", kHold, 0x480},
    {"Defeat02", kHold, 0x480},
    {"Defeat03", kHold, 0x480},
    {"Defeat04", kHold, 0x480},
    {"DefeatGoo", kHold, 0x480},
    {"Walk01", kLoop, 0x44},
    {"Run01", kLoop, 0x46},
    {"RunOutOfWorld01", kLoop, 0x46},
    {"SlipRun01", kLoop, 0x46},
    {"JumpStart01", kOnce, 0xA},
    {"JumpLift01", kOnce, 0xA},
    {"JumpApex01", kOnce, 0xA},
    {"Fall01", kLoop, 0xA},
    {"Land01", kOnce, 0},
    {"LandRun01", kOnce, 0x6},
    {"BounceStart01", kOnce, 0xA},
    {"BounceLift01", kLoop, 0xA},
    {"BounceApex01", kOnce, 0xA},
    {"DJumpApex01", kOnce, 0xA},
    {"FallHigh01", kLoop, 0xA},
    {"LandHigh01", kOnce, 0},
    {"LCopterHeadUp01", kOnce, 0xA},
    {"LCopter01", kLoop, 0xA},
    {"LedgeGrab01", kOnce, 0x80},
    {"TailSlide01", kLoop, 0x1840},
    {"TailSlideJumpStart01", kOnce, 0x100A},
    {"TailSlideJumpApex01", kOnce, 0x100A},
    {"TailSlideFall01", kLoop, 0x100A},
    {"TailSlideLand01", kOnce, 0x100A},
    {"TailSlideDJumpApex01", kOnce, 0x100A},
    {"Talk04", kLoop, 0x1},
    {"Talk03", kLoop, 0x1},
    {"Talk02", kLoop, 0x1},
    {"Talk01", kLoop, 0x1},
    {"LassoSwingCatch01", kOnce, 0},
    {"LassoSwingCatch02", kOnce, 0},
    {"LassoSwing", kLoop, 0x40},
    {"LassoSwingRelease", kOnce, 0},
    {"SpatulaGrab01", kOnce, 0x80},
    {"JumpMelee01", kOnce, 0xA},
    {"Melee01", kOnce, 0xA},
    {"LassoWindup", kOnce, 0x80},
    {"LassoThrow", kOnce, 0x80},
    {"LassoFly", kLoop, 0x80},
    {"LassoDestroy", kOnce, 0x80},
    {"LassoAboutToDestroy", kLoop, 0x80},
    {"LassoEnemyRope", kOnce, 0},
    {"LassoEnemyFight", kLoop, 0},
    {"LassoEnemyWin", kOnce, 0},
    {"LassoEnemyLose", kOnce, 0},
};
// Each row gives a number, the space-separated states it leaves, the state it enters, a check, a
// callback, three settings, a float and a last pointer that stays null in this table. Adjacent
// string literals join with nothing between them, so the space ending a broken piece matters:
// without it, "Land01 " and "LandHigh01" in row 2 would become one name, Land01LandHigh01. Every
// row with a null check carries kDefault, and so do the melee exits 17 to 22 and the lasso exits
// 27 to 32, which have checks as well. Keep the numbers consecutive, because the comment above the
// states refers to rows by number.
const TranRow kKessraTransitions[] = {
    {1, "LandRun01", "Run01", nullptr, nullptr, kDefault, 0, 0, 0.1f, nullptr},
    {2, "Idle01b Idle01c Idle02 Idle04 Idle05 Inactive_sleep Inactive01 Inactive02 Land01 "
     "LandHigh01", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.1f, nullptr},
    {3, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 Run01 SlipRun01", "LassoSwingCatch01", LassoSwingGroundedBeginCheck, LassoSwingGroundedBeginCB, 0, 0, 1, 0.15f, nullptr},
    {4, "JumpStart01 JumpApex01 Fall01 DJumpStart01 DJumpApex01 TailSlideJumpStart01 "
     "TailSlideJumpApex01 TailSlideFall01 TailSlideDJumpApex01 LCopter01 LCopterHeadUp01 "
     "BounceStart01 BounceLift01 BounceApex01", "LassoSwingCatch01", LassoSwingBeginCheck, LassoSwingBeginCB, 0, 0, 1, 0.15f, nullptr},
    {5, "LassoSwingCatch01", "LassoSwingCatch02", nullptr, LassoSwingTossCB, kDefault, 0, 0, 0.15f, nullptr},
    {6, "LassoSwingCatch02", "LassoSwing", nullptr, LassoSwingCB, kDefault, 0, 0, 0.15f, nullptr},
    {7, "LassoSwingCatch01 LassoSwingCatch02 LassoSwing", "SlipIdle01", IdleSlipCheck, LassoSwingGroundedCB, 0, 0, 1, 0.15f, nullptr},
    {8, "LassoSwingCatch01 LassoSwingCatch02 LassoSwing", "Idle01", IdleCheck, LassoSwingGroundedCB, 0, 0, 1, 0.15f, nullptr},
    {9, "LassoSwingCatch01 LassoSwingCatch02 LassoSwing", "Walk01", WalkCheck, LassoSwingGroundedCB, 0, 0, 1, 0.15f, nullptr},
    {10, "LassoSwingCatch01 LassoSwingCatch02 LassoSwing", "Run01", RunAnyCheck, LassoSwingGroundedCB, 0, 0, 1, 0.15f, nullptr},
    {11, "LassoSwingCatch01 LassoSwingCatch02 LassoSwing", "RunOutOfWorld01", RunOutOfWorldCheck, LassoSwingGroundedCB, 0, 0, 1, 0.15f, nullptr},
    {12, "LassoSwingCatch01 LassoSwingCatch02 LassoSwing", "SlipRun01", RunSlipCheck, LassoSwingGroundedCB, 0, 0, 1, 0.15f, nullptr},
    {13, "LassoSwingCatch01 LassoSwingCatch02 LassoSwing", "Fall01", LassoSwingReleaseCheck, LassoSwingReleaseCB, 0, 0, 1, 0.15f, nullptr},
    {14, "LassoWindup", "LassoThrow", nullptr, LassoThrowCB, kDefault, 0, 0, 0.0f, nullptr},
    {15, "LassoThrow", "LassoFly", nullptr, LassoFlyCB, kDefault, 0, 0, 0.0f, nullptr},
    {16, "LassoEnemyRope", "LassoEnemyFight", nullptr, nullptr, kDefault, 0, 0, 0.0f, nullptr},
    {17, "Melee01 JumpMelee01", "SlipIdle01", IdleSlipCheck, MeleeStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {18, "Melee01 JumpMelee01", "Idle01", IdleCheck, MeleeStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {19, "Melee01 JumpMelee01", "Walk01", WalkCheck, MeleeStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {20, "Melee01 JumpMelee01", "Run01", RunAnyCheck, MeleeStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {21, "Melee01 JumpMelee01", "RunOutOfWorld01", RunOutOfWorldCheck, MeleeStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {22, "Melee01 JumpMelee01", "SlipRun01", RunSlipCheck, MeleeStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {23, "JumpMelee01", "Fall01", nullptr, nullptr, kDefault, 0, 1, 0.15f, nullptr},
    {24, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 Inactive_sleep SlipIdle01 Inactive01 "
     "Inactive02 Walk01 Run01 Land01 LandRun01", "SpatulaGrab01", SpatulaGrabCheck, SpatulaGrabCB, 0, 0, 5, 0.15f, nullptr},
    {25, "Melee01", "SpatulaGrab01", SpatulaGrabCheck, SpatulaMeleeStopCB, 0, 0, 5, 0.15f, nullptr},
    {26, "SpatulaGrab01", "Idle01", nullptr, SpatulaGrabStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {27, "LassoEnemyWin LassoEnemyLose LassoDestroy", "SlipIdle01", IdleSlipCheck, LassoStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {28, "LassoEnemyWin LassoEnemyLose LassoDestroy", "Idle01", IdleCheck, LassoStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {29, "LassoEnemyWin LassoEnemyLose LassoDestroy", "Walk01", WalkCheck, LassoStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {30, "LassoEnemyWin LassoEnemyLose LassoDestroy", "Run01", RunAnyCheck, LassoStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {31, "LassoEnemyWin LassoEnemyLose LassoDestroy", "RunOutOfWorld01", RunOutOfWorldCheck, LassoStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {32, "LassoEnemyWin LassoEnemyLose LassoDestroy", "SlipRun01", RunSlipCheck, LassoStopCB, kDefault, 0, 1, 0.15f, nullptr},
    {33, "DJumpApex01", "Fall01", nullptr, nullptr, kDefault, 0, 0, 0.2f, nullptr},
    {34, "JumpApex01", "Fall01", nullptr, nullptr, kDefault, 0, 0, 0.08f, nullptr},
    {35, "JumpStart01", "JumpApex01", nullptr, nullptr, kDefault, 0, 0, 0.08f, nullptr},
    {36, "Idle01 SlipIdle01 Walk01 Run01 RunOutOfWorld01 SlipRun01 Land01 LandHigh01 LandRun01 "
     "JumpStart01 JumpApex01 DJumpApex01 Fall01", "BounceStart01", BounceCheck, BounceCB, 0, 0, 15, 0.15f, nullptr},
    {37, "LCopterHeadUp01 LCopter01", "BounceStart01", BounceCheck, BounceStopLCopterCB, 0, 0, 15, 0.15f, nullptr},
    {38, "BounceStart01", "BounceLift01", nullptr, nullptr, kDefault, 0, 0, 0.15f, nullptr},
    {39, "BounceLift01", "BounceApex01", JumpApexCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {40, "BounceApex01", "Fall01", nullptr, nullptr, kDefault, 0, 0, 0.15f, nullptr},
    {41, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 Run01 SlipRun01", "LassoWindup", LassoStartCheck, LassoStartCB, 0, 0, 2, 0.15f, nullptr},
    {42, "JumpStart01 JumpLift01 JumpApex01 DJumpApex01 Fall01 BounceStart01 BounceLift01 "
     "BounceApex01", "JumpMelee01", MeleeCheck, JumpMeleeCB, 0, 0, 2, 0.06f, nullptr},
    {43, "DJumpApex01", "JumpMelee01", MeleeCheck, JumpMeleeCB, 0, 0, 2, 0.15f, nullptr},
    {44, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 Land01 Run01 SlipRun01", "Melee01", MeleeCheck, MeleeCB, 0, 0, 2, 0.0f, nullptr},
    {45, "LassoWindup LassoThrow LassoFly LassoDestroy LassoAboutToDestroy LassoEnemyRope "
     "LassoEnemyFight LassoEnemyWin LassoEnemyLose", "Idle01", LassoLostTargetCheck, LassoStopCB, 0, 0, 1, 0.15f, nullptr},
    {46, "LassoFly", "LassoDestroy", LassoStraightToDestroyCheck, LassoDestroyCB, 0, 0, 0, 0.08f, nullptr},
    {47, "LassoDestroy", "LassoDestroy", LassoReyankCheck, LassoYankCB, 0, 0, 0, 0.15f, nullptr},
    {48, "LassoFly", "LassoAboutToDestroy", LassoAboutToDestroyCheck, LassoDestroyCB, 0, 0, 0, 0.08f, nullptr},
    {49, "LassoAboutToDestroy", "LassoDestroy", LassoDestroyCheck, LassoYankCB, 0, 0, 1, 0.15f, nullptr},
    {50, "LassoAboutToDestroy", "SlipIdle01", LassoFailIdleSlipCheck, LassoStopCB, 0, 0, 1, 0.15f, nullptr},
    {51, "LassoAboutToDestroy", "Idle01", LassoFailIdleCheck, LassoStopCB, 0, 0, 1, 0.15f, nullptr},
    {52, "LassoAboutToDestroy", "Walk01", LassoFailWalkCheck, LassoStopCB, 0, 0, 1, 0.15f, nullptr},
    {53, "LassoAboutToDestroy", "Run01", LassoFailRunCheck, LassoStopCB, 0, 0, 1, 0.15f, nullptr},
    {54, "LassoAboutToDestroy", "RunOutOfWorld01", LassoFailRunOutOfWorldCheck, LassoStopCB, 0, 0, 1, 0.15f, nullptr},
    {55, "LassoAboutToDestroy", "SlipRun01", LassoFailRunSlipCheck, LassoStopCB, 0, 0, 1, 0.15f, nullptr},
    {56, "LCopter01 LCopterHeadUp01", "SlipIdle01", IdleSlipCheck, StopLCopterCB, 0, 0, 1, 0.15f, nullptr},
    {57, "LCopter01 LCopterHeadUp01", "Idle01", IdleCheck, StopLCopterCB, 0, 0, 1, 0.15f, nullptr},
    {58, "LCopter01 LCopterHeadUp01", "Walk01", WalkCheck, StopLCopterCB, 0, 0, 1, 0.15f, nullptr},
    {59, "LCopter01 LCopterHeadUp01", "Run01", RunAnyCheck, StopLCopterCB, 0, 0, 1, 0.15f, nullptr},
    {60, "LCopter01 LCopterHeadUp01", "RunOutOfWorld01", RunOutOfWorldCheck, StopLCopterCB, 0, 0, 1, 0.15f, nullptr},
    {61, "LCopter01 LCopterHeadUp01", "SlipRun01", RunSlipCheck, StopLCopterCB, 0, 0, 1, 0.15f, nullptr},
    {62, "Walk01 Run01 RunOutOfWorld01 LandRun01 Idle01 SlipRun01", "SlipIdle01", IdleSlipCheck, IdleCB, 0, 0, 1, 0.15f, nullptr},
    {63, "Walk01 Run01 RunOutOfWorld01 LandRun01 SlipIdle01 SlipRun01", "Idle01", IdleCheck, IdleCB, 0, 0, 1, 0.15f, nullptr},
    {64, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Run01 RunOutOfWorld01 SlipRun01 LandRun01 Land01 LandHigh01", "Walk01", WalkCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {65, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep RunOutOfWorld01 SlipRun01 Walk01 Land01 LandHigh01", "Run01", RunAnyCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {66, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Run01 SlipRun01 Walk01 Land01 LandHigh01", "RunOutOfWorld01", RunOutOfWorldCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {67, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Run01 RunOutOfWorld01 Walk01 Land01 LandHigh01", "SlipRun01", RunSlipCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {68, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 Run01 RunOutOfWorld01 SlipRun01 Land01 LandHigh01", "JumpStart01", JumpCheck, JumpCB, 0, 0, 10, 0.0f, nullptr},
    {69, "JumpStart01", "JumpApex01", JumpApexCheck, nullptr, 0, 0, 1, 0.1f, nullptr},
    {70, "JumpStart01 JumpApex01 Fall01 BounceStart01 BounceLift01 BounceApex01", "DJumpApex01", DblJumpCheck, DblJumpCB, 0, 0, 10, 0.1f, nullptr},
    {71, "LCopter01 LCopterHeadUp01", "Fall01", FallCheck, StopLCopterCB, 0, 0, 1, 0.15f, nullptr},
    {72, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 RunOutOfWorld01 Run01 SlipRun01 Land01 LandHigh01", "Fall01", FallCheck, nullptr, 0, 0, 1, 0.15f, nullptr},
    {73, "JumpApex01 DJumpApex01 Fall01", "Land01", LandCheck, KessraLandCB, 0, 0, 1, 0.15f, nullptr},
    {74, "JumpApex01 DJumpApex01 Fall01", "SlipIdle01", LandSlipIdleCheck, KessraLandCB, 0, 0, 2, 0.15f, nullptr},
    {75, "JumpApex01 DJumpApex01 Fall01", "LandRun01", LandFastCheck, KessraLandCB, 0, 0, 3, 0.15f, nullptr},
    {76, "JumpApex01 DJumpApex01 Fall01", "Walk01", LandWalkCheck, KessraLandCB, 0, 0, 3, 0.15f, nullptr},
    {77, "JumpApex01 DJumpApex01 Fall01", "SlipRun01", LandSlipRunCheck, KessraLandCB, 0, 0, 4, 0.15f, nullptr},
    {78, "Fall01 DJumpApex01 TailSlideFall01 TailSlideDJumpApex01", "LCopterHeadUp01", LCopterCheck, LCopterCB, 0, 0, 8, 0.15f, nullptr},
    {79, "LCopterHeadUp01", "LCopter01", nullptr, nullptr, kDefault, 0, 0, 0.15f, nullptr},
    {80, "JumpStart01 JumpLift01 JumpApex01 Fall01 DJumpApex01 TailSlideJumpStart01 "
     "TailSlideJumpApex01 TailSlideFall01 TailSlideDJumpApex01 LCopter01 LCopterHeadUp01", "LedgeGrab01", LedgeGrabCheck, LedgeGrabCB, 0, 0, 11, 0.1f, nullptr},
    {81, "LedgeGrab01", "Idle01", nullptr, LedgeFinishCB, kDefault, 0, 0, 0.1f, nullptr},
    {82, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 Run01 RunOutOfWorld01 SlipRun01 JumpLift01 JumpApex01 "
     "Fall01 Land01 DJumpApex01 FallHigh01 LandHigh01 LCopter01 LCopterHeadUp01", "TailSlide01", SlideTrackCheck, SlideTrackCB, 0, 0, 9, 0.15f, nullptr},
    {83, "TailSlide01", "Idle01", NoslideTrackCheck, NoslideTrackCB, 0, 0, 9, 0.15f, nullptr},
    {84, "TailSlide01", "TailSlideFall01", TrackFallCheck, TrackFallCB, 0, 0, 9, 0.15f, nullptr},
    {85, "TailSlideDJumpApex01", "TailSlideFall01", nullptr, nullptr, kDefault, 0, 0, 0.2f, nullptr},
    {86, "TailSlideJumpApex01", "TailSlideFall01", nullptr, nullptr, kDefault, 0, 0, 0.08f, nullptr},
    {87, "TailSlideLand01", "TailSlide01", nullptr, nullptr, kDefault, 0, 0, 0.08f, nullptr},
    {88, "TailSlideJumpStart01", "TailSlideJumpApex01", nullptr, nullptr, kDefault, 0, 0, 0.08f, nullptr},
    {89, "TailSlide01 TailSlideLand01", "TailSlideJumpStart01", JumpCheck, JumpCB, 0, 0, 10, 0.15f, nullptr},
    {90, "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideFall01", "TailSlideJumpStart01", TrackPrefallJumpCheck, JumpCB, 0, 0, 15, 0.15f, nullptr},
    {91, "TailSlideJumpStart01", "TailSlideJumpApex01", JumpApexCheck, nullptr, 0, 0, 1, 0.1f, nullptr},
    {92, "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideFall01", "TailSlideDJumpApex01", DblJumpCheck, DblJumpCB, 0, 0, 10, 0.1f, nullptr},
    {93, "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01", "TailSlideLand01", LandTrackCheck, SlideTrackCB, 0, 0, 1, 0.15f, nullptr},
    {94, "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01", "Land01", LandNoTrackCheck, NoslideTrackCB, 0, 0, 1, 0.15f, nullptr},
    {95, "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01", "LandRun01", LandNoTrackFastCheck, NoslideTrackCB, 0, 0, 3, 0.15f, nullptr},
    {96, "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01", "Walk01", LandNoTrackWalkCheck, NoslideTrackCB, 0, 0, 3, 0.15f, nullptr},
    {97, "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01", "SlipIdle01", LandNoTrackSlipIdleCheck, NoslideTrackCB, 0, 0, 4, 0.15f, nullptr},
    {98, "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01", "SlipRun01", LandNoTrackSlipRunCheck, NoslideTrackCB, 0, 0, 4, 0.15f, nullptr},
    {99, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 Run01 RunOutOfWorld01 SlipRun01 JumpLift01 JumpApex01 "
     "Fall01 Land01 DJumpApex01 FallHigh01 LandHigh01 LCopter01 LCopterHeadUp01 TailSlide01 "
     "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01 "
     "TailSlideLand01", "Defeat01", Defeated01Check, DefeatedCB, 0, 0x4, 9, 0.15f, nullptr},
    {100, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 Run01 RunOutOfWorld01 SlipRun01 JumpLift01 JumpApex01 "
     "Fall01 Land01 DJumpApex01 FallHigh01 LandHigh01 LCopter01 LCopterHeadUp01 TailSlide01 "
     "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01 "
     "TailSlideLand01", "Defeat02", Defeated02Check, DefeatedCB, 0, 0x4, 9, 0.15f, nullptr},
    {101, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 Run01 RunOutOfWorld01 SlipRun01 JumpLift01 JumpApex01 "
     "Fall01 Land01 DJumpApex01 FallHigh01 LandHigh01 LCopter01 LCopterHeadUp01 TailSlide01 "
     "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01 "
     "TailSlideLand01", "Defeat03", Defeated03Check, DefeatedCB, 0, 0x4, 9, 0.15f, nullptr},
    {102, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 Run01 RunOutOfWorld01 SlipRun01 JumpLift01 JumpApex01 "
     "Fall01 Land01 DJumpApex01 FallHigh01 LandHigh01 LCopter01 LCopterHeadUp01 TailSlide01 "
     "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01 "
     "TailSlideLand01", "Defeat04", Defeated04Check, DefeatedCB, 0, 0x4, 9, 0.15f, nullptr},
    {103, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive01 Inactive02 "
     "Inactive_sleep Walk01 LandRun01 Run01 RunOutOfWorld01 SlipRun01 JumpLift01 JumpApex01 "
     "Fall01 Land01 DJumpApex01 FallHigh01 LandHigh01 LCopter01 LCopterHeadUp01 TailSlide01 "
     "TailSlideJumpStart01 TailSlideJumpApex01 TailSlideDJumpApex01 TailSlideFall01 "
     "TailSlideLand01", "DefeatGoo", GooCheck, GooDeathCB, 0, 0, 30, 0.15f, nullptr},
    {104, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive_sleep Inactive01 "
     "Inactive02", "Talk01", TalkCheck, nullptr, 0, 0, 20, 0.15f, nullptr},
    {105, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive_sleep Inactive01 "
     "Inactive02", "Talk02", TalkCheck, nullptr, 0, 0x1, 20, 0.15f, nullptr},
    {106, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive_sleep Inactive01 "
     "Inactive02", "Talk03", TalkCheck, nullptr, 0, 0x2, 20, 0.15f, nullptr},
    {107, "Idle01 Idle01b Idle01c Idle02 Idle04 Idle05 SlipIdle01 Inactive_sleep Inactive01 "
     "Inactive02", "Talk04", TalkCheck, nullptr, 0, 0x3, 20, 0.15f, nullptr},
    {108, "Talk01", "Idle01", TalkDoneCheck, IdleCB, 0, 0, 20, 0.15f, nullptr},
    {109, "Talk02", "Idle01", TalkDoneCheck, IdleCB, 0, 0x1, 20, 0.15f, nullptr},
    {110, "Talk03", "Idle01", TalkDoneCheck, IdleCB, 0, 0x2, 20, 0.15f, nullptr},
    {111, "Talk04", "Idle01", TalkDoneCheck, IdleCB, 0, 0x3, 20, 0.15f, nullptr},
    {112, "Idle01", "Idle01b", InactiveCheck, InactiveCB, 0, 0x80000, 1, 0.15f, nullptr},
    {113, "Idle01", "Idle01c", InactiveCheck, InactiveCB, 0, 0x80001, 1, 0.15f, nullptr},
    {114, "Idle01", "Idle02", InactiveCheck, InactiveCB, 0, 0x80002, 1, 0.15f, nullptr},
    {115, "Idle01", "Idle04", InactiveCheck, InactiveCB, 0, 0x80003, 1, 0.15f, nullptr},
    {116, "Idle01", "Idle05", InactiveCheck, InactiveCB, 0, 0x80004, 1, 0.15f, nullptr},
    {117, "Idle01", "Inactive_sleep", InactiveCheck, InactiveCB, 0, 0x80005, 1, 0.15f, nullptr},
    {118, "Idle01", "Inactive01", InactiveCheck, InactiveCB, 0, 0x80006, 1, 0.15f, nullptr},
    {119, "Idle01", "Inactive02", InactiveCheck, InactiveCB, 0, 0x80007, 1, 0.15f, nullptr},
    {120, "Idle01b", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f, nullptr},
    {121, "Idle01c", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f, nullptr},
    {122, "Idle02", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f, nullptr},
    {123, "Idle04", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f, nullptr},
    {124, "Idle05", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f, nullptr},
    {125, "Inactive01", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f, nullptr},
    {126, "Inactive02", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f, nullptr},
    {127, "Hit01", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f, nullptr},
};

}  // namespace

// Builds the table in two steps, states first and then the rows that join them by name. A ground
// jump enters JumpStart01 (row 68), reaches JumpApex01 with no check (35) or on JumpApexCheck
// (69), and falls into Fall01 (34). Rows 73 to 77 then choose between Land01, SlipIdle01,
// LandRun01, Walk01 and SlipRun01, all through KessraLandCB. A lasso attack runs LassoWindup,
// LassoThrow, LassoFly (41, 14, 15), then goes to LassoDestroy directly (46) or by way of
// LassoAboutToDestroy (48, 49). Row 45 is the shared way out to Idle01 on LassoLostTargetCheck and
// lists all nine lasso attack states.
xAnimTable* zKessra_AnimTable()
{
    // The rows refer to these states by their exact strings, so renaming one means changing each
    // list and destination that names it. The tail slide has its own jump, fall and landing states
    // instead of reusing the ordinary ones. They share bit 0x1000, which no other state here
    // carries: TailSlide01 is 0x1840, or 0x1000 + 0x800 + 0x40, and its jumps are 0x100A, the
    // ordinary airborne 0xA plus 0x1000. Keeping them apart lets row 93 return her to the slide on
    // LandTrackCheck while rows 94 to 98 take her off it through NoslideTrackCB. No row leaves the
    // five kHold defeat states.
    xAnimTable* table = NewTable("Kessra", kKessraStates);
    // A callback belongs to a row, not to a state, so one check may need several rows. BounceCheck
    // runs BounceCB in row 36 but BounceStopLCopterCB in row 37, where she leaves the helicopter
    // states; FallCheck is split the same way in 71 and 72, and SpatulaGrabCheck in 24 and 25. Put
    // a new source state in the row whose callback suits what it is leaving. Rows that share both
    // check and source differ by value instead: row 115 holds 0x80003, high half 8 and low half 3,
    // so it is the fourth of eight idle variants, Idle04, since n starts at 0.
    AddTransitions(table, kKessraTransitions);
    // This function keeps no copy of the pointer, so a second call runs both steps again. Some
    // states have rows leading out but none leading in, among them Hit01, LassoEnemyRope,
    // LassoEnemyWin and LassoEnemyLose, so the table alone never starts them. Once one is playing,
    // the rows take over: 127 brings Hit01 back to Idle01, 16 moves LassoEnemyRope on to
    // LassoEnemyFight, and 27 to 32 turn a win or a loss into the fitting idle, walk or run
    // through LassoStopCB. LassoEnemyFight has no row to either outcome; its one exit here is row
    // 45.
    return table;
}
