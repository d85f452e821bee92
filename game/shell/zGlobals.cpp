#include "game/shell/zGlobals.h"

zGlobals globals;
