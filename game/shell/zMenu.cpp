#include "game/shell/zMenu.h"

int zMenuIsFirstBoot() { return 1; }

int zMenuRunning() { return 0; }

int zMenuGetBadCard() { return 0; }

int zMenuGetCorruptFiles(char (*)[64], int) { return 0; }
