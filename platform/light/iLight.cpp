/*
 * Pairs a RenderWare light with a frame of its own and keeps the caller's iLight record beside it.
 * iLightModify pushes record fields the caller has already edited, while the colour and position
 * setters store and push in one call. After creation, a null light or null hw makes the calls
 * return early, so a destroyed record may be passed again.
 */
#include "platform/light/iLight.h"

#include <cstring>

#include "sdk/rw/rw.h"

RpWorld* gLightWorld = nullptr;

void iLightInit(RpWorld* world) { gLightWorld = world; }

iLight* iLightCreate(iLight* light, uint32_t type) {
    RwInt32 rwType;
    switch (type) {
        case iLight_TYPE_POINT: rwType = rpLIGHTPOINT; break;
        case iLight_TYPE_SPOT: rwType = rpLIGHTSPOT; break;
        case iLight_TYPE_SPOTSOFT: rwType = rpLIGHTSPOTSOFT; break;
        default: return nullptr;
    }
    RpLight* hw = RpLightCreate(rwType);
    if (!hw) return nullptr;
    RwFrame* frame = RwFrameCreate();
    if (!frame) {
        RpLightDestroy(hw);
        return nullptr;
    }
    RpLightSetFrame(hw, frame);
    RpLightSetFlags(hw, rpLIGHTLIGHTATOMICS);
    // The record is filled once both objects exist, so a null return leaves it untouched. The
    // defaults below stay in the record until iLightModify pushes them.
    light->type = type;
    light->hw = hw;
    light->sph = xSphere{{0, 0, 0}, 0};
    light->color[0] = light->color[1] = light->color[2] = light->color[3] = 1.0f;
    light->dir = {0, 0, 1};
    light->coneangle = 0.0f;
    return light;
}

void iLightModify(iLight* light, uint32_t flags) {
    if (!light || !light->hw) return;
    // Position and direction share one matrix, so either bit rewrites both from the record.
    if (flags & 0x5) {
        if (RwFrame* frame = RpLightGetFrame(light->hw)) {
            RwMatrix* m = RwFrameGetMatrix(frame);
            m->right = {0, 0, 0};
            m->up = {0, 0, 0};
            m->at = {light->dir.x, light->dir.y, light->dir.z};
            m->pos = {light->sph.center.x, light->sph.center.y, light->sph.center.z};
            // The matrix was edited in place: its cached state is refreshed first, then the
            // objects attached to the frame are told of the move.
            RwMatrixUpdate(m);
            RwFrameUpdateObjects(frame);
        }
    }
    if (flags & 0x2) RpLightSetRadius(light->hw, light->sph.r);
    if (flags & 0x8) {
        const RwRGBAReal c = {light->color[0], light->color[1], light->color[2], light->color[3]};
        RpLightSetColor(light->hw, &c);
    }
    if ((flags & 0x10) && (light->type == iLight_TYPE_SPOT || light->type == iLight_TYPE_SPOTSOFT))
        RpLightSetConeAngle(light->hw, light->coneangle);
}

void iLightSetColor(iLight* light, const float* color) {
    if (!light || !light->hw || !color) return;
    std::memcpy(light->color, color, sizeof(light->color));
    const RwRGBAReal c = {color[0], color[1], color[2], color[3]};
    RpLightSetColor(light->hw, &c);
}

void iLightSetPos(iLight* light, const xVec3* pos) {
    if (!light || !light->hw || !pos) return;
    light->sph.center = *pos;
    if (RwFrame* frame = RpLightGetFrame(light->hw)) {
        // Just the position row changes, so the direction already in the frame stays.
        RwFrameGetMatrix(frame)->pos = {pos->x, pos->y, pos->z};
        RwMatrixUpdate(RwFrameGetMatrix(frame));
        RwFrameUpdateObjects(frame);
    }
}

void iLightDestroy(iLight* light) {
    if (!light) return;
    light->type = 0;
    if (!light->hw) return;
    if (RwFrame* frame = RpLightGetFrame(light->hw)) {
        // The light lets go of its frame before the frame is destroyed, so it never holds a dead
        // one.
        RpLightSetFrame(light->hw, nullptr);
        RwFrameDestroy(frame);
    }
    RpLightDestroy(light->hw);
    light->hw = nullptr;
}

void iLightEnv(iLight* light, int32_t env) {
    if (!light || !light->hw) return;
    // The flags are replaced, not added to: 1 takes away the model lighting set at creation, and a
    // value outside 1 to 3 lights nothing.
    RwUInt32 flags = 0;
    if (env == 1 || env == 3) flags |= rpLIGHTLIGHTWORLD;
    if (env == 2 || env == 3) flags |= rpLIGHTLIGHTATOMICS;
    RpLightSetFlags(light->hw, flags);
}
