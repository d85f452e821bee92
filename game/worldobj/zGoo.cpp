#include "game/worldobj/zGoo.h"

void zGooInit(int32_t) {}
void zGooExit() {}
