#include "engine/model/xModel.h"

// Until the model pools exist no instance can be had, so callers go without
// the model.
xModelInstance* xModelInstanceAlloc(RpAtomic*, void*, uint16_t, uint8_t, uint8_t*) { return nullptr; }

void xModelInstanceFree(xModelInstance*) {}

void xModelSetFrame(xModelInstance* model, const xMat4x3* frame) {
    if (model && model->mat && frame) model->mat[0] = *frame;
}

void xModelSetMaterialAlpha(xModelInstance*, uint8_t) {}

void xModelRender2D(const xModelInstance&, const basic_rect<float>&, const xVec3&, const xVec3&) {}

xSphere xModelGetLocalSBound(const xModelInstance*) { return xSphere{{0.0f, 0.0f, 0.0f}, 0.0f}; }

void xModelInit() {}
void xModelPoolInit(uint32_t, uint32_t) {}
void xModel_SceneEnter(RpWorld*) {}
