#include "engine/behave/xBehaveMgr.h"

void xBehaveMgr_Startup() {}
