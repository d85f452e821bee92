/*
 * Keeps a pool of boulders and, on events, picks one, places it at a spawn point and sets its
 * velocity. Init counts the boulders its links name, allocates the pool, fills it and kills the
 * members, so they wait hidden. Events lead to GenBoulder or Launch; both take an index from
 * GetBoulderForGenerating, let spawn revive and place that boulder, and end in
 * BoulderGen_GiveBirth. The ages kept there, together with nextBoulder, steer the next choice. A
 * generator whose asset was too short has a null bgasset and ignores its events.
 */
#include "game/worldobj/xBoulderGenerator.h"

#include <cmath>

#include "engine/asset/xMarker.h"
#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xDynAsset.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xMovePoint.h"
#include "engine/objects/xObjAsset.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/xEntBoulder.h"

namespace {
constexpr uint8_t kBaseBoulder = 47, kBaseGroup = 17, kBaseMovePoint = 13;
constexpr uint32_t kConnectIOwnYou = 307, kBorn = 536;
constexpr uint32_t kGenerate = 369, kLaunchAtWidget = 370, kLaunchAtPoint = 371, kLaunchAtPlayer = 372;
constexpr float kTiny = 1e-5f;
constexpr float kDegrees = 3.14159265f / 180.0f;
constexpr uint32_t kMarkerSize = 12;

// Swaps two 2-byte and fourteen 4-byte fields, 4 + 56 = 60 bytes, from version through angvel. The
// result is the size of the fixed part, 0 for a record too short to swap, or -1 when the swap
// fails.
int32_t assetLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{2, 2}, {4, 14}};
    // Too short for its fields, the object is made inert by its init.
    if (size < sizeof(xBoulderGeneratorAsset)) return 0;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - sizeof(xDynAsset), fields, 2)) return -1;
    return int32_t(sizeof(xBoulderGeneratorAsset));
}
const bool kLayoutRegistered =
    (xObjAssetSetDynaLayout(xStrHash("game_object:BoulderGenerator"), assetLayout), true);

xEntBoulder* boulderOf(xBase* b) {
    return b && b->baseType == kBaseBoulder && (b->flags & XBASE_ENTITY) && reinterpret_cast<xEnt*>(b)->asset
               ? reinterpret_cast<xEntBoulder*>(b)
               : nullptr;
}

// Groups nest at most this deep, so a group holding itself ends.
constexpr int kMaxDepth = 8;

// The running count is passed in and returned, so one walk both counts (null list) and fills. The
// two passes must meet the same objects, or the fill would overrun the block. A boulder reached
// twice is entered twice.
int32_t RecurseChild(xBase* child, xEntBoulder** list, int32_t count, int depth) {
    if (xEntBoulder* b = boulderOf(child)) {
        if (list) list[count] = b;
        return count + 1;
    }
    // A group holding itself and one boulder is opened at depths 0 to 7, which enters that boulder
    // eight times, and then ends here.
    if (!child || child->baseType != kBaseGroup || depth >= kMaxDepth) return count;
    const xGroup* g = reinterpret_cast<const xGroup*>(child);
    if (!g->asset) return count;
    for (uint32_t i = 0; i < xGroupGetCount(g); ++i) {
        const uint32_t id = xGroupGetItem(g, i);
        xBase* item = id ? zSceneFindObject(id) : nullptr;
        if (boulderOf(item)) count = RecurseChild(item, list, count, depth + 1);
        else if (item && item->baseType == kBaseGroup) count = RecurseChild(item, list, count, depth + 1);
    }
    return count;
}

}  // namespace

int32_t RecurseLinks(const xLinkAsset* links, int32_t count, xEntBoulder** list) {
    int32_t n = 0;
    for (int32_t i = 0; links && i < count; ++i)
        if (links[i].targetEvent == kConnectIOwnYou) n = RecurseChild(zSceneFindObject(links[i].targetId), list, n, 0);
    return n;
}

namespace {

float u() { return xurand(); }

xVec3 unit(const xVec3& v) {
    const float l = std::sqrt(v.dot(v));
    return l > 0.0f ? v / l : v;
}
xVec3 cross(const xVec3& a, const xVec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

xVec3 modelPos(const xEnt* e) { return e->model ? xModelGetFrame(e->model)->pos : *xEntGetPos(e); }
// Model and frame both take the position, since the boulder's update starts from the model; the
// bound and grid follow last.
void place(xEntBoulder* b, const xVec3& pos) {
    if (b->ent.model) xModelGetFrame(b->ent.model)->pos = pos;
    if (b->ent.frame) b->ent.frame->mat.pos = pos;
    xVec3 p = pos;
    xEntBoulder_RealBUpdate(&b->ent, &p);
}

// Reset zeroes velocity and spin, so callers write theirs after this. A killed boulder has no
// update function and would hang still if it were not set again here.
void born(xEntBoulder* b) {
    xEntBoulder_Reset(b, zSceneGetCurrent());
    zEntEvent(&b->ent.base, kBorn);
    b->ent.update = xEntBoulder_Update;
}

// Brings the chosen boulder to life at the spawn point; false when nothing
// more is to be done with it (the bowling ball handed over).
bool spawn(xBoulderGenerator* g, xEntBoulder* b, bool jitter, bool generating) {
    const xBoulderGeneratorAsset* a = g->bgasset;
    xEnt* spawnEnt = g->isMarker ? nullptr : static_cast<xEnt*>(g->objectPtr);
    // When the spawn entity is the bowling ball, the pool boulder takes over its place, spin and
    // velocity. The ball is killed directly, not by event, so its burst of bubbles is skipped.
    if (generating && spawnEnt && spawnEnt == globals.bowlBall) {
        xEntBoulder* ball = reinterpret_cast<xEntBoulder*>(spawnEnt);
        born(b);
        place(b, modelPos(&ball->ent));
        b->rotVec = ball->rotVec;
        b->angVel = ball->angVel;
        b->vel = ball->vel;
        xEntBoulder_Kill(&ball->ent);
        return false;
    }
    // A visible boulder that is its own spawn point stays where it is and just receives a new
    // velocity.
    if (spawnEnt == &b->ent && xEntIsVisible(&b->ent)) return true;
    born(b);
    xVec3 pos = g->isMarker ? *static_cast<const xVec3*>(g->objectPtr) : spawnEnt ? modelPos(spawnEnt) : xVec3{};
    pos += a->offset;
    // Each axis moves by up to offsetRand either way: with offsetRand 2, a draw of 0.75 gives 2 *
    // (1.5 - 1) = +1.
    if (jitter && a->offsetRand != 0.0f) {
        pos.x += a->offsetRand * (2.0f * u() - 1.0f);
        pos.y += a->offsetRand * (2.0f * u() - 1.0f);
        pos.z += a->offsetRand * (2.0f * u() - 1.0f);
    }
    place(b, pos);
    b->rotVec = a->initaxis;
    b->angVel = a->angvel;
    return true;
}

xVec3 jitter(const xVec3& p, float r) {
    if (r == 0.0f) return p;
    return {p.x + r * (2.0f * u() - 1.0f), p.y + r * (2.0f * u() - 1.0f), p.z + r * (2.0f * u() - 1.0f)};
}

// The listed types are read as entities, so the entity flag is checked before the cast. On false,
// out is left unwritten.
bool widgetPosition(xBase* w, xVec3* out) {
    if (!w) return false;
    switch (w->baseType) {
    case 2: case 3: case 4: case 6: case 8: case 11: case 12: case 18: case 23: case 24: case 27: case 43: case 47:
        if (!(w->flags & XBASE_ENTITY)) return false;
        *out = modelPos(reinterpret_cast<xEnt*>(w));
        return true;
    case kBaseMovePoint: *out = *xMovePointGetPos(reinterpret_cast<xMovePoint*>(w)); return true;
    default: return false;
    }
}
}  // namespace

void xBoulderGenerator_Init(xBase& data, xDynAsset& asset, size_t size) {
    xBoulderGenerator_Init(reinterpret_cast<xBoulderGenerator*>(&data), reinterpret_cast<xBoulderGeneratorAsset*>(&asset),
                           size);
}

void xBoulderGenerator_Init(xBoulderGenerator* g, xBoulderGeneratorAsset* a, size_t size) {
    xBaseInit(&g->base, &reinterpret_cast<xDynAsset*>(a)->base);
    g->base.eventHandler = xBoulderGenerator_EventCB;
    // The pool fields below are cleared before the early return, so Reset on a generator without
    // an asset loops over nothing.
    g->bgasset = size >= sizeof(xBoulderGeneratorAsset) ? a : nullptr;
    g->numBoulders = 0;
    g->nextBoulder = 0;
    g->boulderList = nullptr;
    g->boulderAges = nullptr;
    if (!g->bgasset) return;
    // The links lie directly behind the fixed part of the asset.
    g->base.links = g->base.linkCount ? reinterpret_cast<const xLinkAsset*>(a + 1) : nullptr;

    uint32_t objSize = 0;
    void* obj = a->object ? xSTFindAsset(a->object, &objSize) : nullptr;
    // An asset of exactly 12 bytes is taken for a marker; otherwise the id is looked up as a scene
    // object.
    g->isMarker = obj && objSize == kMarkerSize;
    if (g->isMarker) xMarkerPosition(obj, objSize, &g->markerPos);
    g->objectPtr = g->isMarker ? &g->markerPos : static_cast<void*>(a->object ? zSceneFindObject(a->object) : nullptr);
    // spawn casts this pointer to an entity, so other objects are dropped and the spawn point
    // falls back to the origin plus offset.
    if (!g->isMarker && g->objectPtr && !(static_cast<xBase*>(g->objectPtr)->flags & XBASE_ENTITY)) g->objectPtr = nullptr;

    // The pool, counted then filled.
    const int32_t n = RecurseLinks(g->base.links, g->base.linkCount, nullptr);
    if (n > 0) {
        // One block holds n pointers followed by n ages. If the allocation fails, numBoulders
        // stays 0 and the generator yields nothing.
        void* block = xMemAlloc(gActiveHeap, uint32_t(n) * (sizeof(xEntBoulder*) + sizeof(int32_t)), 0);
        if (block) {
            g->boulderList = static_cast<xEntBoulder**>(block);
            g->boulderAges = reinterpret_cast<int32_t*>(g->boulderList + n);
            g->numBoulders = RecurseLinks(g->base.links, g->base.linkCount, g->boulderList);
        }
    }
    // Taken modulo the pool size, this makes the first search start at index 0.
    g->nextBoulder = g->numBoulders;

    a->initaxis = unit(a->initaxis);
    const xVec3& v = a->initvel;
    g->lengthOfInitVel = std::sqrt(v.dot(v));
    g->perp1 = g->perp2 = {0.0f, 0.0f, 0.0f};
    if (g->lengthOfInitVel > kTiny) {
        // This is (1,1,1) x v, at right angles to v. For v = (0,0,2) it gives (2,-2,0), or
        // (0.707,-0.707,0) as a unit vector.
        g->perp1 = unit(xVec3{v.z - v.y, v.x - v.z, v.y - v.x});
        // Crossing v with the still unit-long perp1 gives length |v|; perp1 is scaled afterwards,
        // as scaling first would make perp2 |v| squared.
        g->perp2 = cross(v, g->perp1);
        g->perp1 = g->perp1 * g->lengthOfInitVel;
    }
    xBoulderGenerator_Reset(g);
}

void xBoulderGenerator_Reset(xBoulderGenerator* g) {
    for (int32_t i = 0; i < g->numBoulders; ++i) {
        xEntBoulder_Kill(&g->boulderList[i]->ent);
        g->boulderAges[i] = 0;
    }
}

// Starting at nextBoulder, the first hidden boulder wins. If all are visible, those aged at least
// n / 2 compete: culled beats unculled, then the older wins. With n = 4 and ages 1, 4, 3, 2, index
// 1 is taken, unless index 3 alone is culled.
int32_t GetBoulderForGenerating(xBoulderGenerator* g) {
    const int32_t n = g->numBoulders;
    // An empty pool has nothing to give.
    if (n <= 0) return -1;
    const int32_t h = n / 2;
    int32_t best = -1;
    bool bestCulled = false;
    int32_t chosen = -1;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = (g->nextBoulder + k) % n;
        xEntBoulder* b = g->boulderList[i];
        if (!xEntIsVisible(&b->ent)) {
            chosen = i;
            break;
        }
        if (g->boulderAges[i] < h) continue;
        const bool culled = b->ent.isCulled != 0;
        if (best < 0 || (culled && !bestCulled) || (culled == bestCulled && g->boulderAges[i] > g->boulderAges[best])) {
            best = i;
            bestCulled = culled;
        }
    }
    // With no hidden boulder and none old enough, a random one is recycled.
    if (chosen < 0) chosen = best >= 0 ? best : int32_t(xrand() % uint32_t(n));
    g->nextBoulder = (chosen + 1) % n;
    return chosen;
}

// An age counts births since the boulder's own, which is why the others grow first and the newborn
// is then set to 1.
void BoulderGen_GiveBirth(xBoulderGenerator* g, int32_t index) {
    for (int32_t i = 0; i < g->numBoulders; ++i) ++g->boulderAges[i];
    g->boulderAges[index] = 1;
}

void xBoulderGenerator_GenBoulder(xBoulderGenerator* g) {
    if (!g->bgasset) return;
    const int32_t i = GetBoulderForGenerating(g);
    if (i < 0) return;
    xEntBoulder* b = g->boulderList[i];
    const xBoulderGeneratorAsset* a = g->bgasset;
    // The handed-over ball's velocity must survive, so just the ages are updated.
    if (!spawn(g, b, true, true)) {
        BoulderGen_GiveBirth(g, i);
        return;
    }
    const float L = g->lengthOfInitVel;
    xVec3 vel = a->initvel;
    if (L > kTiny && a->velAngleRand > kTiny) {
        float ax = u() - 0.5f, cz = u() - 0.5f;
        const float l = std::sqrt(ax * ax + cz * cz);
        if (l < kTiny) ax = 1.0f, cz = 0.0f;
        else ax /= l, cz /= l;
        // Both perpendiculars are as long as the launch velocity and (ax, cz) has length 1, so
        // mixing by cosine and sine below turns the velocity without changing its speed.
        const xVec3 spread = g->perp1 * ax + g->perp2 * cz;
        // velAngleRand is the full cone width: 30 degrees with a draw of 0.9 gives 0.4 * 30 = 12
        // degrees.
        const float angle = (u() - 0.5f) * a->velAngleRand * kDegrees;
        vel = a->initvel * std::cos(angle) + spread * std::sin(angle);
    }
    if (a->velMagRand > kTiny) {
        // With a launch direction the speed is scaled, 0.5 and a draw of 0.5 giving 1.25 times;
        // without one each axis gets its own random speed up to velMagRand either way.
        if (L > kTiny) {
            vel = vel * (1.0f + a->velMagRand * u());
        } else {
            vel.x = 2.0f * a->velMagRand * (u() - 0.5f);
            vel.y = 2.0f * a->velMagRand * (u() - 0.5f);
            vel.z = 2.0f * a->velMagRand * (u() - 0.5f);
        }
    }
    b->vel = vel;
    BoulderGen_GiveBirth(g, i);
}

void xBoulderGenerator_Launch(xBoulderGenerator* g, const xVec3* target, float t) {
    // A launch needs time to fly.
    if (!g->bgasset || !(t > 0.0f)) return;
    const int32_t i = GetBoulderForGenerating(g);
    if (i < 0) return;
    xEntBoulder* b = g->boulderList[i];
    // Neither jitter nor the ball handover applies to an aimed throw, and the start is read back
    // afterwards, as a visible boulder may not have moved.
    spawn(g, b, false, false);
    const xVec3 pos = modelPos(&b->ent);
    b->vel.x = (target->x - pos.x) / t;
    b->vel.z = (target->z - pos.z) / t;
    // Solves dy = vy * t - g * t * t / 2 for vy. With dy = 0, t = 2 and gravity 10, vy is 10: up
    // 20 and down 20 in two seconds.
    b->vel.y = (target->y - pos.y) / t + 0.5f * b->basset->gravity * t;
    BoulderGen_GiveBirth(g, i);
}

int32_t xBoulderGenerator_EventCB(xBase*, xBase* to, uint32_t toEvent, const float* p, xBase* widget) {
    xBoulderGenerator* g = reinterpret_cast<xBoulderGenerator*>(to);
    if (!g->bgasset) return 1;
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Without parameters the flight time is 0, so the launch events do nothing.
    if (!p) p = zero;
    switch (toEvent) {
    case eEventReset: xBoulderGenerator_Reset(g); break;
    case kGenerate: xBoulderGenerator_GenBoulder(g); break;
    case kLaunchAtWidget: {
        xVec3 target;
        if (!widgetPosition(widget, &target)) break;
        target = jitter(target, p[1]);
        xBoulderGenerator_Launch(g, &target, p[0]);
        break;
    }
    case kLaunchAtPoint: {
        const xVec3 target = {p[1], p[2], p[3]};
        xBoulderGenerator_Launch(g, &target, p[0]);
        break;
    }
    case kLaunchAtPlayer: {
        xEnt& pl = globals.player;
        xVec3 target = modelPos(&pl);
        // Leading the player by its last frame's motion; none without a frame time.
        const float dt = globals.frameTime;
        // p[0] is the flight time and p[1] scales the lead. A player who moved 0.1 in a 0.02
        // frame, with time 2 and scale 1, is led by 0.1 * 2 / 0.02 = 10.
        if (pl.frame && dt > 1e-6f) target += (pl.frame->mat.pos - pl.frame->oldmat.pos) * (p[0] * p[1] / dt);
        target = jitter(target, p[2]);
        xBoulderGenerator_Launch(g, &target, p[0]);
        break;
    }
    default: break;
    }
    return 1;
}
