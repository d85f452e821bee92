#include "game/fx/zLasso.h"

#include "engine/asset/xstransvc.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"

namespace {
RwRaster* sLassoRaster = nullptr;
xEnt* sGuideEnt = nullptr;
xAnimState* sGuideState = nullptr;

// The hand tag in world space, or the model's origin without a model.
xVec3 HandPos(const zLasso* lasso)
{
    xVec3 out = {0, 0, 0};
    const xModelInstance* m = lasso->model;
    if (!m || !m->mat) return out;
    if (m->data) iModelTagEval(m->data, &lasso->tag, reinterpret_cast<RwMatrixTag*>(m->mat), &out);
    else out = m->mat->pos;
    return out;
}
}  // namespace

void zLasso_Init(zLasso* lasso, xModelInstance* model, float x, float y, float z)
{
    if (!lasso) return;
    // Looked up at every scene's init: the texture lives in the scene's packages.
    RwTexture* tex = static_cast<RwTexture*>(xSTFindAsset(xStrHash("rope"), nullptr));
    sLassoRaster = tex ? RwTextureGetRaster(tex) : nullptr;
    lasso->tag = {};
    if (model && model->data) iModelTagSetup(&lasso->tag, model->data, x, y, z);
    lasso->model = model;
}

// The rope's shape moves are not built yet: the rope keeps its shape.
void zLasso_Update(zLasso*, xEnt*, float) {}

void zLasso_InitTimer(zLasso* lasso, float seconds)
{
    if (!lasso) return;
    lasso->secs_total = lasso->secs_left = seconds;
    lasso->radius0 = lasso->radius1 = lasso->radius = 0.0f;
    lasso->slack0 = lasso->slack1 = lasso->slack = 0.0f;
    const xVec3 hand = HandPos(lasso) - lasso->player_pos;
    lasso->center = hand;
    lasso->honda = hand;
    lasso->hand_dist = lasso->hand_dist_prev = 0.0f;
    const xVec3 up = {0.0f, 1.0f, 0.0f};
    lasso->normal0 = lasso->normal1 = lasso->normal = up;
    for (int i = 0; i < 5; ++i) {
        lasso->hand_hist[i] = hand;
        lasso->hist_index[i] = static_cast<uint8_t>(i);
    }
}

void zLasso_ResetTimer(zLasso* lasso, float seconds)
{
    if (!lasso) return;
    lasso->secs_total = lasso->secs_left = seconds;
    lasso->radius0 = lasso->radius1 = lasso->radius;
    lasso->slack0 = lasso->slack1 = lasso->slack;
    lasso->normal0 = lasso->normal1 = lasso->normal;
    lasso->center0 = lasso->center + lasso->player_pos;
}

// The NPCs' guide loops come with their lasso support: until then a guide is
// remembered but gives no shape, and the move keeps the end shape it has.
void zLasso_SetGuide(xEnt* ent, xAnimState* state)
{
    sGuideEnt = (ent && state) ? ent : nullptr;
    sGuideState = sGuideEnt ? state : nullptr;
}
void zLasso_InterpToGuide(zLasso*) {}
xEnt* zLasso_GuideEntity() { return sGuideEnt; }

RwRaster* zLasso_Raster() { return sLassoRaster; }

void zLasso_AddGuide(xEnt*, xAnimState*, xModelInstance*) {}
