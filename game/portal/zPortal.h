#pragma once
// Portals: objects that take the player to a marker in this or another scene.

#include "engine/objects/xBase.h"

// The portal asset after its load: numbers in host order, the scene id as
// four characters, first at the lowest address (the switch turns an id
// stored backwards round).
struct xPortalAsset {
    xBaseAsset base;
    uint32_t assetCameraID;  // a camera marker
    uint32_t assetMarkerID;  // a marker whose first 12 bytes are the arrival position
    float ang;               // arrival yaw in degrees; 1000 or more keeps the facing
    char sceneID[4];
};
static_assert(sizeof(xPortalAsset) == 24);

struct _zPortal {
    xBase base;
    xPortalAsset* passet;
};


void zPortalInit(void* object, void* asset);
void zPortalInit(_zPortal* portal, xPortalAsset* asset);
void zPortalReset(_zPortal* portal);
void zPortalSave(_zPortal* portal, xSerial* s);
void zPortalLoad(_zPortal* portal, xSerial* s);
int32_t zPortalEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
