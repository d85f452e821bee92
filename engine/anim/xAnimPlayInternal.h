#pragma once
// What the player's parts share.
#include "engine/anim/xAnim.h"

// The state's file duration (0 without a file).
float xAnimStateDuration(const xAnimState* state);
// The blend single when it plays a state, else null.
xAnimSingle* xAnimBlendPlaying(xAnimSingle* single);
// The single index of the transition's destination, or -1 when there is
// none or the player has no such single.
int xAnimDestSingle(const xAnimPlay* play, const xAnimTransition* tran);
// A temporary transition goes back to its pool.
void xAnimReleaseTemp(xAnimTransition* tran);
// Takes the transition on this single now (cross-fade or cut, destination
// time, entry effects and callbacks).
void xAnimFireTransition(xAnimSingle* single, xAnimTransition* tran);
