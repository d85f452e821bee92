/*
 * Gives goals their default behaviour and supplies the creator and destroyer of the two engine
 * goals. A plain goal finishes its four transitions at once, and hands its pre-calculation, rules
 * and step to the callbacks set by SetCallbacks, or returns 0 without them. The generic goal adds
 * optional callbacks for the transitions and for events, falling back to the plain versions. The
 * two sets carry separate data pointers: callbackData for the first, userData for the second.
 */
#include "engine/behave/xGoal.h"

#include "engine/behave/xPsyche.h"

xBase* xGoal::GetOwner() const { return psyche ? psyche->GetClient() : nullptr; }

void xGoal::SetCallbacks(xGoalProcessCallback process, xGoalProcessCallback evalRules, xGoalPreCalcCallback preCalc,
                         void* data) {
    processCallback = process;
    evalRulesCallback = evalRules;
    preCalcCallback = preCalc;
    callbackData = data;
}

int32_t xGoal::Enter(float, void*) { return 0; }
int32_t xGoal::Exit(float, void*) { return 0; }
int32_t xGoal::Suspend(float, void*) { return 0; }
int32_t xGoal::Resume(float, void*) { return 0; }

int32_t xGoal::PreCalc(float dt, void* ctxt) {
    return preCalcCallback ? preCalcCallback(this, callbackData, dt, ctxt) : 0;
}

int32_t xGoal::EvalRules(en_trantype* trantype, float dt, void* ctxt) {
    return evalRulesCallback ? evalRulesCallback(this, callbackData, trantype, dt, ctxt) : 0;
}

int32_t xGoal::Process(en_trantype* trantype, float dt, void* ctxt, xScene*) {
    // Without a callback, trantype is left as the caller set it.
    return processCallback ? processCallback(this, callbackData, trantype, dt, ctxt) : 0;
}

int32_t xGoal::SysEvent(xBase*, xBase*, uint32_t, const float*, xBase*, int32_t*) { return 1; }

int32_t xGoalGeneric::Enter(float dt, void* ctxt) {
    return onEnter ? onEnter(this, userData, dt, ctxt) : xGoal::Enter(dt, ctxt);
}
int32_t xGoalGeneric::Exit(float dt, void* ctxt) {
    return onExit ? onExit(this, userData, dt, ctxt) : xGoal::Exit(dt, ctxt);
}
int32_t xGoalGeneric::Suspend(float dt, void* ctxt) {
    return onSuspend ? onSuspend(this, userData, dt, ctxt) : xGoal::Suspend(dt, ctxt);
}
int32_t xGoalGeneric::Resume(float dt, void* ctxt) {
    return onResume ? onResume(this, userData, dt, ctxt) : xGoal::Resume(dt, ctxt);
}
int32_t xGoalGeneric::SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                               int32_t* handled) {
    // Unlike the transition callbacks, this one is not given the goal, so userData must lead to it
    // if it is needed.
    return onEvent ? onEvent(userData, from, to, event, params, paramWidget, handled)
                   : xGoal::SysEvent(from, to, event, params, paramWidget, handled);
}

namespace {

xFactoryInst* createSimple(int32_t id, ZyvMemGrow* grow, void*) {
    if (id == kGoalGenericId) {
        return new (uint32_t(id), grow) xGoalGeneric(id);
    }
    if (id == kGoalEmptyId) {
        return new (uint32_t(id), grow) xGoalEmpty(id);
    }
    return nullptr;
}

// Only ends the object, through the virtual destructor; its memory stays in the heap block it came
// from.
void destroySimple(xFactoryInst* product) { product->~xFactoryInst(); }

}  // namespace

void xGoalSimple_RegisterTypes(xFactory* factory) {
    factory->RegItemType(kGoalGenericId, createSimple, destroySimple);
    factory->RegItemType(kGoalEmptyId, createSimple, destroySimple);
}
