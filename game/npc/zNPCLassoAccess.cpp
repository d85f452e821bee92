#include "game/npc/zNPCLassoAccess.h"

#include "game/npc/zNPCCommon.h"

// A record names the lassoed NPC, whose guide parts the rope follows, and
// the guide states it shows when grabbed and when held; none gives nothing.
xEnt* zNPCLasso_GuideEntity(const zNPCLassoInfo* info) { return info ? info->lassoee : nullptr; }
xAnimState* zNPCLasso_GrabState(const zNPCLassoInfo* info) { return info ? info->grabGuideAnim : nullptr; }
xAnimState* zNPCLasso_HoldState(const zNPCLassoInfo* info) { return info ? info->holdGuideAnim : nullptr; }
