/*
 * Runs lists of callbacks on entities and keeps the fixed pools their records come from. An effect
 * uses the same link in the free list and in an entity's list, so it may be in only one of them at
 * a time. The pools must be set up first; until then, as when they run out, an allocation gives
 * null. A shake ends itself by handing both its effect and its state back.
 */
#include "engine/entity/xFFX.h"

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "platform/math/iMath.h"

namespace {
// A pool's free list runs from its last record down to its first.
template <typename T>
T* poolInit(uint32_t n)
{
    if (n == 0) return nullptr;
    T* items = static_cast<T*>(xMemAlloc(gActiveHeap, n * sizeof(T), 0));
    if (!items) return nullptr;
    items[0].next = nullptr;
    for (uint32_t i = 1; i < n; ++i) items[i].next = &items[i - 1];
    // With three records the takes give items[2], items[1] and items[0], then null.
    return &items[n - 1];
}

// Only the free list changes: the record keeps its old contents, which the caller must fill in.
template <typename T>
T* poolTake(T*& free)
{
    T* t = free;
    if (t) free = t->next;
    return t;
}

// The record must already be out of any other list, because its link is overwritten.
template <typename T>
void poolGive(T*& free, T* t)
{
    if (!t) return;
    t->next = free;
    free = t;
}

xFFX* sFFXFree = nullptr;
xFFXShakeState* sShakeFree = nullptr;
xFFXRotMatchState* sRotMatchFree = nullptr;
}  // namespace

void xFFXPoolInit(uint32_t num_ffx) { sFFXFree = poolInit<xFFX>(num_ffx); }
xFFX* xFFXAlloc() { return poolTake(sFFXFree); }
void xFFXFree(xFFX* ffx) { poolGive(sFFXFree, ffx); }
void xFFXTurnOn(xFFX* ffx) { ffx->flags |= XFFX_ON; }
void xFFXTurnOff(xFFX* ffx) { ffx->flags &= ~XFFX_ON; }

int16_t xFFXAddEffect(xEnt* ent, xFFX* ffx)
{
    ffx->next = ent->ffx;
    ent->ffx = ffx;
    xFFXTurnOn(ffx);
    return int16_t(ent->numFFX++);
}

int16_t xFFXAddEffect(xEnt* ent, xFFXDoEffect doEffect, void* fdata)
{
    xFFX* ffx = xFFXAlloc();
    if (!ffx) return -1;
    ffx->doEffect = doEffect;
    ffx->fdata = fdata;
    return xFFXAddEffect(ent, ffx);
}

uint32_t xFFXRemoveEffectByFData(xEnt* ent, void* fdata)
{
    // p points at the link that leads to the record, so removing the first effect needs no special
    // case.
    for (xFFX** p = &ent->ffx; *p; p = &(*p)->next) {
        xFFX* f = *p;
        if (f->fdata != fdata) continue;
        *p = f->next;
        xFFXFree(f);
        --ent->numFFX;
        return 1;
    }
    return 0;
}

void xFFXApplyOne(xFFX* ffx, xEnt* ent, xScene* sc, float dt)
{
    // The rest of the list first, so the effect added last runs last. The
    // next link is read before the callback, which may remove its own effect.
    xFFX* rest = ffx->next;
    // With A added before B the list is B, A, and A runs first.
    if (rest) xFFXApplyOne(rest, ent, sc, dt);
    if ((ffx->flags & XFFX_ON) && ffx->doEffect) ffx->doEffect(ent, sc, dt, ffx->fdata);
}

void xFFXApply(xEnt* ent, xScene* sc, float dt)
{
    if (ent->ffx) xFFXApplyOne(ent->ffx, ent, sc, dt);
}

void xFFXShakeUpdateEnt(xEnt* ent, xScene*, float dt, void* fdata)
{
    xFFXShakeState* s = static_cast<xFFXShakeState*>(fdata);
    float t = s->tmr + dt;
    float f = xexp(s->alpha * t) * isin(s->freq * t);
    if (s->tmr == 0.0f) {
        s->lval = 0.0f;
    } else if (s->tmr >= s->dur && s->lval * f < 0.0f) {
        // Past its end time the shake stops where the swing crosses zero.
        xFFXRemoveEffectByFData(ent, s);
        // The effect goes first, so that no listed effect points at a freed state.
        xFFXShakeFree(s);
        return;
    }
    // Only the change since the last frame is added: a swing going from 0.3 to 0.5 moves the
    // entity by 0.2 of disp.
    xVec3 d = s->disp * (f - s->lval);
    xEntAddToPos(ent, &d);
    s->lval = f;
    s->tmr = t;
}

void xFFXShakePoolInit(uint32_t num) { sShakeFree = poolInit<xFFXShakeState>(num); }
xFFXShakeState* xFFXShakeAlloc() { return poolTake(sShakeFree); }
void xFFXShakeFree(xFFXShakeState* s) { poolGive(sShakeFree, s); }
void xFFXRotMatchPoolInit(uint32_t num) { sRotMatchFree = poolInit<xFFXRotMatchState>(num); }
xFFXRotMatchState* xFFXRotMatchAlloc() { return poolTake(sRotMatchFree); }
