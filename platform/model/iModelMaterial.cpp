// Temporary material changes of one atomic at a time, with the originals kept
// in fixed save areas for the reset.
#include <algorithm>

#include "platform/model/iModel.h"

namespace {

// Bits of sMaterialFlags: each tells that its save array holds originals belonging to
// sLastMaterial.
constexpr uint32_t kSavedAlpha = 0x1;
constexpr uint32_t kSavedColor = 0x2;
constexpr uint32_t kSavedTexture = 0x4;

RpAtomic* sLastMaterial = nullptr;
RwRGBA sMaterialColor[kModelMaterialSaveSize];
uint8_t sMaterialAlpha[kModelMaterialSaveSize];
RwTexture* sMaterialTexture[kModelMaterialSaveSize];
int sMaterialIdx = 0;
uint32_t sMaterialFlags = 0;

// Saved textures hold a reference, so a texture swapped out stays alive.
void dropSavedTextures()
{
    if (sMaterialFlags & kSavedTexture)
        for (RwTexture*& t : sMaterialTexture)
        {
            RwTextureDestroy(t);
            t = nullptr;
        }
}

// A change to another atomic than the last one forgets what was saved.
void forgetUnlessLast(RpAtomic* model)
{
    // The atomic changed earlier then keeps its changes, so it must be reset before another one is
    // changed.
    if (model == sLastMaterial)
        return;
    dropSavedTextures();
    sMaterialFlags = 0;
    sLastMaterial = nullptr;
}

// Materials past the save area are left as they are, so that a reset can
// always put back what was changed.
int changeable(const RpGeometry* g)
{
    return std::min(RpGeometryGetNumMaterials(g), kModelMaterialSaveSize);
}

RpGeometry* geometryOf(RpAtomic* model)
{
    return model ? RpAtomicGetGeometry(model) : nullptr;
}

// A product of 300 becomes 255, and fractions are cut off, so 25.5 becomes 25.
uint8_t clampByte(float v)
{
    return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

} // namespace

void iModelSetMaterialAlpha(RpAtomic* model, uint8_t alpha)
{
    RpGeometry* g = geometryOf(model);
    if (!g)
        return;
    forgetUnlessLast(model);
    // Without this flag the material colour, alpha included, would not take part in drawing.
    RpGeometrySetFlags(g, RpGeometryGetFlags(g) | rpGEOMETRYMODULATEMATERIALCOLOR);
    // The first change since the last reset keeps the originals.
    const bool save = !(sMaterialFlags & kSavedAlpha);
    for (sMaterialIdx = 0; sMaterialIdx < changeable(g); ++sMaterialIdx)
    {
        RpMaterial* m = RpGeometryGetMaterial(g, sMaterialIdx);
        if (save)
            sMaterialAlpha[sMaterialIdx] = m->color.alpha;
        m->color.alpha = alpha;
    }
    sMaterialFlags |= kSavedAlpha;
    sLastMaterial = model;
}

void iModelMaterialMul(RpAtomic* model, float r, float g, float b)
{
    RpGeometry* geom = geometryOf(model);
    if (!geom)
        return;
    forgetUnlessLast(model);
    RpGeometrySetFlags(geom, RpGeometryGetFlags(geom) | rpGEOMETRYMODULATEMATERIALCOLOR);
    // Only the first call saves, yet each call multiplies the current colour: a red of 200 halved
    // twice goes to 100, then 50, and the reset still gives back 200.
    const bool save = !(sMaterialFlags & kSavedColor);
    for (sMaterialIdx = 0; sMaterialIdx < changeable(geom); ++sMaterialIdx)
    {
        RpMaterial* m = RpGeometryGetMaterial(geom, sMaterialIdx);
        if (save)
            sMaterialColor[sMaterialIdx] = m->color;
        m->color.red = clampByte(m->color.red * r);
        m->color.green = clampByte(m->color.green * g);
        m->color.blue = clampByte(m->color.blue * b);
    }
    sMaterialFlags |= kSavedColor;
    sLastMaterial = model;
}

void iModelSetMaterialTexture(RpAtomic* model, void* texture)
{
    RpGeometry* g = geometryOf(model);
    if (!g)
        return;
    forgetUnlessLast(model);
    const bool save = !(sMaterialFlags & kSavedTexture);
    for (sMaterialIdx = 0; sMaterialIdx < changeable(g); ++sMaterialIdx)
    {
        RpMaterial* m = RpGeometryGetMaterial(g, sMaterialIdx);
        if (save)
        {
            sMaterialTexture[sMaterialIdx] = m->texture;
            // The reference is taken before the swap below, which releases the material's own hold
            // on the old texture.
            if (m->texture)
                RwTextureAddRef(m->texture);
        }
        RpMaterialSetTexture(m, static_cast<RwTexture*>(texture));
    }
    sMaterialFlags |= kSavedTexture;
    sLastMaterial = model;
}

void iModelResetMaterial(RpAtomic* model)
{
    RpGeometry* g = geometryOf(model);
    if (!g)
        return;
    // For an atomic other than the last one changed this clears the flags, so the loop below
    // restores nothing.
    forgetUnlessLast(model);
    for (sMaterialIdx = 0; sMaterialIdx < changeable(g); ++sMaterialIdx)
    {
        RpMaterial* m = RpGeometryGetMaterial(g, sMaterialIdx);
        if (sMaterialFlags & kSavedColor)
        {
            const uint8_t alpha = m->color.alpha;
            m->color = sMaterialColor[sMaterialIdx];
            // The saved colour may hold an alpha that was already changed. If alpha went from 255
            // to 128 before the first multiply, the colour was saved with 128, and the 255 comes
            // from sMaterialAlpha. If alpha was never saved, the material keeps its present one.
            m->color.alpha = (sMaterialFlags & kSavedAlpha) ? sMaterialAlpha[sMaterialIdx] : alpha;
        }
        else if (sMaterialFlags & kSavedAlpha)
        {
            m->color.alpha = sMaterialAlpha[sMaterialIdx];
        }
        if (sMaterialFlags & kSavedTexture)
            RpMaterialSetTexture(m, sMaterialTexture[sMaterialIdx]);
    }
    // Must follow the loop: the materials take their own references to the old textures there
    // before the saved ones are released.
    dropSavedTextures();
    sMaterialFlags = 0;
}
