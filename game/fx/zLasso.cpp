#include "game/fx/zLasso.h"

#include "engine/asset/xstransvc.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"

namespace {
RwRaster* sLassoRaster = nullptr;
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

RwRaster* zLasso_Raster() { return sLassoRaster; }

void zLasso_AddGuide(xEnt*, xAnimState*, xModelInstance*) {}
