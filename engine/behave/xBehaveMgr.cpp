/*
 * Keeps one shared behaviour manager that owns the goal factory and a fixed pool of psyches.
 * Start-up builds both from the active heap; Subscribe then lends a psyche out, and it comes back
 * through UnSubscribe or at the end of the scene. The list of lent psyches is the only record of
 * which are in use. The free functions that forward to the manager do nothing, or return null,
 * while there is none.
 */
#include "engine/behave/xBehaveMgr.h"

#include <new>

#include "engine/memory/xMemMgr.h"

namespace {

constexpr uint32_t kTag = 0x424D4752;  // "BMGR"
xBehaveMgr* sSelf = nullptr;
int32_t sStarts = 0;

// Psyches are appended to the list rather than inserted in sorted order, so this has to walk it.
bool listed(st_XORDEREDARRAY* list, const xPsyche* p) {
    for (int32_t i = 0; i < list->cnt; ++i)
        if (list->list[i] == p) return true;
    return false;
}

}  // namespace

void xBehaveMgr::Startup(int32_t goalRows, int32_t count) {
    goalFactory = new (kTag, nullptr) xFactory(goalRows);
    RegBuiltIn();
    XOrdInit(&psyList, count, 0);
    psyches = static_cast<xPsyche*>(xMemAlloc(gActiveHeap, uint32_t(count * sizeof(xPsyche)), 16));
    // A failed allocation leaves the count at 0, so Subscribe answers null and never touches the
    // pool.
    psycheCount = psyches && psyches != kMemZeroSizeMarker ? count : 0;
    for (int32_t i = 0; i < psycheCount; ++i) new (&psyches[i]) xPsyche();
}

void xBehaveMgr::Shutdown() {
    if (goalFactory) goalFactory->~xFactory();
    goalFactory = nullptr;
    XOrdDone(&psyList, 0);
    psyches = nullptr;
    psycheCount = 0;
}

void xBehaveMgr::RegBuiltIn() {
    if (goalFactory) xGoalSimple_RegisterTypes(goalFactory);
}

xPsyche* xBehaveMgr::Subscribe(xBase* owner, int32_t) {
    if (psyList.cnt >= psycheCount) return nullptr;
    // The psyche at the count is free unless one before it was released.
    xPsyche* psyche = &psyches[psyList.cnt];
    // With psyches 0, 1 and 2 lent and 0 released, the count is 2 but psyche 2 is still lent, so
    // the search restarts at 0 and takes that one.
    for (int32_t i = 0; listed(&psyList, psyche) && i < psycheCount; ++i) psyche = &psyches[i];
    if (listed(&psyList, psyche)) return nullptr;
    XOrdAppend(&psyList, psyche);
    psyche->FreshWipe();
    // A psyche not released in an earlier scene keeps no goals of it.
    psyche->Lobotomy(nullptr);
    psyche->SetOwner(owner, nullptr);
    return psyche;
}

void xBehaveMgr::UnSubscribe(xPsyche* psyche) {
    if (!psyche) return;
    psyche->KillBrain(goalFactory);
    XOrdRemove(&psyList, psyche, -1);
}

void xBehaveMgr::SceneFinish() {
    // Brains their owners did not release die with the scene too, so that
    // the goal factory keeps no product of the scene's memory.
    for (int32_t i = 0; i < psyList.cnt; ++i) static_cast<xPsyche*>(psyList.list[i])->KillBrain(goalFactory);
    XOrdReset(&psyList);
}

void xBehaveMgr::SceneReset() {
    for (int32_t i = 0; i < psyList.cnt; ++i) static_cast<xPsyche*>(psyList.list[i])->Amnesia(0);
}

void xBehaveMgr_Startup() {
    if (sStarts++ > 0) return;
    sSelf = new (kTag, nullptr) xBehaveMgr();
    if (sSelf) sSelf->Startup(xBehaveMgr::kGoalRows, xBehaveMgr::kPsyches);
}

void xBehaveMgr_Shutdown() {
    // A shut-down without a matching start returns before the decrement, so the count cannot fall
    // below 0.
    if (sStarts <= 0 || --sStarts > 0) return;
    if (sSelf) {
        sSelf->Shutdown();
        sSelf->~xBehaveMgr();
    }
    sSelf = nullptr;
}

xBehaveMgr* xBehaveMgr_GetSelf() { return sSelf; }
xFactory* xBehaveMgr_GoalFactory() { return sSelf ? sSelf->GetFactory() : nullptr; }
void xBehaveMgr_ScenePrepare() {
    if (sSelf) sSelf->ScenePrepare();
}
void xBehaveMgr_SceneFinish() {
    if (sSelf) sSelf->SceneFinish();
}
void xBehaveMgr_SceneReset() {
    if (sSelf) sSelf->SceneReset();
}
