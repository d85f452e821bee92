/*
 * Binds a portal object to its loaded asset and answers its events. A reset event hands the
 * asset's base to xBaseReset, and a teleport event passes the portal to zSceneSwitch while the
 * player has health. Saving and loading cover only the xBase part.
 */
#include "game/portal/zPortal.h"

#include "engine/objects/xLinkAsset.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

namespace {
constexpr uint32_t kEventReset = 10;
constexpr uint32_t kEventTeleportPlayer = 16;
}  // namespace

void zPortalInit(void* object, void* asset) {
    zPortalInit(static_cast<_zPortal*>(object), static_cast<xPortalAsset*>(asset));
}

void zPortalInit(_zPortal* portal, xPortalAsset* asset) {
    xBaseInit(&portal->base, &asset->base);
    portal->passet = asset;
    portal->base.eventHandler = zPortalEventCB;
    // The link records sit directly behind the 24-byte asset, so the first is at asset + 24 and
    // the asset must outlive the portal.
    portal->base.links =
        asset->base.linkCount ? reinterpret_cast<const xLinkAsset*>(reinterpret_cast<uint8_t*>(asset) + sizeof(*asset))
                              : nullptr;
}

void zPortalReset(_zPortal* portal) { xBaseReset(&portal->base, &portal->passet->base); }

void zPortalSave(_zPortal* portal, xSerial* s) { xBaseSave(&portal->base, s); }

void zPortalLoad(_zPortal* portal, xSerial* s) { xBaseLoad(&portal->base, s); }

int32_t zPortalEventCB(xBase*, xBase* to, uint32_t toEvent, const float*, xBase*) {
    _zPortal* portal = reinterpret_cast<_zPortal*>(to);
    switch (toEvent) {
    case kEventReset:
        zPortalReset(portal);
        break;
    case kEventTeleportPlayer:
        // A player without health goes nowhere.
        if (globals.health != 0) zSceneSwitch(portal, 0);
        break;
    default:
        break;
    }
    return 1;
}
