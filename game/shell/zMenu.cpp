#include "game/shell/zMenu.h"

int zMenuIsFirstBoot() { return 1; }

int zMenuRunning() { return 0; }
