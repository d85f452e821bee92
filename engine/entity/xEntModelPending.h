#pragma once
// TEMPORARY: the model-instance calls the entity code makes, until the model
// modules land. Not for main.
#include <cstdint>
struct RpAtomic;
struct xModelInstance;
xModelInstance* xModelInstanceAlloc(RpAtomic* data, void* object, uint16_t flags, uint8_t boneIndex,
                                    uint8_t* boneRemap);
void xModelInstanceAttach(xModelInstance* inst, xModelInstance* parent);
void xModelUpdate(xModelInstance* model, float dt);
void xModelEval(xModelInstance* model);
void xModelRender(xModelInstance* model);
void xModelAnimCollStart(xModelInstance& m);
void xModelAnimCollRefresh(const xModelInstance& m);
RpAtomic* iModelFile_RWMultiAtomic(RpAtomic* model);
struct RwMatrixTag;
struct xVec3;
int32_t iModelCull(RpAtomic* model, RwMatrixTag* mat);
int32_t iModelCullPlusShadow(RpAtomic* model, RwMatrixTag* mat, xVec3* shadowPoint, int32_t* shadowOutside);
void iModelSetMaterialTexture(RpAtomic* model, void* texture);
void iModelResetMaterial(RpAtomic* model);
