#include "game/credits/xCM.h"

void xCMrender() {}

void xCMupdate(float) {}
