// TEMPORARY stand-ins until the platform model layer lands. Not for main.
#include "engine/entity/xEntModelPending.h"
#include "sdk/rw/rp_clump.h"
#include <algorithm>

// Returns the atomic after the given one in its clump's list, so a caller can walk a model by
// feeding the result back in. The last atomic, null, or one without a clump gives null.
RpAtomic* iModelFile_RWMultiAtomic(RpAtomic* a)
{
    if (!a || !a->clump) return nullptr;
    auto& v = a->clump->atomics;
    auto it = std::find(v.begin(), v.end(), a);
    if (it == v.end() || ++it == v.end()) return nullptr;
    return *it;
}
uint32_t iModelCull(RpAtomic*, RwMatrixTag*) { return 0; }
uint32_t iModelCullPlusShadow(RpAtomic*, RwMatrixTag*, xVec3*, int* out) { if (out) *out = 0; return 0; }
void iModelSetMaterialTexture(RpAtomic*, void*) {}
void iModelResetMaterial(RpAtomic*) {}
