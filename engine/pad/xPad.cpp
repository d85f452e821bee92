#include "engine/pad/xPad.h"

int xPadInit() { return 1; }

void xPadKill() {}
