#include "engine/cull/xUpdateCull.h"

void xUpdateCull_Update(xUpdateCullMgr*, uint32_t) {}
