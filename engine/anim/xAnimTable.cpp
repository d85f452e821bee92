// Tables, states, their files and effects.
#include <cstdlib>

#include "engine/anim/xAnim.h"
#include "engine/anim/xAnimAlloc.h"
#include "engine/anim/xAnimSources.h"
#include "engine/util/xString.h"

// The name pointer is stored, not copied, so the text must outlive the table. With a list given,
// the new table becomes its head.
xAnimTable* xAnimTableNew(const char* name, xAnimTable** list, uint32_t userFlags) {
    auto* table = static_cast<xAnimTable*>(xMemAlloc(gActiveHeap, sizeof(xAnimTable), 0));
    if (!table) return nullptr;
    table->name = name;
    table->userFlags = userFlags;
    if (list) {
        table->next = *list;
        *list = table;
    }
    return table;
}

// Returns one over the time at which the last bone finishes. Each pair is a start in 1/1024 units
// and a rate scaled by 1024: pairs (0, 2048) and (512, 1024) end at 0.5 and 1.5, giving about
// 0.667. An empty list gives 0, which UpdateSingle takes as no timed end.
float xAnimBlendRecipFromOffsets(const uint16_t* offsets) {
    float latest = 0.0f;
    // One pair a bone: a list without its end mark stops at the skeleton's size.
    for (int i = 0; i < 65 && offsets[2 * i] != 0xFFFF; ++i) {
        const uint16_t start = offsets[2 * i], rate = offsets[2 * i + 1];
        const float end = start / 1024.0f + (rate ? 1024.0f / rate : 0.0f);
        if (end > latest) latest = end;
    }
    return latest > 0.0f ? 1.0f / latest : 0.0f;
}

// Fields not set here, such as next and multiFile, rely on xAnimAlloc returning zeroed memory. The
// name must outlive the state.
xAnimState* xAnimTableNewState(xAnimTable* table, const char* name, uint32_t flags, uint32_t userFlags, float speed,
                               float* boneBlend, float* timeSnap, float fadeRecip, uint16_t* fadeOffset,
                               void* callbackData, xAnimStateBeforeEnterCallback beforeEnter,
                               xAnimStateCallback stateCallback,
                               xAnimStateBeforeAnimMatricesCallback beforeAnimMatrices) {
    if (!table) return nullptr;
    auto* state = static_cast<xAnimState*>(xAnimAlloc(sizeof(xAnimState)));
    if (!state) return nullptr;
    state->name = name;
    // Lookups compare only this hash, so if two names had the same hash the first state in the
    // list would answer for both.
    state->id = xStrHash(name);
    state->flags = flags;
    state->userFlags = userFlags;
    state->speed = speed;
    state->boneBlend = boneBlend;
    state->timeSnap = timeSnap;
    // Per-bone offsets take precedence: the fadeRecip argument is ignored when they are given.
    state->fadeRecip = fadeOffset ? xAnimBlendRecipFromOffsets(fadeOffset) : fadeRecip;
    state->fadeOffset = fadeOffset;
    state->callbackData = callbackData;
    state->beforeEnter = beforeEnter;
    state->stateCallback = stateCallback;
    state->beforeAnimMatrices = beforeAnimMatrices;
    // The first state stays the head: it is every player's initial state.
    if (!table->stateList) {
        table->stateList = state;
    } else {
        // Later states go right behind the head, so adding A, B and C leaves the list as A, C, B.
        state->next = table->stateList->next;
        table->stateList->next = state;
    }
    return state;
}

xAnimState* xAnimTableGetStateID(xAnimTable* table, uint32_t id) {
    for (xAnimState* s = table ? table->stateList : nullptr; s; s = s->next)
        if (s->id == id) return s;
    return nullptr;
}

xAnimState* xAnimTableGetState(xAnimTable* table, const char* name) {
    return name ? xAnimTableGetStateID(table, xStrHash(name)) : nullptr;
}

// Makes the file the state's current one and, for a nonzero subStateID, also records it in the
// list from which xAnimDefaultBeforeEnter picks.
xAnimState* xAnimTableAddFileID(xAnimTable* table, xAnimFile* file, uint32_t stateID, uint32_t subStateID,
                                uint32_t subStateCount) {
    xAnimState* state = xAnimTableGetStateID(table, stateID);
    if (!state) return nullptr;
    if (subStateID != 0) {
        if (!state->multiFile) {
            // The header and its entries share one allocation, with the entries starting directly
            // after the header.
            auto* multi = static_cast<xAnimMultiFile*>(
                xAnimAlloc(uint32_t(sizeof(xAnimMultiFile) + subStateCount * sizeof(xAnimMultiFileEntry))));
            if (multi) {
                multi->capacity = subStateCount;
                multi->files = reinterpret_cast<xAnimMultiFileEntry*>(multi + 1);
                state->multiFile = multi;
            }
        }
        // The list keeps the room its first call asked for.
        xAnimMultiFile* multi = state->multiFile;
        // Once the list is full a further file is not recorded, though it still becomes the
        // state's current file below.
        if (multi && multi->count < multi->capacity) multi->files[multi->count++] = {subStateID, file};
    }
    state->data = file;
    if (file) {
        // The state's flags hold the number of its single. The masks collect, per table, which
        // singles have morph files and which have skeletal ones.
        const uint32_t bit = 1u << (state->flags & kAnimStateSingleMask);
        if (file->flags & kAnimFileMorph) table->morphMask |= bit;
        else table->skelMask |= bit;
    }
    return state;
}

// Each name is hashed while it sits in the shared scratch buffer, so nothing keeps a pointer to
// it. Names that match no state are skipped.
void xAnimTableAddFile(xAnimTable* table, xAnimFile* file, const char* states) {
    xAnimForEachName(states, [&](const char* name) { xAnimTableAddFileID(table, file, xStrHash(name), 0, 0); });
}

// The user data lies directly behind the effect in the same allocation, so it lives exactly as
// long as the effect.
xAnimEffect* xAnimStateNewEffect(xAnimState* state, uint32_t flags, float startTime, float endTime,
                                 xAnimEffectCallback callback, uint32_t userDataSize) {
    if (!state) return nullptr;
    auto* effect = static_cast<xAnimEffect*>(xAnimAlloc(uint32_t(sizeof(xAnimEffect) + userDataSize)));
    if (!effect) return nullptr;
    effect->flags = flags;
    effect->startTime = startTime;
    effect->endTime = endTime;
    effect->callback = callback;
    // Before the first effect that does not start earlier: equal starts keep
    // the newest first.
    xAnimEffect** at = &state->effectList;
    while (*at && (*at)->startTime < startTime) at = &(*at)->next;
    effect->next = *at;
    *at = effect;
    return effect;
}

// Chooses a random file from the list on each call, and the same one may come up twice running. A
// state without a list keeps its file.
void xAnimDefaultBeforeEnter(xAnimPlay*, xAnimState* state) {
    const xAnimMultiFile* multi = state ? state->multiFile : nullptr;
    if (multi && multi->count > 0) state->data = multi->files[std::rand() % multi->count].file;
}
