#include "engine/model/xModel.h"

// Until the model pools exist no instance can be had, so callers go without
// the model.
xModelInstance* xModelInstanceAlloc(RpAtomic*, void*, uint16_t, uint8_t, uint8_t*) { return nullptr; }

void xModelInstanceFree(xModelInstance*) {}

void xModelSetFrame(xModelInstance* model, const xMat4x3* frame) {
    if (model && model->mat && frame) model->mat[0] = *frame;
}

xMat4x3* xModelGetFrame(xModelInstance* model) { return model ? model->mat : nullptr; }

void xModelInstanceAttach(xModelInstance* inst, xModelInstance* parent) {
    xModelInstance* last = parent;
    while (last->next) last = last->next;
    last->next = inst;
    inst->parent = parent;
    if (inst->flags & 0x2000) inst->mat = parent->mat;
}

// Without animation players and bones there is nothing to advance, evaluate
// or draw yet.
void xModelUpdate(xModelInstance*, float) {}
void xModelEval(xModelInstance*) {}
void xModelRender(xModelInstance*) {}

void xModelAnimCollStart(xModelInstance& model) {
    model.flags = uint16_t((model.flags | kModelAnimCollision) & ~0x1000);
}
void xModelAnimCollRefresh(const xModelInstance&) {}

void xModelSetMaterialAlpha(xModelInstance*, uint8_t) {}

void xModelRender2D(const xModelInstance&, const basic_rect<float>&, const xVec3&, const xVec3&) {}

xSphere xModelGetLocalSBound(const xModelInstance*) { return xSphere{{0.0f, 0.0f, 0.0f}, 0.0f}; }
