#pragma once
// TEMPORARY: the platform model calls the entity code makes, until the
// platform model layer lands. Not for main.
#include <cstdint>
struct RpAtomic;
struct RwMatrixTag;
struct xVec3;
RpAtomic* iModelFile_RWMultiAtomic(RpAtomic* model);
uint32_t iModelCull(RpAtomic* model, RwMatrixTag* mat);
uint32_t iModelCullPlusShadow(RpAtomic* model, RwMatrixTag* mat, xVec3* shadowPoint, int* shadowOutside);
void iModelSetMaterialTexture(RpAtomic* model, void* texture);
void iModelResetMaterial(RpAtomic* model);
