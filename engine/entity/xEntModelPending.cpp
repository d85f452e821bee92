// TEMPORARY stand-ins until the model modules land. Not for main.
#include "engine/entity/xEntModelPending.h"
#include "engine/model/xModel.h"
#include "engine/memory/xMemMgr.h"
#include "sdk/rw/rp_clump.h"
#include "engine/math/xMath3.h"
#include <algorithm>

xModelInstance* xModelInstanceAlloc(RpAtomic* data, void* object, uint16_t flags, uint8_t, uint8_t*)
{
    auto* m = static_cast<xModelInstance*>(xMemAlloc(gActiveHeap, sizeof(xModelInstance), 16));
    if (!m) return nullptr;
    m->data = data;
    m->object = static_cast<xBase*>(object);
    m->flags = uint16_t(flags | 3);
    m->redMultiplier = m->greenMultiplier = m->blueMultiplier = 1;
    m->alpha = 1;
    if (!(flags & 0x2000)) {
        m->mat = static_cast<xMat4x3*>(xMemAlloc(gActiveHeap, sizeof(xMat4x3), 16));
        xMat4x3Identity(m->mat);
    }
    return m;
}
void xModelInstanceAttach(xModelInstance* inst, xModelInstance* parent)
{
    xModelInstance* p = parent;
    while (p->next) p = p->next;
    p->next = inst;
    inst->parent = parent;
    if (inst->flags & 0x2000) inst->mat = parent->mat;
}
void xModelUpdate(xModelInstance*, float) {}
void xModelEval(xModelInstance*) {}
void xModelRender(xModelInstance*) {}
void xModelAnimCollStart(xModelInstance& m) { m.flags = uint16_t((m.flags | 0x800) & ~0x1000); }
void xModelAnimCollRefresh(const xModelInstance&) {}
RpAtomic* iModelFile_RWMultiAtomic(RpAtomic* a)
{
    if (!a || !a->clump) return nullptr;
    auto& v = a->clump->atomics;
    auto it = std::find(v.begin(), v.end(), a);
    if (it == v.end() || ++it == v.end()) return nullptr;
    return *it;
}
int32_t iModelCull(RpAtomic*, RwMatrixTag*) { return 0; }
int32_t iModelCullPlusShadow(RpAtomic*, RwMatrixTag*, xVec3*, int32_t* out) { if (out) *out = 0; return 0; }
void iModelSetMaterialTexture(RpAtomic*, void*) {}
void iModelResetMaterial(RpAtomic*) {}
