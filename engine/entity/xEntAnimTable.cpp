// The automatic animation table that entities' animation events play.
#include "engine/anim/xAnim.h"
#include "engine/entity/xEnt.h"
#include "engine/util/xString.h"

namespace {
const char* const kStateNames[] = {"Idle01", "Anim02", "Anim03", "Anim04", "Anim05"};
uint32_t sStateIds[5];
}  // namespace

xAnimTable* xEnt_AnimTable_AutoEventSmall() {
    // The first id doubles as the mark that the names are hashed, so the ids are worked out on the
    // first call and reused later.
    if (!sStateIds[0])
        for (int i = 0; i < 5; ++i) sStateIds[i] = xStrHash(kStateNames[i]);
    xAnimTable* table = xAnimTableNew("xEntAutoEventSimple", nullptr, 0);
    if (!table) return nullptr;
    for (int i = 0; i < 5; ++i)
        xAnimTableNewState(table, kStateNames[i], i == 0 ? kAnimStateLoop : kAnimStateDefault, 0, 1.0f, nullptr,
                           nullptr, 0.0f, nullptr, nullptr, xAnimDefaultBeforeEnter, nullptr, nullptr);
    xAnimState* idle = xAnimTableGetStateID(table, sStateIds[0]);
    // Begins at 1 because state 0 is the idle itself; the other four each get a transition back to
    // it.
    for (int i = 1; i < 5; ++i) {
        xAnimState* from = xAnimTableGetStateID(table, sStateIds[i]);
        // Both names are read below, so a state that was not found is passed over.
        if (!from || !idle) continue;
        xAnimTableNewTransition(table, from->name, idle->name, nullptr, nullptr, kAnimTranDefault, 0, 0.0f, 0.0f, 0,
                                0, 0.25f, nullptr);
    }
    return table;
}
