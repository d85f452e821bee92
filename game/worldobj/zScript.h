#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/objects/xBase.h"

struct _zScript {
    xBase base;
};

void zScriptInit(void* object, void* asset);

struct xScene;
void zScriptUpdate(xBase* obj, xScene* sc, float dt);

class xSerial;
void zScriptSave(_zScript* o, xSerial* s);
void zScriptLoad(_zScript* o, xSerial* s);
