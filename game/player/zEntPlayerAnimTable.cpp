// The title character's animation table: its states with their play modes
// and move flags, and the transitions that decide, frame by frame, which of
// the character's animations plays. The animation-table asset binds the
// animation files and speeds to the states by name.
#include <cstring>
#include <iterator>

#include "engine/anim/xAnim.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerBungeeState.h"
#include "game/player/zEntPlayerInternal.h"

namespace {

// A looping state has no end of its own, so it needs a conditional transition to leave it. The
// kDefault rows of kTransitions all start from kOnce states. The kHold states are the five
// Defeated states and GooDefeated, and no row here leads out of them. Changing a state's mode
// therefore means looking again at the rows that leave it.
enum PlayMode : uint32_t { kHold = kAnimStateHold, kLoop = kAnimStateLoop, kOnce = kAnimStateDefault };
// Marks a transition taken when the animation it leaves has run out, as row 2 does for the end of
// the grab and row 106 for the end of the windup. A row with no condition carries this flag in
// every case. The flag may also go with a condition, as in rows 137 to 144.
constexpr uint32_t kDefault = kAnimTranDefault;
// Only row 103 passes this flag, from TongueJump01 to TongueJumpXtra01 with a blend of 0. Row 104
// then leaves TongueJumpXtra01 at its end.
constexpr uint32_t kKeepTime = kAnimTranKeepTime;

// One animation state as both table builders below create it. Everything that differs between
// states is held here; the other arguments of xAnimTableNewState are the same for each row.
struct StateRow {
    // The key that ties the pieces together. The transition lists, STANDARD_STATES, HIT_STATES and
    // the animation-table asset all refer to a state by this text, so a rename has to be made in
    // all of them. The compiler can't catch a misspelt name.
    const char* name;
    // A PlayMode value. Changing kOnce to kLoop would take the end away from the animation, and
    // with it the moment at which a kDefault row leaves the state.
    uint32_t play;
    // Passed unchanged to xAnimTableNewState; nothing in this file reads the bits. States that are
    // handled alike share a value: the numbered idles, the Inactive and the Talk states all have
    // 0x1, and the Defeated states and GooDefeated have 0x480. A new state of such a group should
    // take the value of its group.
    uint32_t userFlags;
};

// How a transition reaches the states it leaves: the names given; or from
// Idle01 and then every other ground state (the standard list, with
// RunOutOfWorld01 left out of the bash and LandRun01 added to the last
// four); or from Idle01 and every state a hit can interrupt.
enum Reach { kList, kStandard, kStandardLandRun, kHit };

// One call of AddTransition. A row makes a single transition object, however many states it
// leaves, so its condition, callback, flags, priority and blend hold for all of its sources. A
// source that needs other values needs a row of its own, as LandRun01 has in rows 68 to 73.
struct TranRow {
    // Compared only with kLastBeforeModes, to find the place where the bungee and the bubble
    // missile add theirs. The order of creation comes from the position in the array and not from
    // this number, so keep the two in step when inserting a row.
    int number;
    // Chooses between the text in from and one of the shared lists. Rows 60 to 63 use kStandard,
    // rows 64 to 67 kStandardLandRun and rows 76 to 86 kHit; the rest name their sources
    // themselves.
    Reach reach;
    // Names of the source states, separated by spaces; adjacent string literals are joined, so a
    // line that is continued must end in a space or two names run together. It is read only for
    // kList. The rows with another reach say Idle01 here, but AddTransition supplies that name
    // itself, so editing it there has no effect.
    const char* from;
    // A single state name. For the standard reaches it also decides which source is left out,
    // since a state gets no transition to itself from the shared list.
    const char* to;
    // The test that must hold for the transition to be taken; null means none is needed. Several
    // rows can share one test: InactiveCheck serves rows 40 to 59 and TalkCheck rows 181 to 184,
    // which are told apart by their userFlags. Row 145 has no test, so a spin that ends has a way
    // out to Fall01 even when the checks of rows 137 to 144 all fail.
    xAnimTransitionConditionalCallback condition;
    // Work done as the transition is taken, or null. It belongs to the change and not to the state
    // entered, so its row matters: row 124 runs WallJumpLaunchCallback, which only sets phase 1
    // and the camera, and row 125 runs WallJumpCallback at the end of WallLaunch01, which gives
    // the player the jump and the push off the wall. Rows 127 and 128 then switch the phase
    // between 3 and 2.
    xAnimTransitionCallback callback;
    // Zero, kDefault or kKeepTime. With zero the condition alone decides, and the animation being
    // left need not have finished. For example, row 38 can leave LandRun01 for Idle01 early, while
    // rows 68 to 73 wait for its end.
    uint32_t flags;
    // Tells rows with the same condition apart. From row 40 to row 59 the low half counts from 0
    // to 0x13 while the upper half stays 0x14; the Talk rows count from 0 to 3, with the same
    // number on the way in and on the way out. Each row that leads to RunOutOfWorld01 carries
    // 0x200100. Keep such runs unbroken when adding a row.
    uint32_t userFlags;
    // Ranks transitions that leave the same state. The values go from 0 to 30: jumps have 10 or
    // 15, hits and talking 20, defeats 30. Rows whose conditions can hold together get different
    // ranks, as the landings do: Land01 has 1, LandHigh01 2, LandRun01 3 and the two slipping
    // states 4.
    uint16_t priority;
    // Length of the cross-fade into the new state. Zero is a hard cut, used where one animation
    // carries straight on from another, as from WallLaunch01 to WallFlight01. The longest is 0.5,
    // into BoulderRoll01.
    float blend;
};

// Both table builders walk this array, so a state added here appears in the main table and in the
// dome variant alike. A state that nothing leads to can still be added, but it plays only once a
// row of kTransitions, or another user of the table, names it as its destination.
const StateRow kStates[] = {
    {"Idle01", kLoop, 0x1},
    {"Idle02", kLoop, 0x1},
    {"Idle03", kLoop, 0x1},
    {"Idle04", kLoop, 0x1},
    {"Idle05", kLoop, 0x1},
    {"Idle06", kLoop, 0x1},
    {"Idle07", kLoop, 0x1},
    {"Idle08", kLoop, 0x1},
    {"Idle09", kLoop, 0x1},
    {"Idle10", kLoop, 0x1},
    {"Idle11", kLoop, 0x1},
    {"Idle12", kLoop, 0x1},
    {"Idle13", kLoop, 0x1},
    {"SlipIdle01", kLoop, 0x1},
    {"Inactive01", kOnce, 0x1},
    {"Inactive02", kOnce, 0x1},
    {"Inactive03", kOnce, 0x1},
    {"Inactive04", kOnce, 0x1},
    {"Inactive05", kOnce, 0x1},
    {"Inactive06", kOnce, 0x1},
    {"Inactive07", kOnce, 0x1},
    {"Inactive08", kOnce, 0x1},
    {"Inactive09", kOnce, 0x1},
    {"Inactive10", kOnce, 0x1},
    {"Walk01", kLoop, 0x44},
    {"Run01", kLoop, 0x46},
    {"Run02", kLoop, 0x46},
    {"Run03", kLoop, 0x46},
    {"RunOutOfWorld01", kLoop, 0x46},
    {"SlipRun01", kLoop, 0x46},
    {"JumpStart01", kOnce, 0xA},
    {"JumpLift01", kLoop, 0xA},
    {"JumpApex01", kOnce, 0xA},
    {"Fall01", kLoop, 0xA},
    {"Land01", kOnce, 0},
    {"LandRun01", kOnce, 0x6},
    {"BounceStart01", kOnce, 0xA},
    {"BounceLift01", kLoop, 0xA},
    {"BounceApex01", kOnce, 0xA},
    {"DJumpStart01", kOnce, 0xA},
    {"DJumpLift01", kLoop, 0xA},
    {"FallHigh01", kOnce, 0},
    {"LandHigh01", kOnce, 0},
    {"Bspin01", kOnce, 0x80A},
    {"BbashAttack01", kLoop, 0x4000},
    {"BbashStart01", kOnce, 0},
    {"BbashStrike01", kOnce, 0x4000},
    {"BbashMiss01", kOnce, 0},
    {"BbounceAttack01", kLoop, 0x4000},
    {"BbounceStart01", kOnce, 0},
    {"BbounceStrike01", kOnce, 0},
    {"Bbowl01", kOnce, 0},
    {"BbowlStart01", kOnce, 0},
    {"BbowlWindup01", kLoop, 0},
    {"BbowlToss01", kOnce, 0},
    {"BbowlRecover01", kOnce, 0x80},
    {"LedgeGrab01", kOnce, 0x80},
    {"Hit01", kOnce, 0x80},
    {"Hit02", kOnce, 0x80},
    {"Hit03", kOnce, 0x80},
    {"Hit04", kOnce, 0x80},
    {"Hit05", kOnce, 0x80},
    {"Defeated01", kHold, 0x480},
    {"Defeated02", kHold, 0x480},
    {"Defeated03", kHold, 0x480},
    {"Defeated04", kHold, 0x480},
    {"Defeated05", kHold, 0x480},
    {"TongueSlide01", kLoop, 0x1840},
    {"TongueStart01", kOnce, 0xA},
    {"TongueJump01", kOnce, 0xA},
    {"TongueJumpXtra01", kOnce, 0xA},
    {"TongueDJumpApex01", kOnce, 0xA},
    {"TongueFall01", kLoop, 0xA},
    {"TongueLand01", kOnce, 0x1800},
    {"TongueTumble01", kOnce, 0x1800},
    {"Goo01", kLoop, 0},
    {"Goo02", kOnce, 0},
    {"GooDefeated", kHold, 0x480},
    {"WallLaunch01", kOnce, 0x8A},
    {"WallFlight01", kOnce, 0xA},
    {"WallFlight02", kLoop, 0xA},
    {"WallLand01", kOnce, 0xA},
    {"WallFall01", kLoop, 0xA},
    {"BoulderRoll01", kOnce, 0xA},
    {"BoulderRoll02", kLoop, 0xA},
    {"Talk04", kLoop, 0x1},
    {"Talk03", kLoop, 0x1},
    {"Talk02", kLoop, 0x1},
    {"Talk01", kLoop, 0x1},
    {"SpatulaGrab01", kOnce, 0x80},
};

// The transitions, in the order they are made; after the 175th the bungee
// and the bubble missile add their own.
constexpr int kLastBeforeModes = 175;
// The path of a move can be followed by matching one row's destination with another's source. A
// running jump goes from Run01 to JumpStart01 (74), at its end to JumpApex01 (116), then to Fall01
// (117), to LandRun01 if LandRunCheck holds (132), and at the end of that back to Run01 if
// RunStoicCheck holds (69). Row 2 is the only row that leaves SpatulaGrab01, and its callback
// gives back the camera input that row 1's callback took, so the two rows belong together.
const TranRow kTransitions[] = {
    {1, kList, "Idle01 Idle02 Idle03 Idle04 Idle05 Idle06 Idle07 Idle08 Idle09 Idle10 Idle11 Idle12 "
     "Idle13 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 Inactive06 "
     "Inactive07 Inactive08 Inactive09 Inactive10 Walk01 Run01 Run02 Run03 Land01 "
     "LandRun01", "SpatulaGrab01", SpatulaGrabCheck, SpatulaGrabCB, 0, 0, 2, 0.15f},
    {2, kList, "SpatulaGrab01", "Idle01", nullptr, SpatulaGrabStopCB, kDefault, 0, 1, 0.15f},
    {3, kList, "Idle02", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f},
    {4, kList, "Idle03", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f},
    {5, kList, "Idle04", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f},
    {6, kList, "Idle05", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f},
    {7, kList, "Idle06", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f},
    {8, kList, "Idle07", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f},
    {9, kList, "Idle08", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f},
    {10, kList, "Idle09", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f},
    {11, kList, "Idle11", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f},
    {12, kList, "Idle12", "Idle01", InactiveFinishedCheck, IdleCB, 0, 0, 0, 0.15f},
    {13, kList, "Inactive01", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {14, kList, "Inactive02", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {15, kList, "Inactive03", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {16, kList, "Inactive04", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {17, kList, "Inactive05", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {18, kList, "Inactive06", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {19, kList, "Inactive07", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {20, kList, "Inactive08", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {21, kList, "Inactive09", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {22, kList, "Inactive10", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {23, kList, "Land01", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.1f},
    {24, kList, "LandHigh01", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.1f},
    {25, kList, "Idle01 Walk01 Run01 Run02 Run03 RunOutOfWorld01 SlipRun01 "
     "Idle01 Walk01 Run01 Run02 Run03 RunOutOfWorld01 SlipRun01", "SlipIdle01", IdleSlipCheck, IdleCB, 0, 0, 1, 0.15f},
    {26, kList, "LandRun01", "SlipIdle01", IdleSlipCheck, IdleCB, 0, 0, 1, 0.1f},
    {27, kList, "SlipIdle01", "Idle01", IdleCheck, IdleCB, 0, 0, 1, 0.15f},
    {28, kList, "Walk01", "Idle01", IdleCheck, IdleCB, 0, 0, 1, 0.15f},
    {29, kList, "Run01", "Idle01", IdleCheck, IdleCB, 0, 0, 1, 0.15f},
    {30, kList, "Run02", "Idle10", IdleVictoryCheck, IdleCB, 0, 0, 1, 0.15f},
    {31, kList, "Run02", "Idle01", IdleStoicCheck, IdleCB, 0, 0, 1, 0.15f},
    {32, kList, "Idle10", "Idle01", IdleStoicCheck, IdleCB, 0, 0, 1, 0.15f},
    {33, kList, "Idle01", "Idle10", IdleVictoryCheck, IdleCB, 0, 0, 1, 0.15f},
    {34, kList, "Run03", "Idle13", IdleScaredCheck, IdleCB, 0, 0, 1, 0.15f},
    {35, kList, "Run03", "Idle01", IdleStoicCheck, IdleCB, 0, 0, 1, 0.15f},
    {36, kList, "Idle13", "Idle01", IdleStoicCheck, IdleCB, 0, 0, 1, 0.15f},
    {37, kList, "Idle01", "Idle13", IdleScaredCheck, IdleCB, 0, 0, 1, 0.15f},
    {38, kList, "LandRun01", "Idle01", IdleCheck, IdleCB, 0, 0, 1, 0.1f},
    {39, kList, "SlipRun01", "Idle01", IdleCheck, IdleCB, 0, 0, 1, 0.15f},
    {40, kList, "Idle01", "Idle02", InactiveCheck, InactiveCB, 0, 0x140000, 1, 0.15f},
    {41, kList, "Idle01", "Idle03", InactiveCheck, InactiveCB, 0, 0x140001, 1, 0.15f},
    {42, kList, "Idle01", "Idle04", InactiveCheck, InactiveCB, 0, 0x140002, 1, 0.15f},
    {43, kList, "Idle01", "Idle05", InactiveCheck, InactiveCB, 0, 0x140003, 1, 0.15f},
    {44, kList, "Idle01", "Idle06", InactiveCheck, InactiveCB, 0, 0x140004, 1, 0.15f},
    {45, kList, "Idle01", "Idle07", InactiveCheck, InactiveCB, 0, 0x140005, 1, 0.15f},
    {46, kList, "Idle01", "Idle08", InactiveCheck, InactiveCB, 0, 0x140006, 1, 0.15f},
    {47, kList, "Idle01", "Idle09", InactiveCheck, InactiveCB, 0, 0x140007, 1, 0.15f},
    {48, kList, "Idle01", "Idle11", InactiveCheck, InactiveCB, 0, 0x140008, 1, 0.15f},
    {49, kList, "Idle01", "Idle12", InactiveCheck, InactiveCB, 0, 0x140009, 1, 0.15f},
    {50, kList, "Idle01", "Inactive01", InactiveCheck, InactiveCB, 0, 0x14000A, 1, 0.15f},
    {51, kList, "Idle01", "Inactive02", InactiveCheck, InactiveCB, 0, 0x14000B, 1, 0.15f},
    {52, kList, "Idle01", "Inactive03", InactiveCheck, InactiveCB, 0, 0x14000C, 1, 0.15f},
    {53, kList, "Idle01", "Inactive04", InactiveCheck, InactiveCB, 0, 0x14000D, 1, 0.15f},
    {54, kList, "Idle01", "Inactive05", InactiveCheck, InactiveCB, 0, 0x14000E, 1, 0.15f},
    {55, kList, "Idle01", "Inactive06", InactiveCheck, InactiveCB, 0, 0x14000F, 1, 0.15f},
    {56, kList, "Idle01", "Inactive07", InactiveCheck, InactiveCB, 0, 0x140010, 1, 0.15f},
    {57, kList, "Idle01", "Inactive08", InactiveCheck, InactiveCB, 0, 0x140011, 1, 0.15f},
    {58, kList, "Idle01", "Inactive09", InactiveCheck, InactiveCB, 0, 0x140012, 1, 0.15f},
    {59, kList, "Idle01", "Inactive10", InactiveCheck, InactiveCB, 0, 0x140013, 1, 0.15f},
    {60, kStandard, "Idle01", "Walk01", WalkCheck, NoSlipCB, 0, 0, 1, 0.15f},
    {61, kStandard, "Idle01", "Run01", RunStoicCheck, NoSlipCB, 0, 0, 1, 0.15f},
    {62, kStandard, "Idle01", "Run02", RunVictoryCheck, NoSlipCB, 0, 0, 3, 0.15f},
    {63, kStandard, "Idle01", "Run03", RunScaredCheck, NoSlipCB, 0, 0, 2, 0.15f},
    {64, kStandardLandRun, "Idle01", "SlipRun01", RunSlipCheck, SlipRunCB, 0, 0, 2, 0.15f},
    {65, kStandardLandRun, "Idle01", "RunOutOfWorld01", RunOutOfWorldCheck, NoSlipCB, 0, 0x200100, 2, 0.15f},
    {66, kStandardLandRun, "Idle01", "Fall01", FallCheck, NoSlipCB, 0, 0, 1, 0.15f},
    {67, kStandardLandRun, "Idle01", "BbashStart01", BubbleBashCheck, BubbleBashCB, 0, 0, 10, 0.0f},
    {68, kList, "LandRun01", "Walk01", WalkCheck, nullptr, kDefault, 0, 1, 0.15f},
    {69, kList, "LandRun01", "Run01", RunStoicCheck, nullptr, kDefault, 0, 1, 0.1f},
    {70, kList, "LandRun01", "Run02", RunVictoryCheck, nullptr, kDefault, 0, 3, 0.1f},
    {71, kList, "LandRun01", "Run03", RunScaredCheck, nullptr, kDefault, 0, 2, 0.1f},
    {72, kList, "LandRun01", "RunOutOfWorld01", RunOutOfWorldCheck, nullptr, kDefault, 0x200100, 3, 0.1f},
    {73, kList, "LandRun01", "SlipRun01", RunSlipCheck, SlipRunCB, kDefault, 0, 2, 0.1f},
    {74, kList, "Idle01 Walk01 Run01 Run02 Run03 RunOutOfWorld01 SlipRun01 SlipIdle01 Land01 "
     "LandHigh01 LandRun01 Idle02 Idle03 Idle04 Idle05 Idle06 Idle07 Idle08 Idle09 Idle10 "
     "Idle11 Idle12 Idle13 Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 "
     "Inactive06 Inactive07 Inactive08 Inactive09 Inactive10 Goo01", "JumpStart01", JumpCheck, JumpCB, 0, 0, 10, 0.15f},
    {75, kList, "Idle01 SlipIdle01 Walk01 Run01 Run02 Run03 RunOutOfWorld01 SlipRun01 Land01 "
     "LandHigh01 LandRun01 JumpStart01 JumpApex01 DJumpStart01 DJumpLift01 Fall01 "
     "BbounceAttack01 BbounceStart01 BbashMiss01", "BounceStart01", BounceCheck, BounceCB, 0, 0, 15, 0.15f},
    {76, kHit, "Idle01", "Hit01", Hit01Check, Hit01CB, 0, 0, 20, 0.15f},
    {77, kHit, "Idle01", "Hit02", Hit02Check, Hit02CB, 0, 0, 20, 0.15f},
    {78, kHit, "Idle01", "Hit03", Hit03Check, Hit03CB, 0, 0, 20, 0.15f},
    {79, kHit, "Idle01", "Hit04", Hit04Check, Hit04CB, 0, 0, 20, 0.15f},
    {80, kHit, "Idle01", "Hit05", Hit05Check, Hit05CB, 0, 0, 20, 0.15f},
    {81, kHit, "Idle01", "Defeated01", Defeated01Check, DefeatedCB, 0, 0x5, 30, 0.15f},
    {82, kHit, "Idle01", "Defeated02", Defeated02Check, DefeatedCB, 0, 0x5, 30, 0.15f},
    {83, kHit, "Idle01", "Defeated03", Defeated03Check, DefeatedCB, 0, 0x5, 30, 0.15f},
    {84, kHit, "Idle01", "Defeated04", Defeated04Check, DefeatedCB, 0, 0x5, 30, 0.15f},
    {85, kHit, "Idle01", "Defeated05", Defeated05Check, DefeatedCB, 0, 0x5, 30, 0.15f},
    {86, kHit, "Idle01", "GooDefeated", GooCheck, GooDeathCB, 0, 0, 30, 0.15f},
    {87, kList, "Idle01 Idle02 Idle03 Idle04 Idle05 Idle06 Idle07 Idle08 Idle09 Idle10 Idle11 Idle12 "
     "Idle13 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 Inactive06 "
     "Inactive07 Inactive08 Inactive09 Inactive10 Walk01 Run01 Run02 Run03 RunOutOfWorld01 "
     "Land01 LandHigh01 LandRun01 SlipIdle01 SlipRun01", "TongueStart01", SlideTrackCheck, SlideTrackCB, 0, 0, 9, 0.15f},
    {88, kList, "TongueSlide01", "Idle01", NoslideTrackCheck, NoslideTrackCB, 0, 0, 9, 0.15f},
    {89, kList, "TongueStart01", "TongueSlide01", nullptr, nullptr, kDefault, 0, 0, 0.0f},
    {90, kList, "TongueSlide01 TongueLand01 TongueStart01 "
     "TongueSlide01 TongueLand01 TongueStart01", "TongueFall01", TrackFallCheck, TrackFallCB, 0, 0, 9, 0.15f},
    {91, kList, "TongueDJumpApex01", "TongueFall01", nullptr, nullptr, kDefault, 0, 0, 0.2f},
    {92, kList, "TongueJump01", "TongueFall01", nullptr, nullptr, kDefault, 0, 0, 0.08f},
    {93, kList, "TongueLand01", "TongueSlide01", nullptr, nullptr, kDefault, 0, 0, 0.08f},
    {94, kList, "TongueSlide01 TongueLand01", "TongueJump01", JumpCheck, JumpCB, 0, 0, 10, 0.15f},
    {95, kList, "TongueJump01 TongueFall01", "TongueJump01", TrackPrefallJumpCheck, JumpCB, 0, 0, 15, 0.15f},
    {96, kList, "TongueFall01", "TongueDJumpApex01", DblJumpCheck, DblJumpCB, 0, 0, 10, 0.2f},
    {97, kList, "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01 "
     "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01", "TongueLand01", LandTrackCheck, SlideTrackCB, 0, 0, 1, 0.15f},
    {98, kList, "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01 "
     "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01", "Land01", LandNoTrackCheck, NoslideTrackCB, 0, 0, 1, 0.15f},
    {99, kList, "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01 "
     "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01", "LandRun01", LandNoTrackFastCheck, nullptr, 0, 0, 3, 0.15f},
    {100, kList, "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01 "
     "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01", "Walk01", LandNoTrackWalkCheck, nullptr, 0, 0, 3, 0.15f},
    {101, kList, "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01 "
     "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01", "SlipRun01", LandNoTrackSlipRunCheck, SlipRunCB, 0, 0, 4, 0.15f},
    {102, kList, "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01 "
     "TongueJump01 TongueJumpXtra01 TongueDJumpApex01 TongueFall01", "SlipIdle01", LandNoTrackSlipIdleCheck, nullptr, 0, 0, 4, 0.15f},
    {103, kList, "TongueJump01", "TongueJumpXtra01", DblJumpCheck, TongueDblJumpCB, kKeepTime, 0, 10, 0.0f},
    {104, kList, "TongueJumpXtra01", "TongueDJumpApex01", nullptr, TongueDblSpinCB, kDefault, 0, 1, 0.0f},
    {105, kList, "Idle01 Idle02 Idle03 Idle04 Idle05 Idle06 Idle07 Idle08 Idle09 Idle10 Idle11 Idle12 "
     "Idle13 Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 Inactive06 Inactive07 "
     "Inactive08 Inactive09 Inactive10 Walk01 Run01 Run02 Run03 RunOutOfWorld01 SlipRun01 "
     "SlipIdle01 Land01 LandRun01", "BoulderRoll01", BoulderRollCheck, BoulderRollWindupCB, 0, 0, 10, 0.5f},
    {106, kList, "BoulderRoll01", "BoulderRoll02", nullptr, BoulderRollCB, kDefault, 0, 0, 0.0f},
    {107, kList, "BoulderRoll02", "SlipIdle01", IdleSlipCheck, nullptr, 0, 0, 10, 0.25f},
    {108, kList, "BoulderRoll02", "Idle01", IdleCheck, nullptr, 0, 0, 10, 0.25f},
    {109, kList, "BoulderRoll02", "Walk01", WalkCheck, nullptr, 0, 0, 10, 0.25f},
    {110, kList, "BoulderRoll02", "Run01", RunStoicCheck, nullptr, 0, 0, 10, 0.25f},
    {111, kList, "BoulderRoll02", "Run02", RunVictoryCheck, nullptr, 0, 0, 10, 0.25f},
    {112, kList, "BoulderRoll02", "Run03", RunScaredCheck, nullptr, 0, 0, 10, 0.25f},
    {113, kList, "BoulderRoll02", "RunOutOfWorld01", RunOutOfWorldCheck, nullptr, 0, 0x200100, 10, 0.25f},
    {114, kList, "BoulderRoll02", "SlipRun01", RunSlipCheck, SlipRunCB, 0, 0, 10, 0.25f},
    {115, kList, "BoulderRoll02", "Fall01", FallCheck, nullptr, 0, 0, 10, 0.25f},
    {116, kList, "JumpStart01", "JumpApex01", nullptr, nullptr, kDefault, 0, 0, 0.08f},
    {117, kList, "JumpApex01", "Fall01", nullptr, nullptr, kDefault, 0, 0, 0.08f},
    {118, kList, "BounceStart01", "BounceLift01", nullptr, nullptr, kDefault, 0, 0, 0.15f},
    {119, kList, "BounceLift01", "BounceApex01", JumpApexCheck, nullptr, 0, 0, 1, 0.15f},
    {120, kList, "BounceApex01", "Fall01", nullptr, nullptr, kDefault, 0, 0, 0.15f},
    {121, kList, "DJumpStart01", "DJumpLift01", nullptr, nullptr, kDefault, 0, 0, 0.0f},
    {122, kList, "JumpLift01", "JumpApex01", JumpApexCheck, nullptr, 0, 0, 1, 0.15f},
    {123, kList, "JumpStart01 JumpLift01 JumpApex01 BounceStart01 BounceLift01 BounceApex01 Fall01 "
     "JumpStart01 JumpLift01 JumpApex01 BounceStart01 BounceLift01 BounceApex01 Fall01", "DJumpStart01", DblJumpCheck, DblJumpCB, 0, 0, 10, 0.15f},
    {124, kList, "JumpStart01 JumpLift01 JumpApex01 Fall01 WallFlight01 WallFlight02 WallLand01 "
     "WallFall01 DJumpStart01 DJumpLift01 DJumpApex01", "WallLaunch01", WallJumpLaunchCheck, WallJumpLaunchCallback, 0, 0, 10, 0.15f},
    {125, kList, "WallLaunch01", "WallFlight01", nullptr, WallJumpCallback, kDefault, 0, 0, 0.0f},
    {126, kList, "WallFlight01", "WallFlight02", nullptr, nullptr, kDefault, 0, 0, 0.0f},
    {127, kList, "WallFlight01 WallFlight02 "
     "WallFlight01 WallFlight02", "WallLand01", WallJumpFlightLandCheck, WallJumpFlightLandCallback, 0, 0, 0, 0.08f},
    {128, kList, "WallLand01", "WallFlight02", WallJumpLandFlightCheck, WallJumpLandFlightCallback, 0, 0, 0, 0.08f},
    {129, kList, "WallLand01", "WallFall01", nullptr, nullptr, kDefault, 0, 0, 0.15f},
    {130, kList, "JumpApex01 Fall01 DJumpLift01 WallFlight01 WallFlight02 WallLand01 WallFall01 "
     "BbashMiss01", "Land01", LandCheck, LandCallback, 0, 0, 1, 0.15f},
    {131, kList, "JumpApex01 Fall01 DJumpLift01 WallFlight01 WallFlight02 WallLand01 WallFall01 "
     "BbashMiss01", "LandHigh01", LandHighCheck, LandCallback, 0, 0, 2, 0.15f},
    {132, kList, "JumpApex01 Fall01 DJumpLift01 WallFlight01 WallFlight02 WallLand01 WallFall01 "
     "BbashMiss01", "LandRun01", LandRunCheck, LandCallback, 0, 0, 3, 0.15f},
    {133, kList, "JumpApex01 Fall01 DJumpLift01 WallFlight01 WallFlight02 WallLand01 WallFall01 "
     "BbashMiss01", "SlipRun01", LandSlipRunCheck, LandSlipRunCallback, 0, 0, 4, 0.15f},
    {134, kList, "JumpApex01 Fall01 DJumpLift01 WallFlight01 WallFlight02 WallLand01 WallFall01 "
     "BbashMiss01", "SlipIdle01", LandSlipIdleCheck, LandCallback, 0, 0, 4, 0.15f},
    {135, kList, "Idle01 Idle02 Idle03 Idle04 Idle05 Idle06 Idle07 Idle08 Idle09 Idle10 Idle11 Idle12 "
     "Idle13 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 Inactive06 "
     "Inactive07 Inactive09 Inactive10 Walk01 Run01 Run02 Run03 SlipRun01 Land01 "
     "LandHigh01 LandRun01 JumpStart01 JumpLift01 JumpApex01 BounceStart01 BounceLift01 "
     "BounceApex01 DJumpStart01 DJumpLift01 Fall01", "Bspin01", BubbleSpinCheck, BubbleSpinCB, 0, 0, 10, 0.05f},
    {136, kList, "JumpStart01 JumpLift01 JumpApex01 BounceStart01 BounceLift01 BounceApex01 "
     "DJumpStart01 DJumpLift01 Fall01 BbashMiss01", "BbounceStart01", BubbleBounceCheck, BubbleBounceCB, 0, 0, 10, 0.15f},
    {137, kList, "Bspin01", "SlipIdle01", IdleSlipCheck, IdleCB, kDefault, 0, 1, 0.15f},
    {138, kList, "Bspin01", "Idle01", IdleCheck, IdleCB, kDefault, 0, 1, 0.15f},
    {139, kList, "Bspin01", "Walk01", WalkCheck, nullptr, kDefault, 0, 1, 0.15f},
    {140, kList, "Bspin01", "Run01", RunStoicCheck, nullptr, kDefault, 0, 1, 0.15f},
    {141, kList, "Bspin01", "Run03", RunScaredCheck, nullptr, kDefault, 0, 2, 0.15f},
    {142, kList, "Bspin01", "Run02", RunVictoryCheck, nullptr, kDefault, 0, 3, 0.15f},
    {143, kList, "Bspin01", "RunOutOfWorld01", RunOutOfWorldCheck, nullptr, kDefault, 0x200100, 3, 0.15f},
    {144, kList, "Bspin01", "SlipRun01", RunSlipCheck, SlipRunCB, kDefault, 0, 4, 0.15f},
    {145, kList, "Bspin01", "Fall01", nullptr, nullptr, kDefault, 0, 1, 0.15f},
    {146, kList, "BbashStart01", "BbashAttack01", nullptr, nullptr, kDefault, 0, 1, 0.0f},
    {147, kList, "BbashStart01", "BbashStrike01", BBashStrikeCheck, BBashStrikeCB, 0, 0, 2, 0.1f},
    {148, kList, "BbashAttack01", "BbashStrike01", BBashStrikeCheck, BBashStrikeCB, 0, 0, 2, 0.1f},
    {149, kList, "BbashAttack01", "BbashMiss01", BBashToJumpCheck, nullptr, 0, 0, 1, 0.1f},
    {150, kList, "BbashStrike01", "Fall01", nullptr, nullptr, kDefault, 0, 1, 0.15f},
    {151, kList, "BbashMiss01", "Fall01", nullptr, nullptr, kDefault, 0, 1, 0.15f},
    {152, kList, "BbounceStart01", "BbounceAttack01", nullptr, BBounceAttackCB, kDefault, 0, 1, 0.1f},
    {153, kList, "BbounceAttack01", "BbounceStrike01", BBounceStrikeCheck, BBounceStrikeCB, 0, 0, 1, 0.0f},
    {154, kList, "BbounceAttack01", "JumpLift01", BBounceToJumpCheck, BBounceToJumpCB, 0, 0, 1, 0.1f},
    {155, kList, "BbounceStrike01", "SlipIdle01", IdleSlipCheck, IdleCB, kDefault, 0, 1, 0.15f},
    {156, kList, "BbounceStrike01", "Idle01", IdleCheck, IdleCB, kDefault, 0, 1, 0.15f},
    {157, kList, "BbounceStrike01", "Walk01", WalkCheck, nullptr, kDefault, 0, 1, 0.15f},
    {158, kList, "BbounceStrike01", "Run01", RunStoicCheck, nullptr, kDefault, 0, 1, 0.15f},
    {159, kList, "BbounceStrike01", "Run03", RunScaredCheck, nullptr, kDefault, 0, 2, 0.15f},
    {160, kList, "BbounceStrike01", "Run02", RunVictoryCheck, nullptr, kDefault, 0, 3, 0.15f},
    {161, kList, "BbounceStrike01", "RunOutOfWorld01", RunOutOfWorldCheck, nullptr, kDefault, 0x200100, 3, 0.15f},
    {162, kList, "BbounceStrike01", "SlipRun01", RunSlipCheck, SlipRunCB, kDefault, 0, 4, 0.15f},
    {163, kList, "JumpStart01 JumpLift01 JumpApex01 Fall01 DJumpStart01 DJumpLift01 "
     "JumpStart01 JumpLift01 JumpApex01 Fall01 DJumpStart01 DJumpLift01", "LedgeGrab01", LedgeGrabCheck, LedgeGrabCB, 0, 0, 11, 0.1f},
    {164, kList, "LedgeGrab01", "Idle01", nullptr, LedgeFinishCB, kDefault, 0, 0, 0.1f},
    {165, kList, "Idle01 Idle02 Idle03 Idle04 Idle05 Idle06 Idle07 Idle08 Idle09 Idle10 Idle11 Idle12 "
     "Idle13 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 Inactive06 "
     "Inactive07 Inactive09 Inactive10 Walk01 Land01 LandRun01 Run01 Run02 Run03 SlipRun01", "BbowlStart01", BbowlCheck, BbowlCB, 0, 0, 10, 0.1f},
    {166, kList, "BbowlStart01", "BbowlWindup01", nullptr, nullptr, kDefault, 0, 1, 0.15f},
    {167, kList, "BbowlWindup01", "BbowlToss01", BbowlWindupEndCheck, nullptr, 0, 0, 1, 0.15f},
    {168, kList, "BbowlToss01", "BbowlRecover01", nullptr, BbowlTossEndCB, kDefault, 0, 1, 0.15f},
    {169, kList, "BbowlRecover01", "Walk01", BbowlRecoverWalkCheck, nullptr, 0, 0, 1, 0.15f},
    {170, kList, "BbowlRecover01", "Run01", BbowlRecoverRunCheck, nullptr, 0, 0, 1, 0.15f},
    {171, kList, "BbowlRecover01", "Run03", BbowlRecoverRunScaredCheck, nullptr, 0, 0, 2, 0.15f},
    {172, kList, "BbowlRecover01", "Run02", BbowlRecoverRunVictoryCheck, nullptr, 0, 0, 3, 0.15f},
    {173, kList, "BbowlRecover01", "RunOutOfWorld01", BbowlRecoverRunOutOfWorldCheck, nullptr, 0, 0x200100, 3, 0.15f},
    {174, kList, "BbowlRecover01", "SlipRun01", BbowlRecoverRunSlipCheck, SlipRunCB, 0, 0, 4, 0.15f},
    {175, kList, "BbowlRecover01", "Idle01", nullptr, IdleCB, kDefault, 0, 1, 0.15f},
    {176, kList, "Hit01", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {177, kList, "Hit02", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {178, kList, "Hit03", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {179, kList, "Hit04", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {180, kList, "Hit05", "Idle01", nullptr, IdleCB, kDefault, 0, 0, 0.15f},
    {181, kList, "Idle01 Idle02 Idle03 Idle04 Idle05 Idle06 Idle07 Idle08 Idle09 Idle10 Idle11 Idle12 "
     "Idle13 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 Inactive06 "
     "Inactive07 Inactive08 Inactive09 Inactive10", "Talk01", TalkCheck, nullptr, 0, 0, 20, 0.15f},
    {182, kList, "Idle01 Idle02 Idle03 Idle04 Idle05 Idle06 Idle07 Idle08 Idle09 Idle10 Idle11 Idle12 "
     "Idle13 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 Inactive06 "
     "Inactive07 Inactive08 Inactive09 Inactive10", "Talk02", TalkCheck, nullptr, 0, 0x1, 20, 0.15f},
    {183, kList, "Idle01 Idle02 Idle03 Idle04 Idle05 Idle06 Idle07 Idle08 Idle09 Idle10 Idle11 Idle12 "
     "Idle13 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 Inactive06 "
     "Inactive07 Inactive08 Inactive09 Inactive10", "Talk03", TalkCheck, nullptr, 0, 0x2, 20, 0.15f},
    {184, kList, "Idle01 Idle02 Idle03 Idle04 Idle05 Idle06 Idle07 Idle08 Idle09 Idle10 Idle11 Idle12 "
     "Idle13 SlipIdle01 Inactive01 Inactive02 Inactive03 Inactive04 Inactive05 Inactive06 "
     "Inactive07 Inactive08 Inactive09 Inactive10", "Talk04", TalkCheck, nullptr, 0, 0x3, 20, 0.15f},
    {185, kList, "Talk01", "Idle01", TalkDoneCheck, nullptr, 0, 0, 20, 0.15f},
    {186, kList, "Talk02", "Idle01", TalkDoneCheck, nullptr, 0, 0x1, 20, 0.15f},
    {187, kList, "Talk03", "Idle01", TalkDoneCheck, nullptr, 0, 0x2, 20, 0.15f},
    {188, kList, "Talk04", "Idle01", TalkDoneCheck, nullptr, 0, 0x3, 20, 0.15f},
};

// The ground states the locomotion, the bash and the fall leave from.
const char* const STANDARD_STATES[] = {
    "Idle01", "Walk01", "Run01", "Run02", "Run03", "RunOutOfWorld01", "SlipRun01", "SlipIdle01",
    "Land01", "LandHigh01", "Idle02", "Idle03", "Idle04", "Idle05", "Idle06", "Idle07",
    "Idle08", "Idle09", "Idle10", "Idle11", "Idle12", "Idle13", "Inactive01", "Inactive02",
    "Inactive03", "Inactive04", "Inactive05", "Inactive06", "Inactive07", "Inactive08", "Inactive09", "Inactive10",
};

// Every state a hit or a defeat can interrupt.
const char* const HIT_STATES[] = {
    "Idle01", "SlipIdle01", "Walk01", "Run01", "Run02", "Run03", "SlipRun01",
    "Land01", "LandHigh01", "LandRun01", "Idle02", "Idle03", "Idle04", "Idle05",
    "Idle06", "Idle07", "Idle08", "Idle09", "Idle10", "Idle11", "Idle12",
    "Idle13", "Inactive01", "Inactive02", "Inactive03", "Inactive04", "Inactive05", "Inactive06",
    "Inactive07", "Inactive08", "Inactive09", "Inactive10", "TongueStart01", "TongueSlide01", "TongueJump01",
    "TongueJumpXtra01", "TongueDJumpApex01", "TongueLand01", "JumpStart01", "JumpApex01", "DJumpStart01", "DJumpLift01",
    "Fall01", "Bspin01", "BbashStart01", "BbashAttack01", "BbashStrike01", "BbounceStart01", "BbounceAttack01",
    "BbounceStrike01", "BounceStart01", "BounceLift01", "BounceApex01", "Bbowl01", "BbowlStart01", "BbowlWindup01",
    "BbowlToss01", "BbowlRecover01", "WallLaunch01", "WallFlight01", "WallFlight02", "WallLand01", "WallFall01",
};

// Makes the transition of one row and hangs it on all its source states. Lists are handed over
// whole; for the other reaches the transition is made from Idle01 first and the remaining sources
// are added one at a time. The states must already be in the table, since sources are given by
// name and the destination is read back from the new transition.
void AddTransition(xAnimTable* table, const TranRow& row)
{
    // True for every reach but kList. A new value of Reach has to be added here as well, or the
    // row would be treated as a list and its from text used.
    const bool fromIdle = row.reach == kStandard || row.reach == kStandardLandRun || row.reach == kHit;
    // For a shared list this call covers only the first source, Idle01; the loops below add the
    // others to the same object. The zeros and the last null are the same for every row and so
    // have no field in TranRow.
    xAnimTransition* tran = xAnimTableNewTransition(table, fromIdle ? "Idle01" : row.from, row.to, row.condition,
                                                    row.callback, row.flags, row.userFlags, 0.0f, 0.0f,
                                                    row.priority, 0, row.blend, nullptr);
    // A transition that could not be made is dropped without a message and the rest of the table
    // is still built. The test also protects the read of tran->dest below.
    if (!tran) return;
    // A kList row passes both branches by, because its sources all went in with the call above.
    if (row.reach == kStandard || row.reach == kStandardLandRun) {
        // The bash is recognised by its condition, which only row 67 uses. A second row with
        // BubbleBashCheck and a standard reach would lose RunOutOfWorld01 too.
        const bool bash = row.condition == BubbleBashCheck;
        // Starts at 1 because entry 0 is Idle01, which the transition already leaves. Idle01 must
        // therefore stay first in STANDARD_STATES; another name put there would be skipped and
        // Idle01 added twice.
        for (size_t i = 1; i < std::size(STANDARD_STATES); ++i) {
            const char* name = STANDARD_STATES[i];
            // Leaves out the destination itself, so that a state whose condition goes on holding
            // is not entered again from itself. For row 60 this drops Walk01: of the 31 names
            // after Idle01, 30 are added, which makes 31 sources. Fall01 and BbashStart01 are not
            // in the list, so rows 66 and 67 lose nothing here.
            if (zEntPlayer_StateIs(tran->dest, name)) continue;
            // strcmp gives 0 for equal text. Row 67 thus adds 30 of the 31 names, and with Idle01
            // and LandRun01 the bash can start from 32 states, RunOutOfWorld01 not among them.
            if (bash && std::strcmp(name, "RunOutOfWorld01") == 0) continue;
            // Adds a source to the existing transition instead of making a new one, so the row's
            // settings are not repeated for each state.
            xAnimTableAddTransition(table, tran, name);
        }
        // LandRun01 is kept out of STANDARD_STATES because rows 60 to 63 must not leave it:
        // walking and running on from it have their own rows, 68 to 71, which wait for the landing
        // to finish. Slipping, running out of the world, falling and the bash may cut it short.
        if (row.reach == kStandardLandRun) xAnimTableAddTransition(table, tran, "LandRun01");
    } else if (row.reach == kHit) {
        // Here too entry 0 is the Idle01 already used, so 62 names are added to make 63 sources.
        // No test for the destination is needed, as no Hit or Defeated state, nor GooDefeated, is
        // in HIT_STATES; adding one would let it interrupt itself. SpatulaGrab01 is not listed
        // either, so a hit doesn't cut the grab off before the callback of row 2 has given control
        // back.
        for (size_t i = 1; i < std::size(HIT_STATES); ++i) xAnimTableAddTransition(table, tran, HIT_STATES[i]);
    }
}

}  // namespace

// Builds the table in a fixed order: all states, the transitions up to row 175, those of the
// bungee and the bubble missile, then the remaining rows. Each call makes a new table, so the
// caller should keep the result and not ask again.
xAnimTable* zEntPlayer_AnimTable()
{
    xAnimTable* table = xAnimTableNew("WX", nullptr, 0);
    // The caller gets null when no table could be made, and has to check for it.
    if (!table) return nullptr;
    // All states come before the first transition, because transitions look their ends up by name.
    // Each state gets the same entry callback, xAnimDefaultBeforeEnter, and no animation data at
    // this point.
    for (const StateRow& s : kStates)
        xAnimTableNewState(table, s.name, s.play, s.userFlags, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                           xAnimDefaultBeforeEnter, nullptr, nullptr);
    // Goes through the rows in array order. AddTransition returns nothing, so a row that failed
    // does not stop the ones after it.
    for (const TranRow& row : kTransitions) {
        AddTransition(table, row);
        // Runs once, right after the row numbered 175 has been added. If no row had that number,
        // neither mode would add its animations; if two had it, both would add them twice.
        if (row.number == kLastBeforeModes) {
            // By now the table holds every state of kStates and the first 175 rows, so the modes
            // can refer to these states by name. The rows for leaving the hits and for talking,
            // 176 to 188, do not exist yet.
            bungee_state::insert_animations(*table);
            // Comes after the bungee, so anything this call adds to the table follows the bungee's
            // entries and precedes row 176.
            cruise_bubble::insert_player_animations(*table);
        }
    }
    // Returned even if single states or transitions could not be made, since only the creation of
    // the table itself is checked.
    return table;
}

// The dome variant: the same states under the same name, and no transitions.
// It only carries the dome's animation files, which the player's set-up copies
// into the title character's states of the same names.
xAnimTable* zEntPlayer_AirholtWXAnimTable()
{
    xAnimTable* table = xAnimTableNew("WX", nullptr, 0);
    // As in the main builder, null tells the caller that there is nothing to copy from.
    if (!table) return nullptr;
    // Uses the same kStates as the main table, with the same arguments. This keeps the names of
    // the two tables matched, which the copying by name depends on; a separate list could drift
    // apart from the first.
    for (const StateRow& s : kStates)
        xAnimTableNewState(table, s.name, s.play, s.userFlags, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                           xAnimDefaultBeforeEnter, nullptr, nullptr);
    // With no transitions in it, this table has nothing to move the character from one state to
    // another, so it can't take the place of the main table.
    return table;
}
