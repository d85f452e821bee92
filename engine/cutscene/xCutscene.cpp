#include "engine/cutscene/xCutscene.h"

void xCutscene_SetCamera(xCutscene*, xCamera*) {}
