#pragma once
// A robot's home arena: a circle on the ground taken from a move point of
// its path. It tells whether the robot and the player are inside, follows
// the path as it moves on, and can be pinned to a point.
#include <cstdint>

#include "engine/math/xMath3.h"

class zNPCCommon;
struct zMovePoint;

// flags
enum : uint32_t {
    NPC_ARENA_ADJUSTED = 0x2,
    NPC_ARENA_USED_NEXT = 0x4,
};

struct NPCArena {
    uint32_t flags = 0;
    xVec3 home{};
    float radius = -1.0f;  // above 0: ready
    zMovePoint* nav = nullptr;
    zMovePoint* seenNext = nullptr;
    zMovePoint* seenCurrent = nullptr;

    int32_t IsReady() const { return radius > 0.0f; }
    xVec3* Pos() { return &home; }
    float Radius(float scale) const { return scale * radius; }
    // Ground tests; out (when given) gets pos - home with its height.
    int32_t IncludesPos(const xVec3* pos, float margin, xVec3* out) const;
    int32_t IncludesNPC(const zNPCCommon* npc, float margin, xVec3* out) const;
    int32_t IncludesPlayer(float margin, xVec3* out) const;
    // Squared ground distance from home over radius squared; -1 not ready.
    float PctFromHome(const xVec3* pos) const;
    float DstSqFromHome(const xVec3* pos, xVec3* out) const;
    // 0 nothing to do, 1 cycle from the current point, 2 from the next.
    int32_t NeedToCycle(const zNPCCommon* npc) const;
    int32_t Cycle(const zNPCCommon* npc, int32_t useNext);
    void SetHome(const zNPCCommon* npc, zMovePoint* movePoint);
    void AdjustHome(const zNPCCommon* npc, const xVec3* pos, float radius);
    void SyncHomeFromNav();
    static zMovePoint* NextBestNav(const zNPCCommon* npc, zMovePoint* movePoint);
    void DBG_Draw(const zNPCCommon*) const {}
};
