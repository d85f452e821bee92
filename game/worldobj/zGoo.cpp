#include "game/worldobj/zGoo.h"

void zGooInit(int32_t) {}
void zGooExit() {}

// No goo list is kept yet: nothing is goo.
int32_t zGooIs(xEnt*, float& depth, uint32_t) {
    depth = 0.0f;
    return 0;
}
void zGooCollsBegin() {}
void zGooCollsEnd() {}
void zGooStopTide() {}
void zGooAdd(xEnt*, float, int32_t) {}

// The goo objects keep no frozen state of their own yet.
void zGooMeltFinished(RpAtomic*) {}
