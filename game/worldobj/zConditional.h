#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/objects/xBase.h"

struct _zConditional {
    xBase base;
};

void zConditionalInit(void* object, void* asset);

class xSerial;
void zConditionalSave(_zConditional* o, xSerial* s);
void zConditionalLoad(_zConditional* o, xSerial* s);
