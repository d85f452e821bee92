#pragma once
// Counters: count Increment and Decrement events and announce the counts
// 1 to 20 and reaching zero through their own links.

#include "engine/objects/xBase.h"

#include <cstdint>

class xSerial;

struct xCounterAsset {
    xBaseAsset base;
    int16_t count;
    uint16_t pad;  // not read
    // links follow
};
static_assert(sizeof(xCounterAsset) == 12);

enum : uint8_t {
    XCOUNTER_COUNTING = 0,
    XCOUNTER_EXPIRED = 1,
    XCOUNTER_HOLD_AT_2 = 0x1,  // in _xCounter::counterFlags
};

struct _xCounter {
    xBase base;
    const xCounterAsset* asset;
    int16_t count;
    uint8_t state;
    uint8_t counterFlags;
};

void xCounterInit();
void xCounterInit(void* b, void* asset);
void xCounterInit(_xCounter* c, const xCounterAsset* asset);
void xCounterReset(xBase* b);
void xCounterSave(_xCounter* c, xSerial* s);
void xCounterLoad(_xCounter* c, xSerial* s);
int32_t xCounterEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

int32_t xCounterAssetLayout(uint8_t* data, uint32_t size);
