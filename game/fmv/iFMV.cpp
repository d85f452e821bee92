/*
 * Both functions are empty, so suspending or resuming has no effect.
 */
#include "game/fmv/iFMV.h"

void iFMV::Suspend() {}

void iFMV::Resume() {}
