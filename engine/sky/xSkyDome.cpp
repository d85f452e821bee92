/*
 * Keeps a sorted list of sky entities and draws them itself, centred on the camera, in place of
 * their normal rendering. Adding an entity swaps its render function for an empty one and takes it
 * out of shadow receiving; xSkyDome_Render then walks the list in order. xSkyDome_Setup empties
 * the list without restoring the entities.
 */
#include "engine/sky/xSkyDome.h"

#include "engine/entity/xEnt.h"
#include "engine/game_services.h"
#include "engine/model/xModel.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw.h"

SkyDomeInfo sSkyList[kSkyDomeSlots];
int32_t sSkyCount = 0;

namespace {

constexpr uint32_t kEventCollisionOff = 84;
constexpr uint32_t kEventCameraCollideOff = 520;

void takeOutOfRendering(xEnt* ent) {
    ent->render = xSkyDome_EmptyRender;
    if (ent->model) ent->model->flags &= static_cast<uint16_t>(~0x1u);
}

}  // namespace

void xSkyDome_Setup() { sSkyCount = 0; }

void xSkyDome_EmptyRender(xEnt*) {}

void xSkyDome_AddEntity(xEnt* ent, int32_t sortorder, int32_t lockY) {
    if (!ent) return;
    for (int32_t i = 0; i < sSkyCount; ++i)
        if (sSkyList[i].ent == ent) return;
    if (sSkyCount >= kSkyDomeSlots) return;
    // Passing equal values keeps entities of the same sortorder in the order they were added: into
    // 1, 3, 3 a new 3 goes last and a 2 goes to index 1.
    int32_t at = 0;
    while (at < sSkyCount && sSkyList[at].sortorder <= sortorder) ++at;
    for (int32_t i = sSkyCount; i > at; --i) sSkyList[i] = sSkyList[i - 1];
    sSkyList[at] = {ent, sortorder, lockY};
    ++sSkyCount;
    takeOutOfRendering(ent);
    ent->base.flags &= static_cast<uint16_t>(~XBASE_RECSHADOW);
    zEntEvent(&ent->base, kEventCollisionOff, nullptr, nullptr);
    zEntEvent(&ent->base, kEventCameraCollideOff, nullptr, nullptr);
}

void xSkyDome_Render() {
    RwCamera* cam = RwCameraGetCurrentCamera();
    const RwV3d* eye = cam && RwCameraGetFrame(cam) ? &RwFrameGetLTM(RwCameraGetFrame(cam))->pos : nullptr;
    for (int32_t i = 0; i < sSkyCount; ++i) {
        xEnt* ent = sSkyList[i].ent;
        // Repeated each frame in case the render function or flag was set again since.
        takeOutOfRendering(ent);
        xModelInstance* model = ent->model;
        if (!model || !model->mat || !xEntIsVisible(ent)) continue;
        const xVec3 saved = model->mat[0].pos;
        // Following the eye in x and z keeps the camera from ever getting nearer to the sky.
        // Without a camera the model is drawn where it stands.
        if (eye) {
            model->mat[0].pos.x = eye->x;
            model->mat[0].pos.z = eye->z;
            if (sSkyList[i].lockY) model->mat[0].pos.y = eye->y;
        }
        RwMatrixTag* m = reinterpret_cast<RwMatrixTag*>(model->mat);
        // Culling comes after the move, so it tests the place where the model is drawn.
        if (!iModelCull(model->data, m)) iModelRender(model->data, m);
        // The shift is for this draw only; other users of the matrix see the entity's own
        // position.
        model->mat[0].pos = saved;
    }
}
