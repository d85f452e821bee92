#include "engine/sfx/xSFX.h"

void xSFXInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void xSFXUpdateEnvironmentalStreamSounds(xSFX*, uint32_t) {}
