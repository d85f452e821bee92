/*
 * Collects the models a frame wants drawn and renders them in two passes: opaque ones grouped by
 * atomic, then see-through ones sorted by layer and distance. At scene set-up the calls run
 * PreCountReset, PreCountBucket for each model, PreCountAlloc, InsertBucket for the same models,
 * then Init; Deinit ends the scene. In a frame, Begin makes xModelRender feed Add, which files an
 * instance under its atomic's bucket or in the alpha array, and the render calls empty both again.
 * These arrays get their size at set-up and don't grow while drawing.
 */
#include "engine/model/xModelBucket.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/light/xLightKit.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "platform/draw/iDraw.h"
#include "platform/model/iModel.h"
#include "sdk/gx/gx_types.h"
#include "sdk/rw/rw.h"

bool xModelBucketEnabled = false;

namespace {

xModelBucket* sBucketList = nullptr;
int32_t sBucketCount = 0, sBucketCurr = 0;
xModelBucket** sBucketPairs = nullptr;  // two per bucketed atomic
RpAtomic** sPairAtomics = nullptr;      // the atomic of each pair
int32_t sPairCount = 0, sPairCurr = 0;
xModelAlphaBucket* sAlphaList = nullptr;
uint32_t sAlphaMax = 0, sAlphaCurr = 0, sAlphaStart = 0;
RpWorld* sDummyWorld = nullptr;
RwCamera* sDummyCamera = nullptr;

constexpr uint32_t kDefaultAlphaState = 0x6500;  // source alpha over inverse source alpha

void* iv(intptr_t v) { return reinterpret_cast<void*>(v); }

template <typename F>
void forSelectedAtomics(RpAtomic* model, uint32_t mask, F f) {
    // Bit n of the mask picks the nth atomic of the model, counted from 0: a mask of 5 takes the
    // first and third.
    for (int n = 0; model && n < 32; ++n, model = iModelFile_RWMultiAtomic(model))
        if (mask & (1u << n)) f(model);
}

// The world whose lights light the models: the drawing camera's, else the level's.
RpWorld* sceneWorld() {
    RwCamera* cam = RwCameraGetCurrentCamera();
    if (RpWorld* w = cam ? RpCameraGetWorld(cam) : nullptr) return w;
    return gCurXEnv && gCurXEnv->geom ? gCurXEnv->geom->world : nullptr;
}

bool fogOn() {
    RwInt32 fog = 0;
    RwRenderStateGet(rwRENDERSTATEFOGENABLE, &fog);
    return fog != 0;
}

// Light kit, prelight rule, surface pipeline and atomic for one draw, and back.
struct DrawScope {
    xModelInstance* inst;
    RpAtomic* savedData;
    int savedPrelight;
    DrawScope(xModelInstance* m, RpAtomic* draw) : inst(m), savedData(m->data), savedPrelight(iModelHack_DisablePrelight) {
        xLightKit_Enable(m->lightKit, sceneWorld());
        savedPrelight = iModelHack_DisablePrelight;
        if ((m->pipeFlags & 0xC0) == 0x80) iModelHack_DisablePrelight = 0;
        // Runs while m->data is still the original. The destructor puts data back before
        // xEntRestorePipeline, so both calls see the same atomic.
        if (m->surf) xEntSetupPipeline(m);
        m->data = draw;
    }
    ~DrawScope() {
        inst->data = savedData;
        if (inst->surf) xEntRestorePipeline(inst);
        iModelHack_DisablePrelight = savedPrelight;
    }
};

int compareAlpha(const void* a, const void* b) {
    const xModelAlphaBucket& x = *static_cast<const xModelAlphaBucket*>(a);
    const xModelAlphaBucket& y = *static_cast<const xModelAlphaBucket*>(b);
    if (x.Layer != y.Layer) return x.Layer < y.Layer ? -1 : 1;
    // Larger sort values come first, so within a layer blending runs from far to near.
    if (x.SortValue != y.SortValue) return x.SortValue > y.SortValue ? -1 : 1;
    return 0;
}

// Render states of one see-through entry, only where they differ from the last.
void applyAlphaState(uint32_t want, uint32_t current, bool savedFog) {
    // Only fields with a changed bit are sent, so current has to match the states that are really
    // set.
    const uint32_t diff = want ^ current;
    if (diff & 0xF00) RwRenderStateSet(rwRENDERSTATESRCBLEND, iv((want >> 8) & 0xF));
    if (diff & 0xF000) RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv((want >> 12) & 0xF));
    if (diff & 0xC) RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, iv(((want >> 2) & 3) == 1 ? 0 : 1));
    if (diff & 0x30) {
        // A cull value of 3 sets nothing here, since drawAlphaEntry sets the mode itself for its
        // two passes.
        const uint32_t cull = (want >> 4) & 3;
        if (cull == 2) RwRenderStateSet(rwRENDERSTATECULLMODE, iv(rwCULLMODECULLBACK));
        else if (cull < 2) RwRenderStateSet(rwRENDERSTATECULLMODE, iv(rwCULLMODECULLNONE));
    }
    if (diff & 0xFF000000) {
        // The top byte is the lowest alpha that passes: 0x80 lets 128 and up through, and 0 stands
        // for a limit of 1.
        const uint32_t ref = want >> 24;
        if (ref) {
            RwConsoleSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_GEQUAL, static_cast<RwInt32>(ref));
            _rwDlRenderStateSetZCompLoc(0);
        } else {
            RwConsoleSetAlphaCompare(GX_GEQUAL, 1, GX_AOP_AND, GX_ALWAYS, 0);
            _rwDlRenderStateSetZCompLoc(1);
        }
    }
    if (diff & 0x10000) RwRenderStateSet(rwRENDERSTATEFOGENABLE, iv((want & 0x10000) ? 0 : savedFog));
}

void restoreAlphaDefaults(uint32_t current, bool savedFog) {
    if (current == kDefaultAlphaState) return;
    RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(rwBLENDINVSRCALPHA));
    if (((current >> 2) & 3) == 1) RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, iv(1));
    RwRenderStateSet(rwRENDERSTATECULLMODE, iv(rwCULLMODECULLNONE));
    RwConsoleSetAlphaCompare(GX_GEQUAL, 1, GX_AOP_AND, GX_ALWAYS, 0);
    _rwDlRenderStateSetZCompLoc(1);
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, iv(savedFog));
}

void drawAlphaEntry(const xModelAlphaBucket& e) {
    xModelInstance* m = e.MInst;
    DrawScope scope(m, e.Data);
    const float savedAlpha = m->alpha;
    // xModelRenderSingle reads the alpha from the instance, so the distance fade is multiplied in
    // for this draw only: 0.8 with a fade of 0.5 draws at 0.4.
    m->alpha *= e.AlphaFade;
    if (((m->pipeFlags >> 4) & 3) == 3) {
        // Faces turned away are drawn first and those towards the camera over them, so the inside
        // shows through the outside.
        RwRenderStateSet(rwRENDERSTATECULLMODE, iv(rwCULLMODECULLFRONT));
        xModelRenderSingle(m);
        RwRenderStateSet(rwRENDERSTATECULLMODE, iv(rwCULLMODECULLBACK));
        xModelRenderSingle(m);
    } else if (((m->pipeFlags >> 2) & 3) == 2) {
        iDrawSetFBMSK(0xFFFFFFFF);
        xModelRenderSingle(m);
        iDrawSetFBMSK(0);
        xModelRenderSingle(m);
    } else {
        xModelRenderSingle(m);
    }
    m->alpha = savedAlpha;
}

}  // namespace

void xModelBucket_PreCountReset() {
    sBucketCount = sBucketCurr = 0;
    sPairCount = sPairCurr = 0;
    sAlphaMax = sAlphaCurr = sAlphaStart = 0;
    sBucketList = nullptr;
    sBucketPairs = nullptr;
    sPairAtomics = nullptr;
    sAlphaList = nullptr;
}

void xModelBucket_PreCountBucket(RpAtomic* model, uint32_t, uint32_t atomicMask) {
    // InsertBucket must later get the same models and masks, since it drops whatever goes beyond
    // these counts.
    forSelectedAtomics(model, atomicMask, [](RpAtomic*) {
        ++sBucketCount;
        sPairCount += 2;
    });
}

void xModelBucket_PreCountAlloc(int32_t alphaCount) {
    sAlphaMax = alphaCount > 0 ? static_cast<uint32_t>(alphaCount) : 0;
    if (sBucketCount)
        sBucketList = static_cast<xModelBucket*>(xMemAlloc(gActiveHeap, sizeof(xModelBucket) * sBucketCount, 0));
    if (sPairCount) {
        sBucketPairs = static_cast<xModelBucket**>(xMemAlloc(gActiveHeap, sizeof(xModelBucket*) * sPairCount, 0));
        sPairAtomics = static_cast<RpAtomic**>(xMemAlloc(gActiveHeap, sizeof(RpAtomic*) * (sPairCount / 2), 0));
    }
    if (sAlphaMax)
        sAlphaList = static_cast<xModelAlphaBucket*>(xMemAlloc(gActiveHeap, sizeof(xModelAlphaBucket) * sAlphaMax, 0));
    if ((sBucketCount && !sBucketList) || (sPairCount && (!sBucketPairs || !sPairAtomics))) {
        sBucketCount = sPairCount = 0;  // without room nothing is bucketed
        sBucketList = nullptr;
        sBucketPairs = nullptr;
        sPairAtomics = nullptr;
    }
    if (!sAlphaList) sAlphaMax = 0;
    // Atomics can be instanced outside the real world, through this world's camera.
    RwBBox box = {{100000, 100000, 100000}, {-100000, -100000, -100000}};
    sDummyWorld = RpWorldCreate(&box);
    sDummyCamera = RwCameraCreate();
    if (sDummyWorld && sDummyCamera) RpWorldAddCamera(sDummyWorld, sDummyCamera);
}

void xModelBucket_InsertBucket(RpAtomic* model, uint32_t pipeFlags, uint32_t atomicMask) {
    forSelectedAtomics(model, atomicMask, [pipeFlags](RpAtomic* atomic) {
        if (sBucketCurr >= sBucketCount || sPairCurr + 2 > sPairCount) return;
        xModelBucket& b = sBucketList[sBucketCurr++];
        // The low two bits are replaced by 2: 0x980501 becomes 0x980502.
        b = {atomic, atomic, nullptr, 2, (pipeFlags & ~3u) | 2u};
        sPairAtomics[sPairCurr / 2] = atomic;
        // Both slots name one bucket, so the near or far choice in Add gives the same list unless
        // a slot is changed.
        sBucketPairs[sPairCurr] = &b;
        sBucketPairs[sPairCurr + 1] = &b;
        sPairCurr += 2;
    });
}

void xModelBucket_Init() {
    if (sDummyWorld && sDummyCamera) RpWorldRemoveCamera(sDummyWorld, sDummyCamera);
    if (sDummyCamera) RwCameraDestroy(sDummyCamera);
    if (sDummyWorld) RpWorldDestroy(sDummyWorld);
    sDummyCamera = nullptr;
    sDummyWorld = nullptr;
}

void xModelBucket_Deinit() {
    for (int32_t i = 0; i < sBucketCurr; ++i) {
        xModelBucket& b = sBucketList[i];
        // Only an atomic that took the original's place is destroyed, along with its frame; the
        // original is left alone.
        if (b.Data && b.Data != b.OriginalData) {
            RwFrame* frame = RpAtomicGetFrame(b.Data);
            RpAtomicDestroy(b.Data);
            if (frame) RwFrameDestroy(frame);
        }
    }
    xModelBucket_PreCountReset();
    xModelBucketEnabled = false;
}

xModelBucket** xModelBucket_GetBuckets(RpAtomic* data) {
    // The result points into sBucketPairs, far slot first and near slot second, and is good until
    // the next PreCountReset.
    for (int32_t i = 0; i + 1 < sPairCurr; i += 2)
        if (sPairAtomics[i / 2] == data) return &sBucketPairs[i];
    return nullptr;
}

void xModelBucket_Begin() { xModelBucketEnabled = true; }

void xModelBucket_Add(xModelInstance* model) {
    if (!model || !model->data || !model->mat) return;
    if (!(model->flags & 0x1) || (model->flags & 0x400)) return;
    if (iModelCull(model->data, reinterpret_cast<RwMatrixTag*>(model->mat))) return;
    RwCamera* cam = RwCameraGetCurrentCamera();
    RwFrame* camFrame = cam ? RwCameraGetFrame(cam) : nullptr;
    if (!camFrame) return;
    const RwMatrix* view = RwFrameGetLTM(camFrame);
    const RwSphere& s = model->data->worldBoundingSphere;
    const RwV3d toC = {s.center.x - view->pos.x, s.center.y - view->pos.y, s.center.z - view->pos.z};
    const float dist2 = toC.x * toC.x + toC.y * toC.y + toC.z * toC.z;
    if (dist2 >= model->fadeEnd * model->fadeEnd) return;
    // Drawing comes later, so the light kit in force now is stored with the instance, unless its
    // flags say 0x40 and it keeps its own.
    if ((model->pipeFlags & 0xC0) != 0x40) model->lightKit = gLastLightKit;
    RwV3d at;
    RwV3dNormalize(&at, &view->at);
    const float depth = RwV3dDotProduct(&at, &toC);
    // Depth is measured along the view direction. With a radius of 10 the near slot is used when
    // the centre is less than 15 ahead of the camera.
    xModelBucket* bucket = model->bucket ? model->bucket[depth < 1.5f * s.radius ? 1 : 0] : nullptr;
    float fade = 1.0f;
    if (dist2 > model->fadeStart * model->fadeStart) {
        // Falls evenly from 1 to 0 between the two distances: with 20 and 30, a model at 27 gets
        // 0.3.
        fade = (model->fadeEnd - std::sqrt(dist2)) / (model->fadeEnd - model->fadeStart);
        if (fade <= 0.0f) return;
        if (fade > 1.0f) fade = 1.0f;
    }
    if ((model->pipeFlags & 0xFF00) == 0 && fade == 1.0f && model->alpha == 1.0f) {
        // An atomic made after the scene's set-up has no bucket: it is drawn at once.
        if (!bucket) {
            xModelRenderSingle(model);
            return;
        }
        // An instance has a single bucketNext, so it can be in a list only once until RenderOpaque
        // empties it.
        model->bucketNext = bucket->List;
        bucket->List = model;
        return;
    }
    if (sAlphaCurr >= sAlphaMax) return;
    // A sphere with a radius over 25 is sorted by its far side: depth 100 and radius 30 give 130,
    // so it is drawn earlier in its layer. The layer comes from bits 19 to 23.
    sAlphaList[sAlphaCurr++] = {bucket ? bucket->Data : model->data, model, fade,
                                s.radius > 25.0f ? depth + s.radius : depth, (model->pipeFlags >> 19) & 31};
}

void xModelBucket_RenderOpaque() {
    xModelBucketEnabled = false;
    const bool fog = fogOn();
    for (int32_t i = 0; i < sBucketCurr; ++i) {
        xModelBucket& b = sBucketList[i];
        for (xModelInstance* m = b.List; m; m = m->bucketNext) {
            DrawScope scope(m, b.Data);
            const bool cullBack = ((m->pipeFlags >> 4) & 3) == 2;
            // Fog is switched off only if it was on, so setting it to 1 after the draw restores
            // it.
            const bool noFog = (m->pipeFlags & 0x10000) && fog;
            if (cullBack) RwRenderStateSet(rwRENDERSTATECULLMODE, iv(rwCULLMODECULLBACK));
            if (noFog) RwRenderStateSet(rwRENDERSTATEFOGENABLE, iv(0));
            xModelRenderSingle(m);
            if (cullBack) RwRenderStateSet(rwRENDERSTATECULLMODE, iv(rwCULLMODECULLNONE));
            if (noFog) RwRenderStateSet(rwRENDERSTATEFOGENABLE, iv(1));
        }
        // Emptied for the next frame; the old bucketNext links are overwritten when the instances
        // are added again.
        b.List = nullptr;
    }
}

void xModelBucket_RenderAlphaBegin() {
    xModelBucketEnabled = false;
    sAlphaStart = 0;
    if (sAlphaCurr > 1) std::qsort(sAlphaList, sAlphaCurr, sizeof(xModelAlphaBucket), compareAlpha);
}

void xModelBucket_RenderAlphaLayer(int32_t maxLayer) {
    const bool fog = fogOn();
    uint32_t current = kDefaultAlphaState;
    // Entries are sorted by layer, so the loop stops at the first one too high, and a later call
    // with a higher limit goes on from there.
    while (sAlphaStart < sAlphaCurr && static_cast<int32_t>(sAlphaList[sAlphaStart].Layer) <= maxLayer) {
        const xModelAlphaBucket& e = sAlphaList[sAlphaStart++];
        uint32_t want = e.MInst->pipeFlags;
        // Each half of the blend is filled in alone: 0x2000 becomes 0x2500.
        if ((want & 0xF00) == 0) want |= 0x500;
        if ((want & 0xF000) == 0) want |= 0x6000;
        // Drops the layer and the other bits that applyAlphaState doesn't use, so they can't count
        // as changes. The fog bit stays only when fog was on at the start.
        want &= fog ? 0xFF01FF3Cu : 0xFF00FF3Cu;
        applyAlphaState(want, current, fog);
        current = want;
        drawAlphaEntry(e);
    }
    // Each call starts from kDefaultAlphaState, so it has to leave the states that way.
    restoreAlphaDefaults(current, fog);
}

void xModelBucket_RenderAlphaEnd() {
    sAlphaCurr = 0;
    sAlphaStart = 0;
}

void xModelBucket_RenderAlpha() {
    xModelBucket_RenderAlphaBegin();
    // 31 is the highest layer five bits can hold.
    xModelBucket_RenderAlphaLayer(31);
    xModelBucket_RenderAlphaEnd();
}

uint32_t xModelBucket_AlphaCount() { return sAlphaCurr; }
const xModelAlphaBucket* xModelBucket_AlphaList() { return sAlphaList; }
