#pragma once
// Fog objects.
#include "engine/objects/xBase.h"

class xSerial;
struct xScene;

struct xFog {
    xBase base;
};

// Turns fog off.
void xFogClearFog();
// Object init from its asset, through the object-type table.
void xFogInit(void* fog, void* asset);
void xFogSave(xFog* fog, xSerial* s);
void xFogLoad(xFog* fog, xSerial* s);
void xFogUpdate(xBase* fog, xScene* scene, float dt);
