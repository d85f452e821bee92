/*
 * Passes an asset's fog settings to the camera on one event and clears them on another. The
 * asset's data has to go through xFogAssetLayout once before its numbers are read; init then keeps
 * a pointer to the asset, which must outlive the object.
 */
#include "engine/fx/xFog.h"

#include <cstring>

#include "platform/camera/iCamera.h"

namespace {

constexpr uint32_t kEventReset = 10, kEventOn = 38, kEventOff = 39;

iColor_tag colorOf(const uint8_t (&c)[4]) {
    iColor_tag k;
    k.r = c[0], k.g = c[1], k.b = c[2], k.a = c[3];
    return k;
}

}  // namespace

int32_t xFogAssetLayout(uint8_t* data, uint32_t size) {
    if (size < sizeof(xFogAsset)) return -1;
    // The first 16 bytes are the base and two colours stored byte by byte, so swapping starts
    // after them. A second call would undo the first.
    for (uint32_t at = 16; at < sizeof(xFogAsset); at += 4) {
        uint32_t v;
        std::memcpy(&v, data + at, 4);
        v = __builtin_bswap32(v);
        std::memcpy(data + at, &v, 4);
    }
    return sizeof(xFogAsset);
}

void xFogClearFog() { iCameraSetFogParams(nullptr, 0.0f); }

void xFogInit(void* fog, void* asset) {
    auto* f = static_cast<xFog*>(fog);
    const auto* a = static_cast<const xFogAsset*>(asset);
    xBaseInit(&f->base, &a->base);
    f->base.eventHandler = xFogEventCB;
    f->tasset = a;
    // Links lie straight behind the asset, at the offset xFogAssetLayout returns.
    f->base.links = f->base.linkCount ? reinterpret_cast<const xLinkAsset*>(a + 1) : nullptr;
}

void xFogReset(xFog* fog) {
    if (fog->tasset) xBaseReset(&fog->base, &fog->tasset->base);
}

void xFogSave(xFog* fog, xSerial* s) { xBaseSave(&fog->base, s); }

void xFogLoad(xFog* fog, xSerial* s) { xBaseLoad(&fog->base, s); }

void xFogUpdate(xBase*, xScene*, float) {}

int32_t xFogEventCB(xBase*, xBase* to, uint32_t event, const float*, xBase*) {
    xFog* fog = reinterpret_cast<xFog*>(to);
    switch (event) {
    case kEventReset: xFogReset(fog); break;
    case kEventOn: {
        // An object that has no asset ignores the event.
        if (!fog->tasset) break;
        const xFogAsset& a = *fog->tasset;
        iFogParams p = {};
        p.type = 1;
        p.start = a.fogStart;
        p.stop = a.fogStop;
        p.density = a.fogDensity;
        p.fogcolor = colorOf(a.fogColor);
        p.bgcolor = colorOf(a.bkgndColor);
        p.table = nullptr;
        iCameraSetFogParams(&p, a.transitionTime);
        break;
    }
    // The zero time means no transition, unlike turning fog on.
    case kEventOff: iCameraSetFogParams(nullptr, 0.0f); break;
    default: break;
    }
    return 1;
}
