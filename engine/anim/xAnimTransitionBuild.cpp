// Transitions and how they attach to the states their source lists name.
#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/anim/xAnimAlloc.h"
#include "engine/anim/xAnimPattern.h"
#include "engine/anim/xAnimSources.h"

namespace {

// Composed destination names are cut to this many characters.
constexpr uint32_t kComposedMax = 127;
// Source states one call may match when destinations are captured.
constexpr int kCapturedSourcesMax = 32;

// Compares pointers, so a copy of a transition with equal fields counts as a different one.
bool ListHolds(const xAnimTransitionList* list, const xAnimTransition* tran) {
    for (; list; list = list->next)
        if (list->tran == tran) return true;
    return false;
}

xAnimTransitionList* NewNode(xAnimTransition* tran) {
    auto* node = static_cast<xAnimTransitionList*>(xAnimAlloc(sizeof(xAnimTransitionList)));
    if (node) node->tran = tran;
    return node;
}

// Adds the transition to one of the state's two lists, at most once each. Ordinary transitions go
// to the front, so the newest is found first; defaults follow the ordering rules below.
void Attach(xAnimState* state, xAnimTransition* tran) {
    if (state == tran->dest) return;  // never a transition to itself
    if (!(tran->flags & kAnimTranDefault)) {
        if (ListHolds(state->list, tran)) return;
        if (xAnimTransitionList* node = NewNode(tran)) {
            node->next = state->list;
            state->list = node;
        }
        return;
    }
    if (ListHolds(state->defaultList, tran)) return;
    for (xAnimTransitionList* n = state->defaultList; n; n = n->next) {
        // A default with the same condition and user flags replaces the older one in its node, so
        // it inherits that node's place in the order.
        if (n->tran->conditional == tran->conditional && n->tran->userFlags == tran->userFlags) {
            n->tran = tran;
            return;
        }
    }
    xAnimTransitionList* node = NewNode(tran);
    if (!node) return;
    // Conditional defaults are tested first, latest first; unconditional
    // ones follow in the order they were added.
    if (!tran->conditional && state->defaultList) {
        xAnimTransitionList* last = state->defaultList;
        while (last->next) last = last->next;
        last->next = node;
    } else {
        // ChooseDefault takes the first entry whose condition holds, and an entry without a
        // condition always holds, so one placed ahead of conditional entries would hide them. The
        // head matters twice: UpdateSingle also reads its srcTime to decide when a default is due.
        node->next = state->defaultList;
        state->defaultList = node;
    }
}

bool HasCaptureMark(const char* dest) { return dest && std::strpbrk(dest, "@~"); }

// The destination text with each mark replaced by the next capture. Reports
// whether the last mark replaced was the if-present mark.
void Compose(const char* dest, const xAnimCaptures& caps, char* out, bool* lastOptional) {
    // n counts the characters written and cursor remembers which capture comes next. With the
    // capture 02, the text Hit@End becomes Hit02End; a mark with no capture left adds nothing.
    uint32_t n = 0, cursor = 0;
    *lastOptional = false;
    for (const char* p = dest; *p; ++p) {
        if (*p == '@' || *p == '~') {
            *lastOptional = *p == '~';
            const char* cap = caps.Next(&cursor);
            for (; cap && *cap && n < kComposedMax; ++cap) out[n++] = *cap;
        } else if (n < kComposedMax) {
            out[n++] = *p;
        }
    }
    // n stops at kComposedMax, so the terminator still fits the caller's buffer of kComposedMax +
    // 1.
    out[n] = 0;
}

// Walks a source list and attaches `tran` (or, with a captured destination,
// copies of it) to every state it names.
class SourceWalk {
public:
    // dest_ is kept only when it contains a mark. Null therefore means that the transition's
    // destination is already settled and the one object can be shared by every source.
    SourceWalk(xAnimTable* table, xAnimTransition* tran, const char* dest)
        : table_(table), tran_(tran), dest_(HasCaptureMark(dest) ? dest : nullptr) {}

    void Run(const char* source) {
        xAnimForEachName(source, [this](const char* item) { Item(item); });
    }

private:
    void Item(const char* item) {
        // A plain name is found by its hash. With a captured destination even a plain name takes
        // the walk below, because only the pattern match fills in the captures.
        if (!dest_ && !xAnimPatternHasSpecial(item)) {
            if (xAnimState* state = xAnimTableGetState(table_, item)) Attach(state, tran_);
            return;
        }
        xAnimCaptures caps;
        for (xAnimState* state = table_->stateList; state; state = state->next) {
            if (!state->name || !xAnimPatternMatch(item, state->name, &caps)) continue;
            if (!dest_) {
                Attach(state, tran_);
                continue;
            }
            // The count runs over the whole source list, not per item, and includes matches whose
            // composed destination turns out not to exist.
            if (matched_ >= kCapturedSourcesMax) return;
            ++matched_;
            Captured(state, caps);
        }
    }

    // Gives one source state its own destination. The first that resolves uses the caller's
    // transition itself; later ones get copies, since each needs a different dest. The copies are
    // reached only through the states' lists, not through the table's transitionList.
    void Captured(xAnimState* source, const xAnimCaptures& caps) {
        char name[kComposedMax + 1];
        bool optional;
        Compose(dest_, caps, name, &optional);
        // With either mark, a name no state has gives this source nothing.
        xAnimState* dest = xAnimTableGetState(table_, name);
        if (!dest) return;
        xAnimTransition* tran = tran_;
        if (usedOwn_) {
            tran = static_cast<xAnimTransition*>(xAnimAlloc(sizeof(xAnimTransition)));
            if (!tran) return;
            *tran = *tran_;
        }
        // Set only once a destination was found, so sources that resolve to nothing do not use up
        // the original.
        usedOwn_ = true;
        tran->dest = dest;
        Attach(source, tran);
    }

    xAnimTable* table_;
    xAnimTransition* tran_;
    const char* dest_;
    int matched_ = 0;
    bool usedOwn_ = false;
};

} // namespace

// States must be added to the table before the transitions that name them: sources and
// destinations are looked up once, here, and unknown names are skipped.
xAnimTransition* xAnimTableNewTransition(xAnimTable* table, const char* source, const char* dest,
                                         xAnimTransitionConditionalCallback conditional,
                                         xAnimTransitionCallback callback, uint32_t flags, uint32_t userFlags,
                                         float srcTime, float destTime, uint16_t priority, uint16_t queuePriority,
                                         float blendTime, uint16_t* blendOffset) {
    if (!table) return nullptr;
    auto* tran = static_cast<xAnimTransition*>(xAnimAlloc(sizeof(xAnimTransition)));
    if (!tran) return nullptr;
    tran->conditional = conditional;
    tran->callback = callback;
    tran->flags = flags;
    tran->userFlags = userFlags;
    tran->srcTime = srcTime;
    tran->destTime = destTime;
    tran->priority = priority;
    tran->queuePriority = queuePriority;
    tran->blendOffset = blendOffset;
    // Offsets take precedence over blendTime. Otherwise a blend time of 0.25 gives 4, and 0 stays
    // 0 rather than dividing by zero.
    if (blendOffset) tran->blendRecip = xAnimBlendRecipFromOffsets(blendOffset);
    else tran->blendRecip = blendTime != 0.0f ? 1.0f / blendTime : 0.0f;
    tran->next = table->transitionList;
    table->transitionList = tran;
    // Must come before the source walk, because Attach compares dest with each source to keep a
    // state from leading to itself.
    if (!HasCaptureMark(dest) && dest && *dest) tran->dest = xAnimTableGetState(table, dest);
    SourceWalk(table, tran, dest).Run(source);
    return tran;
}

// Attaches an existing transition to more sources. Passing no destination text makes them all
// share this object and the dest it already has.
void xAnimTableAddTransition(xAnimTable* table, xAnimTransition* tran, const char* source) {
    if (!table || !tran) return;
    SourceWalk(table, tran, nullptr).Run(source);
}
