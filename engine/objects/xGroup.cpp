/*
 * Passes events received by a group on to its members: to all of them, to a random one or to the
 * next in turn, as the asset's flags say. The asset holds member ids; xGroupSetup turns them into
 * pointers once, and xGroupGetItemPtr runs it on demand if an event comes first. The turn
 * position, lastIndex, is shared by in-turn events and get_any.
 */
#include "engine/objects/xGroup.h"

#include "engine/entity/xEnt.h"
#include "engine/game_services.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "sdk/os/os.h"

#include <cstring>

namespace {
const uint32_t* itemIds(const xGroupAsset* a) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(a) + sizeof(xGroupAsset));
}
}  // namespace

int32_t xGroupAssetLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fixed[] = {{2, 2}};
    if (!xSwapRecord(data + sizeof(xBaseAsset), size - sizeof(xBaseAsset), fixed, 1)) return -1;
    xGroupAsset* a = reinterpret_cast<xGroupAsset*>(data);
    // Whole ids that fit after the 12-byte header: 32 bytes leave room for (32 - 12) / 4 = 5, so a
    // stored count of 8 becomes 5.
    uint32_t fit = (size - sizeof(xGroupAsset)) / 4;
    if (a->itemCount > fit) {
        OSReport("group 0x%08X: %u items run past its %u bytes, %u kept\n", a->base.id, a->itemCount, size, fit);
        a->itemCount = static_cast<uint16_t>(fit);
        a->base.linkCount = 0;  // whatever followed the list is not links
    }
    const xSwapField items[] = {{4, a->itemCount}};
    xSwapRecord(data + sizeof(xGroupAsset), size - sizeof(xGroupAsset), items, 1);
    // Offset of the first link, which the caller uses to swap the links; xGroupInit finds them at
    // the same place.
    return static_cast<int32_t>(sizeof(xGroupAsset) + 4u * a->itemCount);
}

void xGroupInit(void* b, void* asset) { xGroupInit(static_cast<xGroup*>(b), static_cast<const xGroupAsset*>(asset)); }

void xGroupInit(xGroup* g, const xGroupAsset* asset) {
    xBaseInit(&g->base, &asset->base);
    g->base.eventHandler = xGroupEventCB;
    g->asset = asset;
    if (g->base.linkCount)
        g->base.links = reinterpret_cast<const xLinkAsset*>(itemIds(asset) + asset->itemCount);
    g->items = nullptr;
    // The slots hold no usable pointers until xGroupSetup fills them.
    if (asset->itemCount)
        g->items = static_cast<xBase**>(xMemAlloc(gActiveHeap, asset->itemCount * sizeof(xBase*), 0));
    g->lastIndex = 0;
    g->groupFlags = 0;
}

void xGroupSetup(xGroup* g) {
    // Later calls keep the pointers found the first time, even across xGroupReset.
    if (g->groupFlags & XGROUP_RESOLVED) return;
    if (g->items)
        for (uint32_t i = 0; i < g->asset->itemCount; ++i) g->items[i] = xGroupFindItemPtr(g, i);
    g->groupFlags |= XGROUP_RESOLVED;
}

void xGroupReset(xGroup* g) {
    xBaseReset(&g->base, &g->asset->base);
    g->lastIndex = 0;
}

void xGroupSave(xGroup* g, xSerial* s) { xBaseSave(&g->base, s); }
void xGroupLoad(xGroup* g, xSerial* s) { xBaseLoad(&g->base, s); }

uint32_t xGroupGetCount(const xGroup* g) { return g->asset->itemCount; }

xBase* xGroupGetItemPtr(xGroup* g, uint32_t index) {
    if (!(g->groupFlags & XGROUP_RESOLVED)) xGroupSetup(g);
    if (!g->items || index >= g->asset->itemCount) return nullptr;
    return g->items[index];
}

xBase* xGroupFindItemPtr(const xGroup* g, uint32_t index) { return zSceneFindObject(xGroupGetItem(g, index)); }

uint32_t xGroupGetItem(const xGroup* g, uint32_t index) {
    // Out-of-range indexes give id 0, so xGroupFindItemPtr then looks up 0.
    if (index >= g->asset->itemCount) return 0;
    return itemIds(g->asset)[index];
}

uint32_t xGroup::get_any() {
    uint32_t count = asset->itemCount;
    if (count == 0) return 0;
    uint32_t id = xGroupGetItem(this, lastIndex);
    // Goes round in list order: with three members the positions run 0, 1, 2, 0.
    lastIndex = (lastIndex + 1) % count;
    return id;
}

namespace {
void passOn(xBase* member, uint32_t event, const float* param, xBase* widget) {
    // Members that did not resolve are passed over; in random or in-turn mode that event then
    // reaches nobody.
    if (!member) return;
    bool entity = (member->flags & XBASE_ENTITY) != 0;
    // Entities are shown or hidden directly, without an event; other objects receive the fast
    // events like any other.
    if (event == eEventFastVisible && entity)
        xEntShow(reinterpret_cast<xEnt*>(member));
    else if (event == eEventFastInvisible && entity)
        xEntHide(reinterpret_cast<xEnt*>(member));
    else
        zEntEvent(member, event, param, widget);
}
}  // namespace

int32_t xGroupEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget) {
    xGroup* g = reinterpret_cast<xGroup*>(to);
    if (toEvent == eEventDisableGroupContents) {
        // Members receive a plain Disable, and the group's own enabled flag is not changed here.
        toEvent = eEventDisable;
    } else if (toEvent == eEventReset) {
        // The group resets itself first and the event still goes on to the members. In turn mode
        // this sends the Reset to member 0 and the next event to member 1.
        xGroupReset(g);
    }

    uint32_t count = xGroupGetCount(g);
    if (g->asset->groupFlags & (XGROUP_RANDOM | XGROUP_INTURN)) {
        // An empty group has no member to choose.
        if (count == 0) return 1;
        uint32_t index;
        // Random wins when both mode bits are set.
        if (g->asset->groupFlags & XGROUP_RANDOM) {
            index = xrand() % count;
        } else {
            index = g->lastIndex;
            g->lastIndex = (g->lastIndex + 1) % count;
        }
        passOn(xGroupGetItemPtr(g, index), toEvent, toParam, toParamWidget);
        return 1;
    }
    for (uint32_t i = 0; i < count; ++i) passOn(xGroupGetItemPtr(g, i), toEvent, toParam, toParamWidget);
    return 1;
}
