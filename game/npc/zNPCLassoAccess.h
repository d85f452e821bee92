#pragma once
// What the player's lasso reads of an NPC's lasso record: the entity whose
// guide loops the rope follows, and the NPC's grab and hold animation states.
struct zNPCLassoInfo;
struct xEnt;
struct xAnimState;

xEnt* zNPCLasso_GuideEntity(const zNPCLassoInfo* info);
xAnimState* zNPCLasso_GrabState(const zNPCLassoInfo* info);
xAnimState* zNPCLasso_HoldState(const zNPCLassoInfo* info);
