/*
 * Counts a timer down in seconds and sends it an expiry event when the time runs out. Init must
 * come first: it ties the object to its asset, installs the event handler and draws the starting
 * time. From then on events drive the state and each update takes the frame time off while the
 * timer runs. Expiry stops the countdown through the same handler, since the update itself does
 * not change the state.
 */
#include "game/worldobj/xTimer.h"

#include "engine/math/xMath.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "game/event/zEntEvent.h"
#include "game/text/ztalkbox.h"

#include <cmath>

namespace {

constexpr uint32_t kEventRun = 18;
constexpr uint32_t kEventTimerSet = 524;
constexpr uint32_t kEventTimerAdd = 525;

// The ids of the timers that also run while the game is paused.
struct IdRange {
    uint32_t first, last;
};
constexpr IdRange kPauseTimers[] = {
    {0xcb3f6340, 0xcb3f6340}, {0x016fc9f0, 0x016fc9f9}, {0xbc345600, 0xbc345609}, {0xbc345683, 0xbc34568c},
    {0xbc345706, 0xbc34570f}, {0xbc345789, 0xbc345792}, {0xbc34580c, 0xbc345815}, {0xbc34588f, 0xbc345898},
    {0xbc345912, 0xbc34591b}, {0xbc345995, 0xbc34599e}, {0xbc345a18, 0xbc345a21}, {0xbc345a9b, 0xbc345aa4},
};

void initBase(xTimer* t) {
    xBaseInit(&t->base, &t->tasset->base);
    t->base.eventHandler = xTimerEventCB;
    // The links lie straight after the asset, hence one whole asset past its start.
    t->base.links = t->base.linkCount ? reinterpret_cast<const xLinkAsset*>(t->tasset + 1) : nullptr;
}

}  // namespace

float GetRandomizedTime(const xTimerAsset* asset) {
    // Whole milliseconds either way; a negative or huge range is taken by its
    // size and capped at 2^30, whose double the unsigned draw still holds.
    constexpr int32_t kMaxMs = 1 << 30;
    const float ms = std::fabs(asset->randomRange) * 1000.0f;
    const int32_t n = !(ms < float(kMaxMs)) ? kMaxMs : int32_t(ms);
    if (n == 0) return asset->seconds;
    // A range of 0.5 gives n = 500, so the draw of 0 to 999 becomes -500 to 499 ms. With 3
    // seconds, that is 2.5 to 3.499.
    const int64_t r = int64_t(xrand() % (2u * uint32_t(n))) - n;
    return asset->seconds + float(r) / 1000.0f;
}

bool xTimer_ObjIDIsPauseTimer(uint32_t id) {
    for (const IdRange& r : kPauseTimers)
        if (id >= r.first && id <= r.last) return true;
    return false;
}

void xTimerInit(void* object, void* asset) {
    xTimerInit(static_cast<xBase*>(object), static_cast<xTimerAsset*>(asset));
}

void xTimerInit(xBase* b, xTimerAsset* asset) {
    xTimer* t = reinterpret_cast<xTimer*>(b);
    t->tasset = asset;
    initBase(t);
    t->state = XTIMER_STOPPED;
    t->secondsLeft = GetRandomizedTime(asset);
    // Reads the id that initBase has just filled in, so it must follow that call.
    t->runsInPause = xTimer_ObjIDIsPauseTimer(t->base.id) ? 1 : 0;
    t->flags = 0;
}

void xTimerReset(xTimer* t) {
    xBaseReset(&t->base, &t->tasset->base);
    t->state = XTIMER_STOPPED;
    t->secondsLeft = GetRandomizedTime(t->tasset);
    t->flags = 0;
}

void xTimerUpdate(xBase* obj, xScene*, float dt) {
    xTimer* t = reinterpret_cast<xTimer*>(obj);
    if (t->state != XTIMER_RUNNING) return;
    if ((t->flags & XTIMER_HOLD_IN_DIALOGUE) && ztalkbox::get_active()) return;
    t->secondsLeft -= dt;
    if (t->secondsLeft <= 0.0f) zEntEvent(&t->base, &t->base, eEventExpired);
}

int32_t xTimerEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase*) {
    xTimer* t = reinterpret_cast<xTimer*>(to);
    switch (toEvent) {
    case eEventReset: xTimerReset(t); break;
    // Running does not refill the time: a stopped timer resumes where it was, and one already at
    // or below zero expires on its next counted update.
    case kEventRun: t->state = XTIMER_RUNNING; break;
    case eEventStop:
        if (t->state == XTIMER_RUNNING) t->state = XTIMER_STOPPED;
        break;
    case eEventExpired: t->state = XTIMER_STOPPED; break;
    case kEventTimerSet:
        if (toParam) t->secondsLeft = toParam[0];
        break;
    case kEventTimerAdd:
        // A negative amount may take the time below zero; the expiry then waits for the next
        // counted update.
        if (toParam) t->secondsLeft += toParam[0];
        break;
    default: break;
    }
    return 1;
}

void xTimerSave(xTimer* t, xSerial* s) {
    xBaseSave(&t->base, s);
    s->Write(t->state);
    s->Write(t->secondsLeft);
}

void xTimerLoad(xTimer* t, xSerial* s) {
    xBaseLoad(&t->base, s);
    // Reads must keep the order and widths of the writes in xTimerSave.
    s->Read(&t->state);
    s->Read(&t->secondsLeft);
}
