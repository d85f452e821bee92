/*
 * Delivers an event to an object's handler and then follows the object's links, sending each
 * matching link's own event to its target before looking at the next link. The longest overload of
 * zEntEvent does this work, and the shorter ones fill in the arguments they lack. Forms taking an
 * id or a name look the object up first and drop the event if there is none. The broadcasts walk
 * the current scene's object list and call the same function, so links fire for them too. All
 * nested sends share one depth counter.
 */
#include "game/event/zEntEvent.h"

#include "engine/asset/xstransvc.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "sdk/os/os.h"

namespace {
// Level data must not wire links into a cycle; one that does is cut off
// here instead of running the stack out.
constexpr int kMaxLinkDepth = 256;
// Link sends now on the stack. It is raised before and lowered after each one, so it is back at 0
// when the outermost send returns.
int sLinkDepth = 0;
}  // namespace

void zEntEvent(xBase* from, uint32_t fromEvent, xBase* to, uint32_t toEvent, const float* toParam,
               xBase* toParamWidget, int32_t forceEvent) {
    (void)fromEvent;  // carried along the chain only
    if (!to) return;

    // The state changes before the handler test, so an object being enabled does see its enable
    // event, while one being disabled sees its disable event only when forced.
    if (toEvent == eEventDisable)
        xBaseDisable(to);
    else if (toEvent == eEventEnable)
        xBaseEnable(to);

    if (to->eventHandler && (xBaseIsEnabled(to) || forceEvent))
        to->eventHandler(from, to, toEvent, toParam, toParamWidget);

    // The handler may have disabled its own object: then no link fires.
    if (!xBaseIsEnabled(to)) return;

    for (uint32_t i = 0; i < to->linkCount && to->links; ++i) {
        const xLinkAsset& link = to->links[i];
        if (link.sourceEvent != toEvent) continue;
        // A zero sender id accepts anyone. Otherwise the event must have come from that object, so
        // one sent without a sender never passes.
        if (link.senderId != 0 && (!from || from->id != link.senderId)) continue;

        xBase* target = zSceneFindObject(link.targetId);
        if (!target) continue;

        xBase* widget = nullptr;
        if (link.paramObjectId != 0) {
            widget = zSceneFindObject(link.paramObjectId);
            // A link may hand over a plain asset (model, sound, text) instead.
            if (!widget) widget = static_cast<xBase*>(xSTFindAsset(link.paramObjectId, nullptr));
        }
        // At the limit only this link is skipped; the loop goes on and the callers up the chain
        // finish normally.
        if (sLinkDepth >= kMaxLinkDepth) {
            OSReport("zEntEvent: links nested %d deep from 0x%08X, event %u not sent (a link cycle?)\n",
                     kMaxLinkDepth, to->id, link.targetEvent);
            continue;
        }
        ++sLinkDepth;
        // The receiver becomes the sender of the next event, and the parameters are the link's
        // own, not those received. Forcing is not passed on, so a disabled target's handler is not
        // called.
        zEntEvent(to, toEvent, target, link.targetEvent, link.params, widget, 0);
        --sLinkDepth;
    }
}

void zEntEvent(const char* to, uint32_t toEvent) { zEntEvent(xStrHash(to), toEvent); }

void zEntEvent(uint32_t toID, uint32_t toEvent) {
    if (xBase* to = zSceneFindObject(toID)) zEntEvent(nullptr, 0, to, toEvent, nullptr, nullptr, 0);
}

void zEntEvent(uint32_t toID, uint32_t toEvent, float toParam0, float toParam1, float toParam2, float toParam3) {
    if (xBase* to = zSceneFindObject(toID)) zEntEvent(to, toEvent, toParam0, toParam1, toParam2, toParam3);
}

void zEntEvent(xBase* to, uint32_t toEvent) { zEntEvent(nullptr, 0, to, toEvent, nullptr, nullptr, 0); }

void zEntEvent(xBase* to, uint32_t toEvent, float toParam0, float toParam1, float toParam2, float toParam3) {
    // The array lives only until this call returns, so a handler must copy values it needs later.
    const float param[4] = {toParam0, toParam1, toParam2, toParam3};
    zEntEvent(nullptr, 0, to, toEvent, param, nullptr, 0);
}

void zEntEvent(xBase* to, uint32_t toEvent, const float* toParam) {
    zEntEvent(nullptr, 0, to, toEvent, toParam, nullptr, 0);
}

void zEntEvent(xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget) {
    zEntEvent(nullptr, 0, to, toEvent, toParam, toParamWidget, 0);
}

void zEntEvent(xBase* from, xBase* to, uint32_t toEvent) { zEntEvent(from, 0, to, toEvent, nullptr, nullptr, 0); }

void zEntEvent(xBase* from, xBase* to, uint32_t toEvent, const float* toParam) {
    zEntEvent(from, 0, to, toEvent, toParam, nullptr, 0);
}

void zEntEventAll(xBase* from, uint32_t fromEvent, uint32_t toEvent, const float* toParam) {
    zScene* s = zSceneGetCurrent();
    if (!s) return;
    // The count and the slot are read anew for each object, because the handlers run in between.
    for (uint32_t i = 0; i < s->objectCount; ++i)
        if (s->objects[i]) zEntEvent(from, fromEvent, s->objects[i], toEvent, toParam, nullptr, 0);
}

void zEntEventAllOfType(xBase* from, uint32_t fromEvent, uint32_t toEvent, const float* toParam, uint32_t type) {
    zScene* s = zSceneGetCurrent();
    if (!s) return;
    for (uint32_t i = 0; i < s->objectCount; ++i)
        if (s->objects[i] && s->objects[i]->baseType == type)
            zEntEvent(from, fromEvent, s->objects[i], toEvent, toParam, nullptr, 0);
}

void zEntEventAllOfType(uint32_t toEvent, uint32_t type) { zEntEventAllOfType(nullptr, 0, toEvent, nullptr, type); }
