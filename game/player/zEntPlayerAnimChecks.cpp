// The conditions of the player's animation transitions, and the callbacks
// the frame runs itself.
#include "game/player/zEntPlayerInternal.h"

uint32_t sWallJumpResult = 0;
int32_t sSpatulaGrabbed = 0;

// The wall jump is not built yet: no wall is ever offered.
void DoWallJumpCheck() { sWallJumpResult = 0; }

// The rolling-ball ride never starts yet, so it never has to end.
uint32_t BoulderRollDoneCheck() { return 0; }
void BoulderRollDoneCB(xAnimTransition*, xAnimSingle*, void*) {}

int32_t zEntPlayer_InBossBattle() { return 0; }
