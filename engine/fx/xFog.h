#pragma once
// Fog objects: "On" turns the camera's distance fog on with the object's
// settings (blending over its transition time), "Off" turns it off.
#include <cstdint>

#include "engine/objects/xBase.h"

class xSerial;
struct xScene;

struct xFogAsset {
    xBaseAsset base;
    uint8_t bkgndColor[4];  // red, green, blue, alpha
    uint8_t fogColor[4];
    float fogDensity;
    float fogStart;
    float fogStop;
    float transitionTime;
    uint32_t reserved;
};
static_assert(sizeof(xFogAsset) == 36);

struct _xFog {
    xBase base;
    const xFogAsset* tasset;
};
typedef _xFog xFog;

// Turns fog off.
void xFogClearFog();
// Object init from its asset, through the object-type table.
void xFogInit(void* fog, void* asset);
void xFogReset(xFog* fog);
void xFogSave(xFog* fog, xSerial* s);
void xFogLoad(xFog* fog, xSerial* s);
void xFogUpdate(xBase* fog, xScene* scene, float dt);
int32_t xFogEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget);
// Swaps a fog asset to host order; the offset of its links.
int32_t xFogAssetLayout(uint8_t* data, uint32_t size);
