// Players: pools, set-up, putting a single into a state, choosing and
// starting transitions.
#include <array>
#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/anim/xAnimEffects.h"
#include "engine/anim/xAnimPlayInternal.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "platform/anim/iAnim.h"

// Holds transitions flagged as temporary. xAnimInit zeroes it, xAnimTempTransitionInit gives it
// storage and xAnimReleaseTemp returns elements to it.
xMemPool sxAnimTempTranPool;

namespace {

// Singles a state can name (four bits of its flags).
constexpr uint32_t kMaxSingles = 16;

// Rounds up to an even count: 3 becomes 4, 4 stays.
uint32_t EvenSlots(uint32_t effectMax) { return (effectMax + 1) & ~1u; }

// Bits at or above the number of singles are ignored: two singles with flags 5 give one blend
// single.
uint32_t BlendCount(uint32_t singles, uint32_t blendFlags) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < singles && i < 32; ++i)
        if (blendFlags & (1u << i)) ++n;
    return n;
}

// Must agree with what Layout places in the block. Two singles, blend flags 1 and three effects
// need three singles in all and twelve effect records. The size is rounded to 16 so that every
// element keeps the alignment of the pool's buffer.
uint32_t ElementSize(uint32_t singles, uint32_t blendFlags, uint32_t effectMax) {
    const uint32_t all = singles + BlendCount(singles, blendFlags);
    const uint32_t size = uint32_t(sizeof(xAnimPlay) + all * sizeof(xAnimSingle) +
                                   all * EvenSlots(effectMax) * sizeof(xAnimActiveEffect));
    return (size + 15) & ~15u;
}

void ResetSingle(xAnimSingle* s, xAnimPlay* play, uint32_t slots, xAnimActiveEffect* active, xAnimSingle* blend) {
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->play = play;
    s->activeCount = slots;
    s->activeList = active;
    s->blend = blend;
    s->lastTime = -1.0f;
    for (uint32_t i = 0; i < slots; ++i) active[i] = {nullptr, 0};
}

// Array pointers into the element's own block; the pool's link word stays.
void Layout(xAnimPlay* play, xMemPool* pool, uint32_t singles, uint32_t blendFlags, uint32_t slots) {
    xAnimPlay* next = play->next;
    std::memset(static_cast<void*>(play), 0, sizeof *play);
    play->next = next;
    play->pool = pool;
    play->numSingle = uint16_t(singles);
    auto* single = reinterpret_cast<xAnimSingle*>(play + 1);
    const uint32_t blends = BlendCount(singles, blendFlags);
    xAnimSingle* blend = single + singles;
    // Order in the block: player, main singles, blend singles, then the effect slots of all of
    // them.
    auto* active = reinterpret_cast<xAnimActiveEffect*>(blend + blends);
    play->single = single;
    uint32_t b = 0;
    for (uint32_t i = 0; i < singles; ++i) {
        // Blend singles are handed out in order, not by index: with flags 5 and three singles,
        // single 0 gets the first and single 2 the second.
        xAnimSingle* mine = (i < 32 && (blendFlags & (1u << i))) ? &blend[b++] : nullptr;
        ResetSingle(&single[i], play, slots, active, mine);
        active += slots;
    }
    for (uint32_t i = 0; i < blends; ++i) {
        // Blend singles have no blend of their own, so a fade is never more than two states deep.
        ResetSingle(&blend[i], play, slots, active, nullptr);
        active += slots;
    }
}

// New elements are laid out like the first one.
void LayoutLikeTemplate(xMemPool* pool, void* element) {
    // The first element serves as the template. Its blend flags are recovered from which singles
    // have a blend pointer, and its slot count is already even.
    auto* tmpl = static_cast<xAnimPlay*>(pool->Buffer);
    if (element == tmpl) return;
    uint32_t blendFlags = 0;
    for (uint32_t i = 0; i < tmpl->numSingle && i < 32; ++i)
        if (tmpl->single[i].blend) blendFlags |= 1u << i;
    const uint32_t slots = tmpl->numSingle ? tmpl->single[0].activeCount : 0;
    Layout(static_cast<xAnimPlay*>(element), pool, tmpl->numSingle, blendFlags, slots);
}

// Resets the playing state without making any effect calls; time, speed and flags are left for the
// caller to set.
void ClearSingle(xAnimSingle* s) {
    s->state = nullptr;
    s->tran = nullptr;
    s->blendTran = nullptr;
    s->blendFactor = 0.0f;
    s->effect = nullptr;
    s->lastTime = -1.0f;
    xAnimEffectsClear(s);
}

} // namespace

float xAnimStateDuration(const xAnimState* state) { return state && state->data ? state->data->duration : 0.0f; }

// A blend single counts as playing only while it holds a state, so clearing that state is what
// ends a fade.
xAnimSingle* xAnimBlendPlaying(xAnimSingle* single) {
    return single->blend && single->blend->state ? single->blend : nullptr;
}

// The low bits of the destination state's flags name the single it plays on. Returns -1 when there
// is no destination or this player has too few singles.
int xAnimDestSingle(const xAnimPlay* play, const xAnimTransition* tran) {
    if (!tran || !tran->dest) return -1;
    const uint32_t index = tran->dest->flags & kAnimStateSingleMask;
    return index < play->numSingle ? int(index) : -1;
}

void xAnimReleaseTemp(xAnimTransition* tran) {
    // Ordinary and null transitions pass through untouched, so callers need not check first.
    if (tran && (tran->flags & kAnimTranTemporary)) xMemPoolFree(&sxAnimTempTranPool, tran);
}

void xAnimInit() {
    iAnimInit();
    std::memset(&sxAnimTempTranPool, 0, sizeof sxAnimTempTranPool);
}

void xAnimTempTransitionInit(uint32_t count) {
    void* buffer = count ? xMemAlloc(gActiveHeap, count * uint32_t(sizeof(xAnimTransition)), 0) : nullptr;
    // A count of zero or a failed allocation sets the pool up with no elements.
    xMemPoolSetup(&sxAnimTempTranPool, buffer, 0, 0, nullptr, sizeof(xAnimTransition), buffer ? count : 0,
                  count / 2);
}

void xAnimPoolInit(xMemPool* pool, uint32_t count, uint32_t singles, uint32_t blendFlags, uint32_t effectMax) {
    if (!pool) return;
    // Every failure below leaves the pool zeroed.
    std::memset(pool, 0, sizeof *pool);
    // A state cannot name a single beyond this limit.
    if (singles > kMaxSingles) singles = kMaxSingles;
    const uint32_t size = ElementSize(singles, blendFlags, effectMax);
    // The pool counts element sizes in 16 bits.
    if (count == 0 || size > 0xFFFF) return;
    void* buffer = xMemAlloc(gActiveHeap, count * size, 16);
    if (!buffer) return;
    // The template has to be complete before the pool is set up, because LayoutLikeTemplate reads
    // it for the other elements.
    Layout(static_cast<xAnimPlay*>(buffer), pool, singles, blendFlags, EvenSlots(effectMax));
    xMemPoolSetup(pool, buffer, 0, 1, LayoutLikeTemplate, size, count, count / 2);
}

xAnimPlay* xAnimPoolAlloc(xMemPool* pool, void* object, xAnimTable* table, xModelInstance* modelInst) {
    auto* play = static_cast<xAnimPlay*>(xMemPoolAlloc(pool));
    if (play) xAnimPlaySetup(play, object, table, modelInst);
    return play;
}

void xAnimPoolFree(xAnimPlay* play) {
    if (!play) return;
    for (uint32_t i = 0; i < play->numSingle; ++i) {
        // Effects are stopped before the element goes back, since their callbacks still receive
        // the single and its owner.
        xAnimEffectsStop(&play->single[i]);
        if (play->single[i].blend) xAnimEffectsStop(play->single[i].blend);
    }
    xMemPoolFree(play->pool, play);
}

void xAnimPlaySetup(xAnimPlay* play, void* object, xAnimTable* table, xModelInstance* modelInst) {
    play->boneCount = modelInst ? modelInst->boneCount : 0;
    play->object = object;
    play->table = table;
    play->modelInst = modelInst;
    play->beforeAnimMatrices = nullptr;
    const uint32_t morphMask = table ? table->morphMask : 0;
    if (modelInst) {
        modelInst->anim = play;
        modelInst->flags |= kModelAnimate | kModelAutoTransitions;
        if (morphMask) modelInst->flags |= kModelMorph;
    }
    for (uint32_t i = 0; i < play->numSingle; ++i) {
        xAnimSingle* s = &play->single[i];
        // Bit i of the table's morph mask selects morph playback for single i.
        s->singleFlags = (i < 32 && (morphMask & (1u << i))) ? kAnimSingleMorph : kAnimSingleBlend;
        ClearSingle(s);
        if (s->blend) ClearSingle(s->blend);
    }
    // Only the first single gets a state, the head of the table's list; the others stay empty
    // until something puts a state on them.
    if (play->numSingle) xAnimPlaySetState(&play->single[0], table ? table->stateList : nullptr, 0.0f);
}

void xAnimPlaySetState(xAnimSingle* single, xAnimState* state, float time) {
    // Must come before the state changes, so that end callbacks still see the state being left.
    xAnimEffectsStop(single);
    if (single->blend) {
        xAnimEffectsStop(single->blend);
        single->blend->state = nullptr;
    }
    single->state = state;
    if (!state) return;
    // Only a start time of exactly zero is randomised; any other time given by the caller is kept.
    if ((state->flags & kAnimStateRandomStart) && time == 0.0f) time = xurand() * xAnimStateDuration(state);
    single->time = time;
    single->currentSpeed = state->speed;
    single->bilinearLerp[0] = single->bilinearLerp[1] = 0.0f;
    single->effect = nullptr;
    xAnimEffectsClear(single);
    // No effects are started here, unlike in xAnimFireTransition, and -1 makes xAnimEffectsStop
    // skip its calls for this single.
    single->lastTime = -1.0f;
    single->tran = nullptr;
    xAnimReleaseTemp(single->blendTran);
    single->blendTran = nullptr;
    single->blendFactor = 0.0f;
}

void xAnimPlayChooseTransition(xAnimPlay* play) {
    // Candidates are kept here rather than in the scratch buffer: conditions
    // are game code and may evaluate animation.
    std::array<xAnimTransition*, kMaxSingles> candidate{};
    for (uint32_t i = 0; i < play->numSingle; ++i) {
        xAnimSingle* s = &play->single[i];
        if (!s->state) continue;
        xAnimTransitionList* list = s->state->list;
        // The first entry decides for the whole list, so conditional transitions must stand ahead
        // of unconditional ones.
        if (!list || !list->tran->conditional) continue;
        for (; list; list = list->next) {
            xAnimTransition* t = list->tran;
            if (!t->conditional || !t->conditional(t, s, play->object)) continue;
            const int d = xAnimDestSingle(play, t);
            if (d < 0) continue;
            // Candidates compete per destination single, whichever single proposed them. On equal
            // priority the one found first stays.
            if (!candidate[d] || candidate[d]->priority < t->priority) candidate[d] = t;
        }
    }
    for (uint32_t i = 0; i < play->numSingle && i < kMaxSingles; ++i) {
        xAnimTransition* t = candidate[i];
        if (!t) continue;
        const xAnimTransition* waiting = play->single[i].tran;
        // A waiting transition defends itself with its queuePriority, not its priority: a waiting
        // value of 5 is displaced by 6 but not by 5.
        if (!waiting || waiting->queuePriority < t->priority) xAnimPlayStartTransition(play, t);
    }
}

void xAnimPlayStartTransition(xAnimPlay* play, xAnimTransition* tran) {
    const int d = xAnimDestSingle(play, tran);
    if (d < 0) return;
    xAnimSingle* s = &play->single[d];
    const bool mustWait = (tran->flags & kAnimTranWaitBlend) && xAnimBlendPlaying(s);
    // Fires at once only when no source time is set and no fade has to finish first; otherwise the
    // transition is parked on the destination single.
    if (tran->srcTime == 0.0f && !mustWait) xAnimFireTransition(s, tran);
    else s->tran = tran;
}

void xAnimFireTransition(xAnimSingle* s, xAnimTransition* tran) {
    xAnimSingle* bl = s->blend;
    // There is room for one outgoing state, so a fade still running loses its older half here,
    // with its end calls made.
    if (bl && bl->state) {
        xAnimEffectsStop(bl);
        bl->state = nullptr;
        s->blendFactor = 0.0f;
    }
    xAnimState* old = s->state;
    if (tran->blendRecip != 0.0f && bl) {
        // The old state moves to the blend single with its clock, speed and effect cursor, so it
        // plays on from where it was while fading out. With no old state the fade still begins,
        // but nothing is fading out.
        if (old) {
            bl->state = old;
            bl->time = s->time;
            bl->currentSpeed = s->currentSpeed;
            bl->bilinearLerp[0] = s->bilinearLerp[0];
            bl->bilinearLerp[1] = s->bilinearLerp[1];
            bl->effect = s->effect;
            bl->lastTime = s->lastTime;
            const uint32_t n = bl->activeCount < s->activeCount ? bl->activeCount : s->activeCount;
            xAnimEffectsClear(bl);
            // Active effects move along with their handles and get no end call. The source list is
            // then emptied so that no effect is active on both singles.
            for (uint32_t i = 0; i < n; ++i) bl->activeList[i] = s->activeList[i];
            xAnimEffectsClear(s);
        }
        // The same temporary transition may be fired again while it drives the current fade;
        // releasing it then would free what is about to be stored.
        if (s->blendTran != tran) xAnimReleaseTemp(s->blendTran);
        s->blendTran = tran;
        s->blendFactor = kAnimBlendStart;
    } else {
        // On a cut the old state's effects end here, while s->state still points at it.
        xAnimEffectsStop(s);
        if (s->blendTran != tran) xAnimReleaseTemp(s->blendTran);
        s->blendTran = nullptr;
        // A cut ends a running fade too: the new state plays in full.
        s->blendFactor = 0.0f;
    }
    xAnimState* dest = tran->dest;
    float time;
    if (tran->flags & kAnimTranKeepTime) {
        time = s->time;
        const uint32_t was = old && old->data ? old->data->flags : 0;
        const uint32_t now = dest->data ? dest->data->flags : 0;
        // When only one of the two files is reversed, time is mirrored to hold the pose. At 0.3 in
        // a forward file, a reversed destination lasting 1.0 starts at 0.7, which maps back to raw
        // time 0.3 with no offset.
        if ((was ^ now) & kAnimFileReversed) time = xAnimStateDuration(dest) - time;
    } else if ((dest->flags & kAnimStateRandomStart) && tran->destTime == 0.0f) {
        time = xurand() * xAnimStateDuration(dest);
    } else {
        time = tran->destTime;
    }
    s->time = time;
    // Not -1: the state counts as entered, so leaving it again makes the effect calls.
    s->lastTime = time;
    s->state = dest;
    s->currentSpeed = dest->speed;
    s->bilinearLerp[0] = s->bilinearLerp[1] = 0.0f;
    s->tran = nullptr;
    // Needs the new state and time in place, as it reads both. The state's and transition's own
    // callbacks come after it and find the single fully switched.
    xAnimEffectsStart(s);
    if (dest->beforeEnter) dest->beforeEnter(s->play, dest);
    if (tran->callback) tran->callback(tran, s, s->play ? s->play->object : nullptr);
}
