// The rescue's drawing: the player while the hand holds him, the black fade,
// the player's ghost over it and the hand.
#include <cmath>

#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/light/xLightKit.h"
#include "engine/model/xModel.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/player/zEntPlayerOOBStateInternal.h"
#include "game/render/zRenderState.h"
#include "game/scene/zScene.h"
#include "engine/math/basic_rect.h"
#include "platform/draw/iDraw.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw_immediate.h"
#include "sdk/rw/rw_renderstate.h"

namespace oob_state {
namespace {
// Null when any link from the scene to its world is missing, as it is before a scene is loaded.
RpWorld* sceneWorld()
{
    zScene* s = globals.sceneCur;
    return s && s->env && s->env->geom ? s->env->geom->world : nullptr;
}

bool initialised() { return (shared.flags & FLAG_INITIALISED) != 0; }

// The colour is packed with red in the top byte and alpha in the lowest. A reciprocal depth of 1
// on every corner keeps the rectangle free of perspective.
void set_rect_vert(RwIm2DVertex& v, float x, float y, float z, uint32_t rgba)
{
    RwIm2DVertexSetScreenX(&v, x);
    RwIm2DVertexSetScreenY(&v, y);
    RwIm2DVertexSetScreenZ(&v, z);
    RwIm2DVertexSetRecipCameraZ(&v, 1.0f);
    RwIm2DVertexSetU(&v, 0.0f, 1.0f);
    RwIm2DVertexSetV(&v, 0.0f, 1.0f);
    RwIm2DVertexSetIntRGBA(&v, uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba));
}

// The corners go top left, bottom left, top right, bottom right, the order a four-vertex triangle
// strip needs to cover the rectangle.
void set_rect_verts(RwIm2DVertex (&v)[4], float x, float y, float w, float h, uint32_t rgba, float z)
{
    set_rect_vert(v[0], x, y, z, rgba);
    set_rect_vert(v[1], x, y + h, z, rgba);
    set_rect_vert(v[2], x + w, y, z, rgba);
    set_rect_vert(v[3], x + w, y + h, z, rgba);
}

void render_fade()
{
    zRenderState(SDRS_OOBFade);
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwIm2DVertex v[4];
    // Only the low byte is filled, so the colour is black and this value is its alpha: a fade of
    // 0.25 gives 191.
    const uint32_t a = uint32_t(int32_t((1.0f - shared.fade) * 255.0f + 0.5f)) & 0xFF;
    set_rect_verts(v, 0.0f, 0.0f, 640.0f, 528.0f, a, RwIm2DGetFarScreenZ());
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
}

void drawPlayerModels(bool ghost)
{
    // The inverse of the fade, like the black behind it: the ghost is invisible at fade 1 and
    // solid at fade 0. The material is reset after each model so that the alpha does not carry
    // over to other drawing.
    const uint8_t alpha = uint8_t(int32_t(255.0f * (1.0f - shared.fade) + 0.5f));
    for (xModelInstance* m = globals.player.model; m; m = m->next) {
        if (!(m->flags & kModelRender) || !m->data || !m->mat) continue;
        if (ghost) iModelSetMaterialAlpha(m->data, alpha);
        iModelRender(m->data, reinterpret_cast<RwMatrixTag*>(m->mat));
        if (ghost) iModelResetMaterial(m->data);
    }
}

// Depth first, then the colour: the player stays visible over the black.
void render_ghost()
{
    // The full mask blocks colour writes, so the first pass lays down depth alone. It must go back
    // to 0 before the second pass, or the ghost and what is drawn later would leave no colour.
    iDrawSetFBMSK(0xFFFFFFFF);
    zRenderState(SDRS_OOBPlayerZ);
    drawPlayerModels(false);
    iDrawSetFBMSK(0);
    zRenderState(SDRS_OOBPlayerAlpha);
    xLightKit_Enable(globals.player.lightKit, sceneWorld());
    drawPlayerModels(true);
    xLightKit_Enable(nullptr, sceneWorld());
}

void render_model(xModelInstance& model, const xVec3& loc, const xVec3& size, const xVec3& rot)
{
    // A loc.z of 0, as the hand uses, leaves the scale at 1. The screen position travels in the
    // rectangle, which is why the matrix itself stays at the origin.
    const float s = 1.0f + loc.z;
    xMat4x3 frame;
    xMat3x3Euler(&frame, &rot);
    frame.right = frame.right * (size.x * s);
    frame.up = frame.up * (size.y * s);
    frame.at = frame.at * s;
    frame.pos = {0.0f, 0.0f, 0.0f};
    frame.pad3 = 0;
    const basic_rect<float> r = {loc.x, loc.y, 1.0f, 1.0f};
    const xVec3 from = {0.0f, 0.0f, 1.0f}, to = {0.0f, 0.0f, -loc.z};
    for (xModelInstance* m = &model; m; m = m->next) {
        xModelSetFrame(m, &frame);
        xModelRender2D(*m, r, from, to);
    }
}

void render_hand()
{
    zRenderState(SDRS_OOBHand);
    render_model(*shared.hand_model, {shared.hand_loc.x, shared.hand_loc.y, 0.0f},
                 {fixed.hand_size.x, fixed.hand_size.y, 1.0f}, fixed.hand_ypr);
}
}  // namespace

int render()
{
    if (!initialised() || !shared.owns_player) return 0;
    // The player's lights are set for this draw and taken off again, so that later models are not
    // lit by them.
    xLightKit_Enable(globals.player.lightKit, sceneWorld());
    xEntRender(&globals.player);
    xLightKit_Enable(nullptr, sceneWorld());
    return 1;
}

void fx_render()
{
    if (!initialised()) return;
    // At fade 1 the black and the ghost would both be fully transparent, so they are skipped. The
    // hand comes last and lies over both.
    if (shared.owns_player && shared.fade < 1.0f) {
        render_fade();
        render_ghost();
    }
    if (shared.hand_shown && shared.hand_model) render_hand();
}

}  // namespace oob_state
