#pragma once
// Rows the characters' animation tables are written in: a state with its play
// mode and user flags, a transition with the states it leaves (a list of
// names; names the table lacks are skipped by the engine) and, for a few,
// further states it is attached to once made.
#include <cstdint>

#include "engine/anim/xAnim.h"

namespace zplayeranim {

enum PlayMode : uint32_t { kHold = kAnimStateHold, kLoop = kAnimStateLoop, kOnce = kAnimStateDefault };
constexpr uint32_t kDefault = kAnimTranDefault;

struct StateRow {
    const char* name;
    uint32_t play;
    uint32_t userFlags;
};

struct TranRow {
    int number;
    const char* from;
    const char* to;
    xAnimTransitionConditionalCallback condition;
    xAnimTransitionCallback callback;
    uint32_t flags;
    uint32_t userFlags;
    uint16_t priority;
    float blend;
    const char* also;  // attached to these too after it is made, or null
};

// A table of the states in their order, with the engine's defaults for
// everything the rows do not give.
template <size_t S>
xAnimTable* NewTable(const char* name, const StateRow (&states)[S])
{
    xAnimTable* table = xAnimTableNew(name, nullptr, 0);
    if (!table) return nullptr;
    for (const StateRow& s : states)
        xAnimTableNewState(table, s.name, s.play, s.userFlags, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                           xAnimDefaultBeforeEnter, nullptr, nullptr);
    return table;
}

template <size_t T>
void AddTransitions(xAnimTable* table, const TranRow (&rows)[T])
{
    if (!table) return;
    for (const TranRow& r : rows) {
        xAnimTransition* tran = xAnimTableNewTransition(table, r.from, r.to, r.condition, r.callback, r.flags,
                                                        r.userFlags, 0.0f, 0.0f, r.priority, 0, r.blend, nullptr);
        if (tran && r.also) xAnimTableAddTransition(table, tran, r.also);
    }
}

}  // namespace zplayeranim
