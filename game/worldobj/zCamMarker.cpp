/*
 * Ties a stored camera asset to events: init keeps pointers into the asset, the handler starts a
 * camera transition or switches conversation mode, and save and load pass straight to the base
 * object.
 */
#include "game/worldobj/zCamMarker.h"

#include "engine/objects/xBase.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "game/camera/zCamera.h"

namespace {
constexpr uint32_t kOn = 38, kStartConversation = 335, kEndConversation = 336, kSwitch = 337;
}

void zCamMarkerInit(xBase* b, const xBaseAsset* asset) {
    xBaseInit(b, asset);
    zCamMarker* m = reinterpret_cast<zCamMarker*>(b);
    m->asset = reinterpret_cast<const xCamAsset*>(asset);
    // The links are read in place from the asset, so the asset has to outlive the marker.
    b->links = b->linkCount
                   ? reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(asset) + kCamMarkerLinksAt)
                   : nullptr;
    b->eventHandler = zCamMarkerEventCB;
}

int32_t zCamMarkerEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase*) {
    zCamMarker* m = reinterpret_cast<zCamMarker*>(to);
    switch (toEvent) {
    case kOn:
    case kSwitch:
        // A marker without an asset ignores the event; without parameters the transition gets 0.
        if (m->asset) zCameraDoTrans(m->asset, toParam ? toParam[0] : 0.0f);
        break;
    case kStartConversation: zCameraSetConvers(1); break;
    case kEndConversation: zCameraSetConvers(0); break;
    default: break;
    }
    return 1;
}

// The base bit: enabled.
void zCamMarkerSave(zCamMarker* o, xSerial* s) { xBaseSave(&o->base, s); }
void zCamMarkerLoad(zCamMarker* o, xSerial* s) { xBaseLoad(&o->base, s); }
