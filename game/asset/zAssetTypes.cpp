#include "game/asset/zAssetTypes.h"

#include "engine/asset/xstransvc.h"
#include "engine/light/xLightKit.h"
#include "engine/package/xpkrformat.h"
#include "game/asset/zAssetAnimTable.h"
#include "game/asset/zAssetCurve.h"
#include "game/asset/zAssetModel.h"
#include "game/asset/zAssetWorld.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xMovePoint.h"
#include "game/scene/zScene.h"
#include "platform/sound/iSnd.h"

#include <cstdlib>
#include <cstring>

#define ROW(code) {xPkrCode(code), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}
#define READ_ROW(code, read) {xPkrCode(code), 0, 0, read, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}
#define READ_UNLOAD_ROW(code, read, unload) {xPkrCode(code), 0, 0, read, nullptr, nullptr, nullptr, nullptr, unload, nullptr}
#define UNLOAD_ROW(code, unload) {xPkrCode(code), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, unload, nullptr}

namespace {
// The sound layer keeps the copy (and its sounds) until its group goes.
void* SndInfoRead(void*, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize) {
    void* copy = std::malloc(insize ? insize : 1);
    if (!copy) return nullptr;
    std::memcpy(copy, indata, insize);
    if (!iSndLoadSounds(copy, insize, aid)) {
        std::free(copy);
        return nullptr;
    }
    *outsize = insize;
    return copy;
}
} // namespace

// "ANIM" data stays in its temporary layer until the package goes.
void Anim_Unload(void*, uint32_t) {}

// The kit's lights were built inside the asset.
void LightKit_Unload(void* indata, uint32_t) { xLightKit_Destroy(static_cast<xLightKit*>(indata)); }

// The bytes are the point's asset, not the point: the scene's point of that
// id, while the scene still knows it, forgets its curve.
void MovePoint_Unload(void*, uint32_t aid) {
    xBase* b = zSceneFindObject(aid);
    if (b && b->baseType == kMovePointBaseType) xMovePointSplineDestroy(reinterpret_cast<xMovePoint*>(b));
}

// The types' read and unload callbacks are bound as their modules arrive; a
// row without callbacks is used straight from the package bytes.
st_PACKER_ASSETTYPE assetTypeHandlers[PKR_MAX_TYPES + 1] = {
    READ_UNLOAD_ROW("BSP ", BSP_Read, BSP_Unload), READ_UNLOAD_ROW("JSP ", JSP_Read, JSP_Unload), ROW("TXD "),
    READ_UNLOAD_ROW("MODL", Model_Read, Model_Unload), UNLOAD_ROW("ANIM", Anim_Unload),
    READ_UNLOAD_ROW("RWTX", RWTX_Read, TextureRW3_Unload), UNLOAD_ROW("LKIT", LightKit_Unload), ROW("CAM "),
    ROW("PLYR"), ROW("NPC "), ROW("ITEM"), ROW("PKUP"), ROW("TRIG"), ROW("SDF "), ROW("TEX "), ROW("TXT "),
    ROW("ENV "), READ_ROW("ATBL", ATBL_Read), ROW("MINF"), ROW("PICK"), ROW("PLAT"), ROW("PEND"), ROW("MRKR"), UNLOAD_ROW("MVPT", MovePoint_Unload),
    ROW("TIMR"), ROW("CNTR"), ROW("PORT"), ROW("SND "), ROW("SNDS"), ROW("GRUP"), ROW("MPHT"), ROW("SFX "),
    READ_ROW("SNDI", SndInfoRead), ROW("HANG"), ROW("SIMP"), ROW("BUTN"), ROW("SURF"), ROW("DSTR"), ROW("BOUL"), ROW("MAPR"),
    ROW("GUST"), ROW("VOLU"), ROW("UI  "), ROW("UIFT"), ROW("TEXT"), ROW("COND"), ROW("DPAT"), ROW("PRJT"),
    ROW("LOBM"), ROW("FOG "), ROW("LITE"), ROW("PARE"), ROW("PARS"), ROW("CSN "), ROW("CTOC"), ROW("CSNM"),
    ROW("EGEN"), ROW("ALST"), ROW("RAW "), ROW("LODT"), ROW("SHDW"), ROW("DYNA"), ROW("VIL "), ROW("VILP"),
    ROW("COLL"), ROW("PARP"), ROW("PIPT"), ROW("DSCO"), ROW("JAW "), ROW("SHRP"), ROW("FLY "), ROW("TRCK"),
    {xPkrCode("CRV "), 0, 0, Curve_Read, nullptr, nullptr, nullptr, nullptr, Curve_Unload, nullptr},
    ROW("ZLIN"), ROW("DUPC"), ROW("SLID"), ROW("CRDT"),
    // Scripts: the scene makes its script objects from these.
    ROW("SCRP"),
};

#undef ROW
#undef READ_ROW
#undef READ_UNLOAD_ROW
#undef UNLOAD_ROW

void zAssetStartup() {
    xSTStartup(assetTypeHandlers);
    PKR_SetLayerReadDone(JSP_LayerReadDone);
    ATBL_Init();
}

void zAssetShutdown() { xSTShutdown(); }
