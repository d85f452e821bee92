#pragma once
// The material-effects plug-in: environment maps, bump maps and both, drawn
// as extra passes over a material of an atomic whose effects are enabled.
#include "sdk/rw/rp_clump.h"

enum RpMatFXMaterialFlags {
    rpMATFXEFFECTNULL = 0,
    rpMATFXEFFECTBUMPMAP = 1,
    rpMATFXEFFECTENVMAP = 2,
    rpMATFXEFFECTBUMPENVMAP = 3,
};

RpMaterial* RpMatFXMaterialSetEffects(RpMaterial* material, RpMatFXMaterialFlags flags);
RpMatFXMaterialFlags RpMatFXMaterialGetEffects(const RpMaterial* material);
// The environment map: texture, the frame whose axes orient it (null: the
// current camera's), frame-buffer alpha, coefficient (0 none to 1 full).
RpMaterial* RpMatFXMaterialSetupEnvMap(RpMaterial* material, RwTexture* texture, RwFrame* frame, RwBool useFBAlpha,
                                       RwReal coef);
RpMaterial* RpMatFXMaterialSetupBumpMap(RpMaterial* material, RwTexture* texture, RwFrame* frame, RwReal coef);
RpMaterial* RpMatFXMaterialSetEnvMapCoefficient(RpMaterial* material, RwReal coef);
RwReal RpMatFXMaterialGetEnvMapCoefficient(const RpMaterial* material);
RpMaterial* RpMatFXMaterialSetBumpMapCoefficient(RpMaterial* material, RwReal coef);
RwReal RpMatFXMaterialGetBumpMapCoefficient(const RpMaterial* material);
RwTexture* RpMatFXMaterialGetEnvMapTexture(const RpMaterial* material);
RwFrame* RpMatFXMaterialGetEnvMapFrame(const RpMaterial* material);

// Texture coordinates of an environment map for a world-space unit normal:
// the normal's components along the frame's right and up axes, mapped from
// [-1, 1] into the texture.
void rpMatFXEnvMapCoords(const RwV3d& worldNormal, const RwMatrix* frame, RwReal* u, RwReal* v);

// Draws the effect passes of one material of a geometry already drawn with
// its base pass: `pos`, `nrm` and `uv` are what the base pass drew (model
// space, placed by `ltm`), `visible` marks the triangles sent. The vertex
// format and texture generation of the base pass are kept.
void rpMatFXRenderMaterial(const RpGeometry* g, const RpMaterial* mat, RwInt32 mi, RwInt32 numMaterials,
                           const RwV3d* pos, const RwV3d* nrm, const RwTexCoords* uv, const RwUInt8* visible,
                           const RwMatrix* ltm);
// Set by the atomic render path while an atomic with effects enabled draws.
void rpMatFXSetAtomicEnabled(RwBool on);
RwBool rpMatFXAtomicEnabled();
