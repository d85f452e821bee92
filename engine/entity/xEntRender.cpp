// The entity's model chain: building it, drawing it, and the surface's
// texture and texture-coordinate animation around the drawing of an atomic.
#include "engine/entity/xEnt.h"

#include "engine/asset/xstransvc.h"
#include "engine/fx/xFX.h"
#include "engine/model/xModel.h"
#include "platform/model/iModel.h"
#include "engine/objects/xGroup.h"
#include "engine/shadow/xShadow.h"
#include "engine/game_services.h"
#include "engine/surface/xSurface.h"
#include "sdk/rw/rp_clump.h"

namespace {
constexpr uint8_t kBasePlayer = 3;
constexpr uint8_t kBaseNPC = 43;
// The surface keeps its rotations in degrees; they are handed on scaled by
// this factor (1 / (180 pi)).
constexpr float kSurfaceAngleScale = 0.0017683882f;

// Restore marks of the atomic being drawn.
bool setMaterialTextureRestore = false;
// Set while an atomic draws with a replaced pipeline; oldPipe has a meaning only then. There is
// one set of marks, so each setup must be followed by its restore before the next atomic is set
// up.
bool sSetPipeline = false;
RxPipeline* oldPipe = nullptr;

bool castsShadow(const xEnt* ent)
{
    uint8_t t = ent->base.baseType;
    return (t == kBasePlayer || t == kBaseNPC) && !(ent->flags & XENT_NPC_PLAIN_RENDER);
}

// The texture of a texture group's current item, or null.
RwTexture* groupTexture(const zSurfTextureAnim& anim)
{
    // The id must name a group, since the object found is cast without a look at its base type.
    xBase* b = zSceneFindObject(anim.group_id);
    if (!b) return nullptr;
    uint32_t id = xGroupGetItem(reinterpret_cast<const xGroup*>(b), anim.group_idx);
    uint32_t size = 0;
    return id ? static_cast<RwTexture*>(xSTFindAsset(id, &size)) : nullptr;
}
}  // namespace

// Makes one instance for the given atomic and one for each atomic that follows it, all attached to
// the first. The entity's model is overwritten even when the first allocation fails, and is then
// null.
xModelInstance* xEntLoadModel(xEnt* ent, RpAtomic* imodel)
{
    xModelInstance* first = xModelInstanceAlloc(imodel, ent, 0, 0, nullptr);
    if (first)
        for (RpAtomic* a = iModelFile_RWMultiAtomic(imodel); a; a = iModelFile_RWMultiAtomic(a)) {
            xModelInstance* more = xModelInstanceAlloc(a, ent, kModelCopyParent, 0, nullptr);
            // The instances attached so far stay in use as a shorter chain.
            if (!more) break;
            xModelInstanceAttach(more, first);
        }
    if (ent) ent->model = first;
    return first;
}

void xEntRender(xEnt* ent)
{
    xModelInstance* m = ent->model;
    if (!m || !xEntIsVisible(ent) || (m->flags & kModelHidden)) return;
    // Cleared before the culling tests, so a mark from an earlier frame does not outlast the
    // model's return to view.
    ent->isCulled = 0;
    RwMatrixTag* mat = reinterpret_cast<RwMatrixTag*>(m->mat);
    if (castsShadow(ent)) {
        xVec3 shadowPoint = m->mat->pos;
        // The shadow is tested through a point 10 units below the model: at a height of 12 the
        // point lies at 2.
        shadowPoint.y -= 10.0f;
        int shadowOutside = 0;
        if (iModelCullPlusShadow(m->data, mat, &shadowPoint, &shadowOutside)) {
            // A culled model is given up only when its shadow point is outside too. Otherwise the
            // model is not drawn, but its light and shadow are still added below.
            if (shadowOutside) {
                ent->isCulled = 1;
                return;
            }
        } else {
            xModelRender(m);
        }
        zLightAddLocal(ent);
        xShadow_ListAdd(ent);
        return;
    }
    if (iModelCull(m->data, mat)) {
        ent->isCulled = 1;
        return;
    }
    xModelRender(m);
}

// Replaces the atomic's texture and pipeline as its surface asks, and marks what was changed for
// xEntRestorePipeline. The marks are cleared first, so an early return leaves nothing to undo.
void xEntSetupPipeline(xSurface* surf, RpAtomic* model)
{
    setMaterialTextureRestore = false;
    sSetPipeline = false;
    if (!surf || !surf->props || !model) return;
    const zSurfaceProps& p = *surf->props;
    if (p.texanim_flags & 0x1) {
        if (RwTexture* tex = groupTexture(p.texanim[0])) {
            iModelSetMaterialTexture(model, tex);
            setMaterialTextureRestore = true;
        }
    }
    if (p.texanim_flags & 0x2) {
        if (RwTexture* tex = groupTexture(p.texanim[1])) {
            xFXanimUV2PSetTexture(tex);
            sSetPipeline = true;
        }
    } else {
        // The surface asset's own second texture has no known place in the
        // asset yet: the second pass draws without one.
        xFXanimUV2PSetTexture(nullptr);
    }
    // Either bit hands on the values of both passes.
    if (p.uvfx_flags & 0x3) {
        sSetPipeline = true;
        xFXanimUVSetTranslation(&p.uvfx[0].trans);
        xFXanimUV2PSetTranslation(&p.uvfx[1].trans);
        xFXanimUVSetScale(&p.uvfx[0].scale);
        xFXanimUV2PSetScale(&p.uvfx[1].scale);
        // A rotation of 90 degrees is handed on as about 0.159.
        xFXanimUVSetAngle(p.uvfx[0].rot * kSurfaceAngleScale);
        xFXanimUV2PSetAngle(p.uvfx[1].rot * kSurfaceAngleScale);
    }
    if (sSetPipeline) {
        // Read before the setup call, so that the restore gets back the pipeline the atomic had
        // until then.
        oldPipe = model->pipeline;
        xFXanimUVAtomicSetup(model);
    }
}

// Must get the same atomic as the setup. Clearing each mark makes a second call do nothing.
void xEntRestorePipeline(xSurface*, RpAtomic* model)
{
    if (setMaterialTextureRestore) {
        iModelResetMaterial(model);
        setMaterialTextureRestore = false;
    }
    if (sSetPipeline) {
        RpAtomicSetPipeline(model, oldPipe);
        sSetPipeline = false;
    }
}

void xEntSetupPipeline(xModelInstance* model) { xEntSetupPipeline(model->surf, model->data); }
void xEntRestorePipeline(xModelInstance* model) { xEntRestorePipeline(model->surf, model->data); }
