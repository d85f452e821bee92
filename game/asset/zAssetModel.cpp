#include "game/asset/zAssetModel.h"

#include "platform/model/iModel.h"

namespace {

// Models whose bounding sphere is set by hand instead of from their geometry.
struct HackRadius
{
    uint32_t assetid;
    float radius;
};
const HackRadius hackRadiusTable[] = {{0xFA77E6FA, 20.0f}, {0x5BD0EDAC, 1000.0f}, {0xED21A1C6, 50.0f}};

// What the package keeps as the model's transformed size.
constexpr uint32_t kModelReadSize = 112;

} // namespace

void* Model_Read(void*, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize)
{
    RpAtomic* model = iModelFileNew(indata, insize);
    if (!model)
        return nullptr;
    if (outsize)
        *outsize = kModelReadSize;
    for (const HackRadius& h : hackRadiusTable)
    {
        if (h.assetid != aid)
            continue;
        for (RpAtomic* a = model; a; a = iModelFile_RWMultiAtomic(a))
        {
            a->boundingSphere = {{0, 0, 0}, h.radius};
            RpAtomicGetInterpolator(a)->flags &= ~RwInt32(rpINTERPOLATORDIRTYSPHERE);
        }
    }
    return model;
}

void Model_Unload(void* object, uint32_t)
{
    if (object)
        iModelUnload(static_cast<RpAtomic*>(object));
}
