#include "game/shell/zMain.h"

#include <cstring>

#include "game/shell/zGlobals.h"

void zMainMemLvlChkCB() {}

void zMainInitGlobals() { std::memset(&globals, 0, sizeof(globals)); }

void zMainParseINIGlobals(xIniFile*) {}
