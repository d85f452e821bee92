// Advancing the singles: pending and default transitions, cross-fades and
// fades, looping and holding, and the effects, in pieces of the step split at
// the blend's end and at the transition.
#include "engine/anim/xAnim.h"
#include "engine/anim/xAnimEffects.h"
#include "engine/anim/xAnimPlayInternal.h"
#include "sdk/os/os.h"

namespace {

uint32_t EndRule(const xAnimState* state) { return state->flags & kAnimStateEndMask; }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The part of the step left after a crossing `ahead` of the new time.
float TimeAfter(float ahead, float speed, float dt) { return speed != 0.0f ? ahead / speed : dt; }

// The end rule at the single's time, then the effects now due.
void EndRuleAndEffects(xAnimSingle* s) {
    const float d = xAnimStateDuration(s->state);
    if (EndRule(s->state) == kAnimStateLoop) {
        if (d <= 0.0f) {
            s->time = 0.0f;
        } else if (s->time > d) {
            const float t = s->time;
            s->time = d;
            xAnimEffectsRun(s);
            xAnimEffectsLoop(s);
            s->time = t - d;
        }
    } else if (s->time >= d) {
        s->time = d;
        s->currentSpeed = 0.0f;
    }
    xAnimEffectsRun(s);
}

void Piece(xAnimSingle* s, float len) {
    if (!s->state) return;
    if (len < 0.0f) len = 0.0f;
    s->time += len * s->currentSpeed;
    if (s->blendFactor != 0.0f) s->blendFactor += len;
    EndRuleAndEffects(s);
    // The outgoing pose is held where it was left.
    if (xAnimSingle* bl = xAnimBlendPlaying(s)) EndRuleAndEffects(bl);
}

// Ends the running blend. False when a finished fade-out emptied the single.
bool EndBlend(xAnimSingle* s) {
    s->blendFactor = 0.0f;
    if (s->blendTran) {
        if (s->blend) {
            xAnimEffectsStop(s->blend);
            s->blend->state = nullptr;
        }
        xAnimReleaseTemp(s->blendTran);
        s->blendTran = nullptr;
        return true;
    }
    xAnimEffectsStop(s);
    s->state = nullptr;
    return false;
}

// The first default transition that holds, or with none the first one.
xAnimTransition* ChooseDefault(xAnimSingle* s) {
    const xAnimPlay* play = s->play;
    void* object = play ? play->object : nullptr;
    for (xAnimTransitionList* n = s->state->defaultList; n; n = n->next) {
        xAnimTransition* t = n->tran;
        if (!t->conditional || t->conditional(t, s, object)) return t;
    }
    OSReport("State \"%s\" no default conditionals true!\n", s->state->name ? s->state->name : "");
    return s->state->defaultList->tran;
}

bool Usable(const xAnimSingle* s, const xAnimTransition* t) { return s->play && xAnimDestSingle(s->play, t) >= 0; }

void UpdateSingle(xAnimSingle* s, float dt) {
    if (!s->state) return;
    if (s->lastTime == -1.0f) xAnimEffectsStart(s);
    s->lastTime = s->time;
    if (xAnimSingle* bl = xAnimBlendPlaying(s)) {
        if (bl->lastTime == -1.0f) xAnimEffectsStart(bl);
        bl->lastTime = bl->time;
    }
    const bool blending = xAnimBlendPlaying(s) != nullptr;
    const float speed = s->currentSpeed;
    const float d = xAnimStateDuration(s->state);
    const float newTime = s->time + dt * speed;

    // Where in the step a transition fires (dt: none does).
    xAnimTransition* fire = nullptr;
    float fireAt = dt;
    if (xAnimTransition* t = s->tran) {
        if (t->srcTime == 0.0f) {
            if (!blending) {
                fire = t;
                fireAt = 0.0f;
            }
        } else {
            const float at = t->srcTime < d ? t->srcTime : d;
            float crossing = -1.0f;
            if (s->lastTime <= at && at <= newTime) crossing = at;
            else if (s->lastTime <= at + d && at + d <= newTime) crossing = at + d;
            if (crossing >= 0.0f) {
                fire = t;
                fireAt = dt - TimeAfter(newTime - crossing, speed, dt);
            }
        }
    } else if (EndRule(s->state) == kAnimStateDefault && s->state->defaultList) {
        const xAnimTransition* first = s->state->defaultList->tran;
        float at = first->srcTime;
        if (at == 0.0f || at > d) at = d;
        if (newTime >= at && !((first->flags & kAnimTranWaitBlend) && blending)) {
            fire = ChooseDefault(s);
            fireAt = s->lastTime > at ? 0.0f : dt - TimeAfter(newTime - at, speed, dt);
        }
    }
    if (fire && !Usable(s, fire)) {
        fire = nullptr;
        fireAt = dt;
    }
    fireAt = Clamp(fireAt, 0.0f, dt > 0.0f ? dt : 0.0f);

    // Where the running blend or fade ends (-1: not in this step).
    float blendEnd = -1.0f;
    if (s->blendFactor != 0.0f) {
        const float rate = s->blendTran ? s->blendTran->blendRecip : s->state->fadeRecip;
        if (rate > 0.0f && s->blendFactor + dt > 1.0f / rate) {
            float over = s->blendFactor + dt - 1.0f / rate;
            if (over < 0.0f) over = 0.01f;
            blendEnd = Clamp(dt - over, 0.0f, dt);
        }
    }

    if (blendEnd >= 0.0f && blendEnd <= fireAt) {
        Piece(s, blendEnd);
        if (!EndBlend(s)) return;
        Piece(s, fireAt - blendEnd);
    } else {
        Piece(s, fireAt);
    }
    if (fire) {
        xAnimFireTransition(s, fire);
        Piece(s, dt - fireAt);
    }

    if (s->state && s->blendFactor == 0.0f && EndRule(s->state) == kAnimStateFadeOut) {
        const float len = xAnimStateDuration(s->state);
        const bool begin = (s->state->flags & kAnimStateFadeAtEnd) ? s->time >= len
                                                                    : 1.0f > s->state->fadeRecip * (len - s->time);
        if (begin) s->blendFactor = kAnimBlendStart;
    }
    if (s->state) xAnimEffectsDuration(s);
    if (xAnimSingle* bl = xAnimBlendPlaying(s)) xAnimEffectsDuration(bl);
}

} // namespace

void xAnimPlayUpdate(xAnimPlay* play, float dt) {
    if (!play) return;
    for (uint32_t i = 0; i < play->numSingle; ++i) {
        xAnimSingle* s = &play->single[i];
        UpdateSingle(s, dt);
        if (s->state && s->state->stateCallback) s->state->stateCallback(s->state, s, play->object);
    }
}
