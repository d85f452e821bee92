/*
 * Keeps a signed count that events move up and down, and sends an event to the counter itself when
 * the count lands on 0 or on 1 to 20. Init and reset both rebuild the base from the asset, which
 * has to stay in memory because the counter keeps pointers into it. Once the state is expired,
 * count changes are ignored until a reset.
 */
#include "engine/objects/xCounter.h"

#include "engine/game_services.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/serial/xserializer.h"

int32_t xCounterAssetLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fixed[] = {{2, 1}, {1, 2}};
    if (!xSwapRecord(data + sizeof(xBaseAsset), size - sizeof(xBaseAsset), fixed, 2)) return -1;
    return sizeof(xCounterAsset);
}

void xCounterInit() {}

void xCounterInit(void* b, void* asset) {
    xCounterInit(static_cast<_xCounter*>(b), static_cast<const xCounterAsset*>(asset));
}

namespace {
void initFromAsset(_xCounter* c) {
    xBaseInit(&c->base, &c->asset->base);
    // Must follow xBaseInit, which nulls links but leaves eventHandler alone.
    c->base.eventHandler = xCounterEventCB;
    if (c->base.linkCount)
        c->base.links = reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(c->asset) +
                                                           sizeof(xCounterAsset));
}

bool heldAtTwo(const _xCounter* c) { return (c->counterFlags & XCOUNTER_HOLD_AT_2) && c->count == 2; }

// A count of 5 sends 402 - 1 + 5 = 406. Negative counts and counts above 20 send nothing.
void announce(_xCounter* c) {
    if (c->count == 0)
        zEntEvent(&c->base, &c->base, eEventExpired);
    else if (c->count >= 1 && c->count <= 20)
        zEntEvent(&c->base, &c->base, eEventCount1 - 1 + static_cast<uint32_t>(c->count));
}
}  // namespace

void xCounterInit(_xCounter* c, const xCounterAsset* asset) {
    c->asset = asset;
    initFromAsset(c);
    c->state = XCOUNTER_COUNTING;
    c->count = asset->count;
    c->counterFlags = 0;
}

void xCounterReset(xBase* b) {
    _xCounter* c = reinterpret_cast<_xCounter*>(b);
    // Reloads all base flags from the asset, while counterFlags keeps its value.
    initFromAsset(c);
    c->count = c->asset->count;
    c->state = XCOUNTER_COUNTING;
}

void xCounterSave(_xCounter* c, xSerial* s) {
    xBaseSave(&c->base, s);
    // xCounterLoad must read in this same order: base, state, count.
    s->Write(c->state);
    s->Write(c->count);
}

void xCounterLoad(_xCounter* c, xSerial* s) {
    xBaseLoad(&c->base, s);
    s->Read(&c->state);
    s->Read(&c->count);
}

int32_t xCounterEventCB(xBase*, xBase* to, uint32_t toEvent, const float*, xBase*) {
    _xCounter* c = reinterpret_cast<_xCounter*>(to);
    switch (toEvent) {
    case eEventDecrement:
        // The hold blocks decrements at two, but an increment still gets through.
        if (c->state == XCOUNTER_EXPIRED || heldAtTwo(c)) break;
        --c->count;
        announce(c);
        break;
    case eEventIncrement:
        if (c->state == XCOUNTER_EXPIRED) break;
        ++c->count;
        announce(c);
        break;
    case eEventReset:
        c->state = XCOUNTER_COUNTING;
        c->count = c->asset->count;
        break;
    case eEventExpired:
        if (heldAtTwo(c)) break;
        // Sets the count too, since this event can arrive while the count is not yet zero.
        c->count = 0;
        c->state = XCOUNTER_EXPIRED;
        break;
    default:
        if (toEvent >= eEventCount1 && toEvent <= eEventCount20) {
            if (c->state == XCOUNTER_EXPIRED || heldAtTwo(c)) break;
            // Inverse of the sum in announce: event 406 sets the count to 5, without announcing
            // it.
            c->count = static_cast<int16_t>(toEvent - (eEventCount1 - 1));
        }
        break;
    }
    return 1;
}
