#include "engine/sound/xSnd.h"

void xSndUpdate() {}
