/*
 * Keeps a circle on the ground for a robot, copied from a move point of its path, and measures
 * positions against it. A radius above 0 marks the circle as usable. NeedToCycle compares the
 * robot's path pointers with the copies that Cycle and SetHome take, and Cycle rebuilds the circle
 * through NextBestNav and SyncHomeFromNav.
 */
#include "game/enemies/zNPCArena.h"

#include <cmath>

#include "engine/entity/xEnt.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/worldobj/zMovePoint.h"

int32_t NPCArena::IncludesPos(const xVec3* pos, float margin, xVec3* out) const {
    if (!IsReady()) return 0;
    xVec3 d = *pos - home;
    if (out) *out = d;
    // The height goes only after out has its copy. The margin then shrinks the circle: radius 6
    // with margin 1 reaches 5 units.
    d.y = 0.0f;
    const float r = radius - margin;
    return d.x * d.x + d.z * d.z <= r * r;
}

int32_t NPCArena::IncludesNPC(const zNPCCommon* npc, float margin, xVec3* out) const {
    return IncludesPos(xEntGetPos(npc), margin, out);
}

int32_t NPCArena::IncludesPlayer(float margin, xVec3* out) const {
    if (!NPCC_LampStatus()) return 0;
    xEnt* player = zEntPlayer_Entity();
    if (!player || !player->model) return 0;
    return IncludesPos(xEntGetPos(player), margin, out);
}

float NPCArena::PctFromHome(const xVec3* pos) const {
    if (!IsReady()) return -1.0f;
    const float dx = pos->x - home.x, dz = pos->z - home.z;
    // A ratio of squares: half a radius away gives 0.25, the edge gives 1.
    return (dx * dx + dz * dz) / (radius * radius);
}

float NPCArena::DstSqFromHome(const xVec3* pos, xVec3* out) const {
    if (!IsReady()) return -1.0f;
    const xVec3 d = *pos - home;
    if (out) *out = d;
    return d.x * d.x + d.z * d.z;
}

int32_t NPCArena::NeedToCycle(const zNPCCommon* npc) const {
    // Leaving the circle outranks a changed path. The flag stops an arena already taken from the
    // next point from answering 2 on every call.
    if (IsReady() && !IncludesNPC(npc, 0.0f, nullptr) && !(flags & NPC_ARENA_USED_NEXT)) return 2;
    if (npc->pathNext != seenNext || npc->pathCurrent != seenCurrent) return 1;
    if (!IsReady() && !(flags & NPC_ARENA_USED_NEXT)) return 2;
    return 0;
}

int32_t NPCArena::Cycle(const zNPCCommon* npc, int32_t useNext) {
    home = {0.0f, 0.0f, 0.0f};
    radius = -1.0f;
    flags = 0;
    nav = nullptr;
    seenNext = npc->pathNext;
    seenCurrent = npc->pathCurrent;
    zMovePoint* from = useNext ? npc->pathNext : npc->pathCurrent;
    if (from) {
        if (from->RadiusArena() > 1.0f) {
            nav = from;
            SyncHomeFromNav();
        } else if (zMovePoint* best = NextBestNav(npc, from)) {
            nav = best;
            SyncHomeFromNav();
        }
    }
    if (useNext) {
        // The current point is the fallback. The flag is set afterwards because the inner call
        // clears flags.
        if (!IsReady()) Cycle(npc, 0);
        flags |= NPC_ARENA_USED_NEXT;
    }
    return radius > 0.0f;
}

void NPCArena::SetHome(const zNPCCommon* npc, zMovePoint* movePoint) {
    flags = 0;
    // A radius of exactly 1 also goes to the search, which may give null and leave the arena not
    // ready.
    if (movePoint && !(movePoint->RadiusArena() > 1.0f)) movePoint = NextBestNav(npc, movePoint);
    nav = movePoint;
    seenNext = npc->pathNext;
    seenCurrent = npc->pathCurrent;
    SyncHomeFromNav();
}

void NPCArena::AdjustHome(const zNPCCommon*, const xVec3* pos, float r) {
    flags |= NPC_ARENA_ADJUSTED;
    if (pos) home = *pos;
    if (r > 0.0f) radius = r;
    // Also lifts the -1 of an arena that was not ready, which makes it ready with radius 1.
    if (radius < 1.0f) radius = 1.0f;
}

void NPCArena::SyncHomeFromNav() {
    flags = 0;
    if (nav) {
        home = *nav->PosGet();
        radius = nav->RadiusArena();
    } else {
        home = {0.0f, 0.0f, 0.0f};
        radius = -1.0f;
    }
}

zMovePoint* NPCArena::NextBestNav(const zNPCCommon*, zMovePoint* movePoint) {
    if (!movePoint) return nullptr;
    const xVec3& at = *movePoint->PosGet();
    zMovePoint* kept = nullptr;
    float keptRadius = 0.0f;
    const int32_t n = movePoint->NumNodes();
    for (int32_t i = 0; i < n; ++i) {
        zMovePoint* node = movePoint->NodeByIndex(i);
        if (!node) continue;
        const float r = node->RadiusArena();
        if (r < 1.0f) continue;
        const xVec3& p = *node->PosGet();
        // A neighbour must be within 5 units of height, and its own circle must cover the starting
        // point.
        if (std::fabs(at.y - p.y) > 5.0f) continue;
        const float dx = at.x - p.x, dz = at.z - p.z;
        if (dx * dx + dz * dz > r * r) continue;
        // Any covering node serves; one no wider than the kept one ends the scan.
        if (kept && !(r > keptRadius)) return node;
        kept = node;
        keptRadius = r;
    }
    return kept;
}
