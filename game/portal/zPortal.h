#pragma once
// Portals: objects that switch the game to another scene.

#include "engine/objects/xBase.h"

struct _zPortal {
    xBase base;
};

void zPortalInit(void* object, void* asset);
