/*
 * Turns an Evaluate event into a True or False event that the conditional sends to itself. The
 * handler calls zConditional_Evaluate, which finds the variable's row by name hash, reads its
 * value through the row's callback and compares it with the asset's constant. An unknown variable,
 * a row without a callback or an unknown operator counts as False.
 */
#include "game/worldobj/zConditional.h"

#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/text/zVar.h"

namespace {
constexpr uint32_t kEventEvaluate = 60, kEventTrue = 61, kEventFalse = 62;
// The table rows that read the object the asset names.
constexpr uint32_t kFirstObjectVar = 15;
}  // namespace

void zConditionalInit(void* object, void* asset) {
    zConditionalInit(static_cast<xBase*>(object), static_cast<zCondAsset*>(asset));
}

void zConditionalInit(xBase* b, zCondAsset* asset) {
    _zConditional* c = reinterpret_cast<_zConditional*>(b);
    xBaseInit(b, &asset->base);
    b->eventHandler = zConditionalEventCB;
    b->links = b->linkCount ? reinterpret_cast<const xLinkAsset*>(asset + 1) : nullptr;
    c->asset = asset;
    zVarInit(zVarEntryTable);
}

void zConditionalReset(_zConditional* c) { xBaseReset(&c->base, &c->asset->base); }

bool zConditional_Evaluate(_zConditional* c) {
    const zCondAsset* a = c->asset;
    // The search doesn't stop at a match, so if two rows shared a hash the later one would be
    // used.
    const zVarEntry* entry = nullptr;
    for (int i = 0; i < ZVAR_ENTRY_COUNT; ++i)
        if (zVarEntryTable[i].nameHash == a->expr1) entry = &zVarEntryTable[i];
    if (!entry || !entry->valueCB) return false;
    void* context = nullptr;
    // Rows below 15 get a null context, and so do object rows when value_asset is 0.
    if (entry->entry >= kFirstObjectVar && a->value_asset) context = zSceneFindObject(a->value_asset);
    // Both sides are unsigned: a callback result of -1 compares as 4294967295 and so is greater
    // than any smaller constant.
    const uint32_t v = entry->valueCB(context);
    const uint32_t k = a->constNum;
    switch (a->op) {
    case ZCOND_EQ: return v == k;
    case ZCOND_GT: return v > k;
    case ZCOND_LT: return v < k;
    case ZCOND_GE: return v >= k;
    case ZCOND_LE: return v <= k;
    case ZCOND_NE: return v != k;
    default: return false;
    }
}

int32_t zConditionalEventCB(xBase*, xBase* to, uint32_t toEvent, const float*, xBase*) {
    _zConditional* c = reinterpret_cast<_zConditional*>(to);
    if (!c->asset) return 1;
    if (toEvent == eEventReset) zConditionalReset(c);
    else if (toEvent == kEventEvaluate) zEntEvent(to, to, zConditional_Evaluate(c) ? kEventTrue : kEventFalse);
    return 1;
}

// The base bit: enabled.
void zConditionalSave(_zConditional* o, xSerial* s) { xBaseSave(&o->base, s); }
void zConditionalLoad(_zConditional* o, xSerial* s) { xBaseLoad(&o->base, s); }
