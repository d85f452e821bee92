#pragma once
// The timed effects of the state a single plays. The callbacks come in a
// fixed order: start (1), during (2) at the end of each update, end (3).
#include "engine/anim/xAnim.h"

// On entering a state: effects already under way at the single's time.
void xAnimEffectsStart(xAnimSingle* single);
// After each piece of an update: effects whose start has been reached.
void xAnimEffectsRun(xAnimSingle* single);
// At the end of an update: during or end calls of the active effects.
void xAnimEffectsDuration(xAnimSingle* single);
// When a looping state wraps (after running its effects up to the end).
void xAnimEffectsLoop(xAnimSingle* single);
// When the state is left by a cut, the single empties or is freed.
void xAnimEffectsStop(xAnimSingle* single);
// Empties the active list without calls (its effects moved elsewhere).
void xAnimEffectsClear(xAnimSingle* single);
