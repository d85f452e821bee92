// The scene's switch through a portal: to another scene at the next scene
// update, or within this one at once.
#include <cctype>
#include <cstring>

#include "engine/asset/xMarker.h"
#include "engine/camera/xCamera.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath3.h"
#include "engine/model/xModel.h"
#include "engine/objects/xBase.h"
#include "game/camera/zCamera.h"
#include "game/player/zEntPlayer.h"
#include "game/portal/zPortal.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

int32_t gLevelChanged = 0;
bool oob_player_teleported = false;

namespace {

constexpr float kKeepFacing = 1000.0f;
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// The level is named by the first two characters of the id.
bool sameLevel(uint32_t a, uint32_t b) {
    auto up = [](uint32_t id, int shift) { return std::toupper(int((id >> shift) & 0xFF)); };
    return up(a, 24) == up(b, 24) && up(a, 16) == up(b, 16);
}

uint32_t packed(const char* c) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

xMat4x3* playerFrame(xEnt* p) { return p->frame ? &p->frame->mat : nullptr; }
xMat4x3* playerModelMat(xEnt* p) { return p->model && p->model->mat ? &p->model->mat[0] : nullptr; }

// The player moves to the marker within the scene.
void moveInScene(const xPortalAsset* a) {
    if (a->assetCameraID && zSceneFindObject(a->assetCameraID)) globals.checkpointCamID = a->assetCameraID;
    xVec3 pos;
    if (!xMarkerFindPosition(a->assetMarkerID, &pos)) return;
    xEnt* p = zEntPlayer_Entity();
    xMat4x3* frame = playerFrame(p);
    xMat4x3* model = playerModelMat(p);
    if (a->ang >= kKeepFacing) {
        // The player keeps its facing; the camera keeps its view of it.
        const xMat4x3* at = frame ? frame : model;
        const xVec3 from = at ? at->pos : pos;
        if (frame) frame->pos = pos;
        if (model) model->pos = pos;
        xVec3 cam = globals.camera.mat.pos;
        cam.x += pos.x - from.x;
        cam.y += pos.y - from.y;
        cam.z += pos.z - from.z;
        xCameraMove(&globals.camera, cam);
        return;
    }
    const float yaw = a->ang * kDegrees;
    if (frame) {
        frame->pos = pos;
        p->frame->rot.axis = {0.0f, 1.0f, 0.0f};
        p->frame->rot.angle = yaw;
        xMat3x3Euler(frame, yaw, 0.0f, 0.0f);
        xCameraSetTargetMatrix(&globals.camera, frame);
    }
    if (model) {
        if (frame) static_cast<xMat3x3&>(*model) = *frame;
        else xMat3x3Euler(model, yaw, 0.0f, 0.0f);
        model->pos = pos;
        if (!frame) xCameraSetTargetMatrix(&globals.camera, model);
    }
    zCameraReset(&globals.camera);
}

}  // namespace

void HackSwapIt(char* buf, int32_t size) {
    for (int32_t i = 0, j = size - 1; i < j; ++i, --j) {
        const char c = buf[i];
        buf[i] = buf[j];
        buf[j] = c;
    }
}

int32_t zSceneLeavingLevel() {
    zScene* s = zSceneGetCurrent();
    if (!s || !s->pendingPortal || !s->pendingPortal->passet) return 0;
    return sameLevel(s->id, packed(s->pendingPortal->passet->sceneID)) ? 0 : 1;
}

void zSceneSwitch(_zPortal* portal, int32_t force) {
    zScene* s = zSceneGetCurrent();
    if (!s || !portal || !portal->passet) return;
    xPortalAsset* a = portal->passet;
    // An id kept digits first is turned round in the asset, once, before
    // anything reads it.
    if (!std::isdigit(uint8_t(a->sceneID[3]))) HackSwapIt(a->sceneID, 4);
    s->pendingPortal = portal;
    gLevelChanged = zSceneLeavingLevel() ? 1 : 0;
    if (force == 0 && packed(a->sceneID) == s->id) {
        s->pendingPortal = nullptr;
        oob_player_teleported = true;
        moveInScene(a);
    }
}
