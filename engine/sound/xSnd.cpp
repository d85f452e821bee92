#include "engine/sound/xSnd.h"

void xSndInit() {}

void xSndExit() {}

void xSndUpdate() {}
