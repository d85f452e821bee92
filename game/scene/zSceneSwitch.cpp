// The scene's switch through a portal, its set-up pass and the hooks around
// saving and resetting.
#include <cctype>
#include <utility>

#include "engine/objects/xBase.h"
#include "game/portal/zPortal.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameExtras.h"

int32_t gLevelChanged = 0;
bool oob_player_teleported = false;

namespace {

// The level is named by the first two characters of the id.
bool sameLevel(uint32_t a, uint32_t b) {
    auto up = [](uint32_t id, int shift) { return std::toupper(int((id >> shift) & 0xFF)); };
    return up(a, 24) == up(b, 24) && up(a, 16) == up(b, 16);
}

uint32_t packed(const char* c) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

}  // namespace

int32_t zSceneLeavingLevel() {
    zScene* s = zSceneGetCurrent();
    if (!s || !s->pendingPortal || !s->pendingPortal->passet) return 0;
    return sameLevel(s->id, packed(s->pendingPortal->passet->sceneID)) ? 0 : 1;
}

void zSceneSwitch(_zPortal* portal, int32_t force) {
    zScene* s = zSceneGetCurrent();
    if (!s || !portal || !portal->passet) return;
    xPortalAsset* a = portal->passet;
    // An id kept digits first is turned round in the asset, once.
    if (!std::isdigit(uint8_t(a->sceneID[3]))) {
        std::swap(a->sceneID[0], a->sceneID[3]);
        std::swap(a->sceneID[1], a->sceneID[2]);
    }
    s->pendingPortal = portal;
    gLevelChanged = zSceneLeavingLevel();
    if (force == 0 && packed(a->sceneID) == s->id) {
        // Moving inside the scene is the player's and the camera's; the
        // game goes on where it is.
        s->pendingPortal = nullptr;
        oob_player_teleported = true;
    }
}

void zSceneReset() { zGameExtras_SceneReset(); }

void zSceneSave(zScene*, xSerial*) {}

void zSceneLoad(zScene*, xSerial*) {}

void zSceneMemLvlChkCB() {}
