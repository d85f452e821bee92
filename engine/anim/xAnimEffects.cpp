/*
 * Starts, sustains and ends the effects attached to a state as its single's time moves. A cursor,
 * s->effect, marks the first effect in the state's list that has not been reached; entering or
 * looping a state places it and each run moves it on. Effects that outlive their start call sit in
 * the single's fixed activeList, where the later calls find them. The walks stop at the first
 * start time beyond the current time, so the list must be sorted by start time.
 */
#include "engine/anim/xAnimEffects.h"

namespace {

void* Owner(const xAnimSingle* s) { return s->play ? s->play->object : nullptr; }

uint32_t Call(xAnimSingle* s, uint32_t what, xAnimActiveEffect* rec) {
    xAnimEffect* e = rec->effect;
    return e->callback ? e->callback(what, rec, s, Owner(s)) : 0;
}

// The active list stays packed: entries from the front, the first empty slot ends it.
xAnimActiveEffect* FreeSlot(xAnimSingle* s) {
    for (uint32_t i = 0; i < s->activeCount; ++i)
        if (!s->activeList[i].effect) return &s->activeList[i];
    return nullptr;
}

bool IsActive(const xAnimSingle* s, const xAnimEffect* e) {
    for (uint32_t i = 0; i < s->activeCount && s->activeList[i].effect; ++i)
        if (s->activeList[i].effect == e) return true;
    return false;
}

// A removed entry is replaced by the last one.
void Remove(xAnimSingle* s, uint32_t i) {
    uint32_t last = i;
    while (last + 1 < s->activeCount && s->activeList[last + 1].effect) ++last;
    // Order is not kept: removing A from A B C leaves C B. When i is itself the last entry, the
    // copy is onto itself and the next line empties it.
    s->activeList[i] = s->activeList[last];
    s->activeList[last] = {nullptr, 0};
}

// Start call with the slot the effect will live in, or with a stand-in when
// every slot is in use (such an effect gets no during or end calls).
class Started {
public:
    Started(xAnimSingle* s, xAnimEffect* e) : s_(s) {
        rec_ = FreeSlot(s);
        if (!rec_) rec_ = &spare_;
        rec_->effect = e;
        rec_->handle = 0;
        // The record is filled in before the call, so the callback already sees its effect with a
        // zero handle; what it returns becomes the handle.
        rec_->handle = Call(s, kAnimEffectStart, rec_);
    }
    // Ends it at once: it is not kept.
    void EndNow() {
        Call(s_, kAnimEffectEnd, rec_);
        Drop();
    }
    void Drop() {
        // The effect test keeps a slot that was emptied during a callback from being removed a
        // second time.
        if (rec_ != &spare_ && rec_->effect) Remove(s_, uint32_t(rec_ - s_->activeList));
    }

private:
    xAnimSingle* s_;
    xAnimActiveEffect spare_{};
    xAnimActiveEffect* rec_;
};

} // namespace

void xAnimEffectsStart(xAnimSingle* s) {
    if (!s->state) {
        s->effect = nullptr;
        return;
    }
    const float t = s->time;
    xAnimEffect* e = s->state->effectList;
    // Strictly less: an effect starting exactly at t is left for xAnimEffectsRun, whose test
    // includes equality, so it starts once.
    for (; e && e->startTime < t; e = e->next) {
        const uint32_t f = e->flags;
        if (!(f & kAnimEffectEnabled)) continue;
        if (f & kAnimEffectStartLate) {
            Started st(s, e);
            if (f & kAnimEffectHasEnd) {
                if (t >= e->endTime) st.EndNow();
            } else if (!(f & kAnimEffectContinuous)) {
                st.Drop();
            }
        } else if ((f & kAnimEffectHasEnd) && e->endTime > t && !(f & kAnimEffectNotLate)) {
            // Without the late flag, only an effect whose span is still open joins in. Entering at
            // 0.5, a span of 0.2 to 0.8 starts and stays active, while one of 0.1 to 0.4 is passed
            // over.
            Started st(s, e);
        }
    }
    s->effect = e;
}

void xAnimEffectsRun(xAnimSingle* s) {
    const float t = s->time;
    xAnimEffect* e = s->effect;
    for (; e && e->startTime <= t; e = e->next) {
        const uint32_t f = e->flags;
        if (!(f & kAnimEffectEnabled)) continue;
        // A continuous effect survives the loop wrap, so the rewound cursor meets it again while
        // it is still active.
        if ((f & kAnimEffectContinuous) && IsActive(s, e)) continue;
        Started st(s, e);
        if (f & kAnimEffectHasEnd) {
            // A long step can pass both ends of a span; the effect then gets its start and end
            // calls together.
            if (t >= e->endTime) st.EndNow();
        } else if (!(f & kAnimEffectContinuous)) {
            st.Drop();
        }
    }
    s->effect = e;
}

void xAnimEffectsDuration(xAnimSingle* s) {
    const float t = s->time;
    // The index advances only when nothing was removed, because Remove puts another entry into
    // slot i that still needs its turn.
    for (uint32_t i = 0; i < s->activeCount && s->activeList[i].effect;) {
        xAnimActiveEffect* rec = &s->activeList[i];
        if (!(rec->effect->flags & kAnimEffectContinuous) && t >= rec->effect->endTime) {
            Call(s, kAnimEffectEnd, rec);
            Remove(s, i);
        } else {
            Call(s, kAnimEffectDuring, rec);
            ++i;
        }
    }
}

void xAnimEffectsLoop(xAnimSingle* s) {
    for (uint32_t i = 0; i < s->activeCount && s->activeList[i].effect;) {
        xAnimActiveEffect* rec = &s->activeList[i];
        if (!(rec->effect->flags & kAnimEffectContinuous)) {
            Call(s, kAnimEffectEnd, rec);
            Remove(s, i);
        } else {
            ++i;
        }
    }
    // Rewinding skips negative start times, so those effects are not run again on each loop.
    xAnimEffect* e = s->state ? s->state->effectList : nullptr;
    while (e && e->startTime < 0.0f) e = e->next;
    s->effect = e;
}

void xAnimEffectsClear(xAnimSingle* s) {
    for (uint32_t i = 0; i < s->activeCount; ++i) s->activeList[i] = {nullptr, 0};
}

void xAnimEffectsStop(xAnimSingle* s) {
    // A lastTime of -1 is left by set-up and by setting a state directly; such a single is cleared
    // without calls.
    if (s->lastTime != -1.0f) {
        for (uint32_t i = 0; i < s->activeCount && s->activeList[i].effect; ++i)
            if (s->activeList[i].effect->flags & kAnimEffectHasEnd) Call(s, kAnimEffectEnd, &s->activeList[i]);
        xAnimEffectsClear(s);
        // Effects the cursor never reached but which are marked to run on stop get their calls
        // now, using a local record that lasts only for this pass.
        for (xAnimEffect* e = s->effect; e; e = e->next) {
            if ((e->flags & (kAnimEffectEnabled | kAnimEffectOnStop)) != (kAnimEffectEnabled | kAnimEffectOnStop))
                continue;
            xAnimActiveEffect rec{e, 0};
            rec.handle = Call(s, kAnimEffectStart, &rec);
            if (e->flags & kAnimEffectHasEnd) Call(s, kAnimEffectEnd, &rec);
        }
    }
    xAnimEffectsClear(s);
    s->effect = nullptr;
}
