// Two small tables: the title character's tongue, which follows the body's
// tongue states by name and never changes state by itself, and the ball the
// player rides, which rests or rolls.
#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerAnimTableRows.h"

namespace {
using namespace zplayeranim;

const StateRow kTongueStates[] = {
    {"TongueSlide01", kLoop, 0}, {"TongueStart01", kLoop, 0},     {"TongueJump01", kLoop, 0},
    {"TongueJumpXtra01", kLoop, 0}, {"TongueDJumpApex01", kLoop, 0}, {"TongueFall01", kLoop, 0},
    {"TongueLand01", kLoop, 0},
};

const StateRow kBallStates[] = {{"Idle01", kLoop, 0}, {"Move01", kLoop, 0}};
const TranRow kBallTransitions[] = {
    {1, "Idle01", "Move01", BoulderRollMoveCheck, nullptr, 0, 0, 1, 0.45f, nullptr},
    {2, "Move01", "Idle01", BoulderRollIdleCheck, nullptr, 0, 0, 1, 0.45f, nullptr},
};
}  // namespace

xAnimTable* zWexleyTongue_AnimTable() { return NewTable("WXTongue", kTongueStates); }

xAnimTable* zEntPlayer_BoulderVehicleAnimTable()
{
    xAnimTable* table = NewTable("BoulderVehicleTable", kBallStates);
    AddTransitions(table, kBallTransitions);
    return table;
}
