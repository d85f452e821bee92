#pragma once
// Groups: named lists of objects that pass events on to their members.

#include "engine/objects/xBase.h"

#include <cstdint>

class xSerial;

struct xGroupAsset {
    xBaseAsset base;
    uint16_t itemCount;
    uint16_t groupFlags;  // bit 0: one random member; bit 1: one member in turn
    // itemCount uint32 ids follow, then the links
};
static_assert(sizeof(xGroupAsset) == 12);

enum : uint32_t {
    XGROUP_RANDOM = 0x1,
    XGROUP_INTURN = 0x2,
    XGROUP_RESOLVED = 0x1,  // in xGroup::groupFlags
};

struct xGroup {
    xBase base;
    const xGroupAsset* asset;
    xBase** items;  // one per member id; null for an empty group
    uint32_t lastIndex;
    uint32_t groupFlags;

    uint32_t get_any();
};

void xGroupInit(void* b, void* asset);
void xGroupInit(xGroup* g, const xGroupAsset* asset);
void xGroupSetup(xGroup* g);
void xGroupReset(xGroup* g);
void xGroupSave(xGroup* g, xSerial* s);
void xGroupLoad(xGroup* g, xSerial* s);
int32_t xGroupEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
uint32_t xGroupGetCount(const xGroup* g);
xBase* xGroupGetItemPtr(xGroup* g, uint32_t index);
xBase* xGroupFindItemPtr(const xGroup* g, uint32_t index);
uint32_t xGroupGetItem(const xGroup* g, uint32_t index);

// Asset layout for the load-time swap (see xObjAsset.h).
int32_t xGroupAssetLayout(uint8_t* data, uint32_t size);
