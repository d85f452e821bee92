#include "platform/pad/iPad.h"

void iPadStopRumble() {}
