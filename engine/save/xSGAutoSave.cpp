// The autosave cache: which card and slot the last save or load used, valid
// while that card stays in its slot.
#include "engine/save/xSaveGame.h"

namespace {

XSGAutoData sAutoData;

void onWatchChange(void* user, en_CHGCODE code) {
    if (code == ISG_CHG_TARGET_REMOVED || code == ISG_CHG_TARGET_CHANGED) static_cast<XSGAutoData*>(user)->MarkInvalid();
}

}  // namespace

XSGAutoData* xSGAutoSave_GetCache() { return &sAutoData; }

void xSGAutoSave_Startup() {
    sAutoData.valid = 0;
    sAutoData.lastTarget = sAutoData.lastGame = sAutoData.lastPhysicalSlot = -1;
    sAutoData.watch = nullptr;
}

int32_t XSGAutoData::IsValid() {
    if (!valid) return 0;
    // Without a watch (a session has used the card layer since), the card
    // must still answer in its slot.
    bool present = watch ? iSGAutoSave_Monitor(watch, lastTarget) == 1 : iSGCheckMemoryCard(nullptr, lastPhysicalSlot) == 1;
    if (!present) valid = 0;
    return valid;
}

void XSGAutoData::MarkInvalid() { valid = 0; }

int32_t XSGAutoData::SetCache(int32_t target, int32_t slot, int32_t physicalSlot) {
    Discard();
    watch = iSGAutoSave_Connect(target, this, onWatchChange);
    if (!watch) return 0;
    lastTarget = target;
    lastGame = slot;
    lastPhysicalSlot = physicalSlot;
    valid = 1;
    return 1;
}

void XSGAutoData::Discard() {
    valid = 0;
    lastTarget = lastGame = lastPhysicalSlot = -1;
    if (watch) iSGAutoSave_Disconnect(watch);
    watch = nullptr;
}
