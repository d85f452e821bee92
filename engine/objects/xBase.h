#pragma once
// The record every scene object begins with, and the header every object
// asset begins with.

#include <cstdint>

class xSerial;
struct xLinkAsset;

// Disc header of every object asset (swapped to host order once at load).
struct xBaseAsset {
    uint32_t id;
    uint8_t baseType;
    uint8_t linkCount;
    uint16_t flags;
};
static_assert(sizeof(xBaseAsset) == 8);

enum : uint16_t {
    XBASE_ENABLED = 0x01,
    XBASE_PERSISTENT = 0x02,
    XBASE_VALID = 0x04,
    XBASE_RECSHADOW = 0x10,
    XBASE_ENTITY = 0x20,
    XBASE_CULLED = 0x40,
    XBASE_NEVERCULL = 0x80,
};

struct xBase;
typedef int32_t (*xBaseEventCB)(xBase* from, xBase* to, uint32_t toEvent, const float* toParam,
                                xBase* toParamWidget);

struct xBase {
    uint32_t id;
    uint8_t baseType;
    uint8_t linkCount;
    uint16_t flags;
    const xLinkAsset* links;  // into the asset data; null without links
    xBaseEventCB eventHandler;
};

void xBaseInit(xBase* xb, const xBaseAsset* asset);
void xBaseSetup(xBase* xb);
void xBaseReset(xBase* xb, const xBaseAsset* asset);
void xBaseSave(xBase* xb, xSerial* s);
void xBaseLoad(xBase* xb, xSerial* s);

inline void xBaseEnable(xBase* xb) { xb->flags |= XBASE_ENABLED; }
inline void xBaseDisable(xBase* xb) { xb->flags &= static_cast<uint16_t>(~XBASE_ENABLED); }
inline uint32_t xBaseIsEnabled(const xBase* xb) { return xb->flags & XBASE_ENABLED; }
inline void xBaseValidate(xBase* xb) { xb->flags |= XBASE_VALID; }
inline uint32_t xBaseIsValid(const xBase* xb) { return xb->flags & XBASE_VALID; }
