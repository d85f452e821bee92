#include "engine/fx/xFog.h"

#include "platform/camera/iCamera.h"

namespace {

int32_t FogEventCB(xBase*, xBase*, uint32_t, const float*, xBase*) { return 1; }

}  // namespace

void xFogClearFog() { iCameraSetFogParams(nullptr, 0.0f); }

void xFogInit(void* fog, void* asset) {
    auto* f = static_cast<xFog*>(fog);
    xBaseInit(&f->base, static_cast<const xBaseAsset*>(asset));
    f->base.eventHandler = FogEventCB;
}

void xFogSave(xFog* fog, xSerial* s) { xBaseSave(&fog->base, s); }

void xFogLoad(xFog* fog, xSerial* s) { xBaseLoad(&fog->base, s); }

void xFogUpdate(xBase*, xScene*, float) {}
