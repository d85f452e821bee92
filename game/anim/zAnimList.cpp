#include "game/anim/zAnimList.h"

// No tables are built yet.
void zAnimListExit() {}
