/*
 * Plays a script asset by sliding a time window over its entry table. Each update of a running
 * script covers the window from the clock to the clock plus dt, sends the entries due in it, then
 * moves the clock on by dt. Events arriving at the callback switch the state, which decides
 * whether the next update plays, watches the pad or does nothing.
 */
#include "game/worldobj/zScript.h"

#include "engine/objects/xLinkAsset.h"
#include "engine/pad/xPad.h"
#include "engine/serial/xserializer.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr uint8_t kBaseScript = 42;

enum : uint32_t {
    kReset = 10,
    kRun = 18,
    kStop = 19,
    kExpired = 20,
    kScriptReset = 292,
    kWaitForInput = 293,
};

_zScript* asScript(xBase* b)
{
    if (!b || b->baseType != kBaseScript) return nullptr;
    _zScript* s = reinterpret_cast<_zScript*>(b);
    return s->tasset ? s : nullptr;
}

}  // namespace

void zScriptInit(void* object, void* asset)
{
    zScriptInit(static_cast<_zScript*>(object), static_cast<xScriptAsset*>(asset));
}

void zScriptInit(_zScript* s, xScriptAsset* a)
{
    xBaseInit(&s->base, &a->base);
    s->base.eventHandler = zScriptEventCB;
    s->tasset = a;
    // The entry count was checked against the asset's size when it was
    // prepared.
    s->base.links = a->base.linkCount ? reinterpret_cast<const xLinkAsset*>(zScriptEntries(a) + a->eventCount) : nullptr;
    s->time = a->scriptStartTime;
    s->more = 1;
    s->state = ZSCRIPT_STOPPED;
}

// The state is left alone, so a script reset while running plays on from its start time;
// kScriptReset also stops it.
void zScriptReset(_zScript* s)
{
    if (!s->tasset) return;
    xBaseReset(&s->base, &s->tasset->base);
    s->time = s->tasset->scriptStartTime;
    s->more = 1;
}

void zScriptExecuteEvents(_zScript* s, float from, float to)
{
    s->more = 0;
    const xScriptEventAsset* e = zScriptEntries(s->tasset);
    // The whole table is scanned, so the entries need no time order.
    for (uint32_t i = 0; i < s->tasset->eventCount; ++i, ++e) {
        if (!e->id || e->time < from) continue;
        // With the clock at 1.0 and dt 0.5, an entry at 1.5 is left for the next window, which
        // begins there.
        if (e->time >= to) {
            s->more = 1;
            continue;
        }
        xBase* target = zSceneFindObject(e->id);
        if (!target) continue;
        xBase* widget = e->paramWidget ? zSceneFindObject(e->paramWidget) : nullptr;
        zEntEvent(&s->base, 0, target, e->event, e->param, widget, 0);
    }
}

void zScriptUpdate(xBase* obj, xScene*, float dt)
{
    _zScript* s = asScript(obj);
    if (!s) return;
    if (s->state == ZSCRIPT_RUNNING) {
        zScriptExecuteEvents(s, s->time, s->time + dt);
        s->time += dt;
        // An entry just sent may have set this script waiting; Expired then holds off until it has
        // resumed.
        if (!s->more && s->state != ZSCRIPT_WAITING) zEntEvent(&s->base, &s->base, kExpired);
    } else if (s->state == ZSCRIPT_WAITING) {
        if (globals.activePad && (globals.activePad->on & kScriptResumeButton)) s->state = ZSCRIPT_RUNNING;
    }
}

int32_t zScriptEventCB(xBase*, xBase* to, uint32_t event, const float*, xBase*)
{
    _zScript* s = asScript(to);
    if (!s) return 1;
    switch (event) {
    case kReset: zScriptReset(s); break;
    // Run does not rewind: a stopped script goes on from where its clock stands.
    case kRun: s->state = ZSCRIPT_RUNNING; break;
    case kStop:
        if (s->state == ZSCRIPT_RUNNING || s->state == ZSCRIPT_WAITING) s->state = ZSCRIPT_STOPPED;
        break;
    case kExpired: s->state = ZSCRIPT_STOPPED; break;
    case kScriptReset:
        s->state = ZSCRIPT_STOPPED;
        s->time = s->tasset->scriptStartTime;
        break;
    case kWaitForInput:
        if (s->state == ZSCRIPT_RUNNING) s->state = ZSCRIPT_WAITING;
        break;
    default: break;
    }
    return 1;
}

// The base bit: enabled.
void zScriptSave(_zScript* o, xSerial* s) { xBaseSave(&o->base, s); }
void zScriptLoad(_zScript* o, xSerial* s) { xBaseLoad(&o->base, s); }
