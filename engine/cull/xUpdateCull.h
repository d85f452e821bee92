#pragma once
// Update culling: which objects are far enough away to skip their update.
#include <cstdint>

struct xUpdateCullMgr;

// Updates `percent` of the manager's entries.
void xUpdateCull_Update(xUpdateCullMgr* mgr, uint32_t percent);
