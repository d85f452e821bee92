/*
 * Fills the common object header from its asset and saves just the enabled bit, leaving links and
 * eventHandler for the concrete type to set.
 */
#include "engine/objects/xBase.h"

#include "engine/serial/xserializer.h"

void xBaseInit(xBase* xb, const xBaseAsset* asset) {
    xb->id = asset->id;
    xb->baseType = asset->baseType;
    xb->flags = asset->flags;
    xb->linkCount = asset->linkCount;
    xb->links = nullptr;
    xBaseValidate(xb);
}

void xBaseSetup(xBase*) {}

void xBaseReset(xBase* xb, const xBaseAsset* asset) {
    // The shadow bit survives from the live flags: live 0x11 with asset 0x03 gives 0x13, then 0x17
    // once validated.
    xb->flags = static_cast<uint16_t>((xb->flags & XBASE_RECSHADOW) | (asset->flags & ~XBASE_RECSHADOW));
    xBaseValidate(xb);
}

void xBaseSave(xBase* xb, xSerial* s) { s->Write_b1(xBaseIsEnabled(xb) ? 1 : 0); }

void xBaseLoad(xBase* xb, xSerial* s) {
    int32_t enabled = 0;
    s->Read_b1(&enabled);
    if (enabled)
        xBaseEnable(xb);
    else
        xBaseDisable(xb);
}
