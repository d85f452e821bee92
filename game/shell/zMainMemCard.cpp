// The boot memory-card check.
#include "game/shell/zMain.h"

void zMainMemCardSpaceQuery() {}
