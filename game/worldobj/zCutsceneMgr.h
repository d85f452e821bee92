#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/objects/xBase.h"

struct zCutsceneMgr {
    xBase base;
};

void zCutsceneMgrInit(void* object, void* asset);
