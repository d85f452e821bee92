/*
 * Makes a pipeline whose render callback draws atomics with a texture matrix built from the effect
 * layer's rotation, translation and scale globals, read afresh at each draw. The matrix is cleared
 * after the geometry, so it covers just that draw.
 */
#include "platform/fx/iFXanimUV.h"

#include "engine/fx/xFX.h"
#include "sdk/rw/rw.h"

RxPipeline* iFXanimUVCreatePipe() {
    RxPipeline* pipe = RxPipelineCreate();
    if (!pipe) return nullptr;
    if (!RxPipelineLock(pipe)) {
        RxPipelineDestroy(pipe);
        return nullptr;
    }
    RxConsoleAllInOneSetRenderCallBack(pipe, iFXanimUVAtomicRender);
    if (!RxPipelineUnlock(pipe)) {
        RxPipelineDestroy(pipe);
        return nullptr;
    }
    return pipe;
}

RpAtomic* iFXanimUVAtomicRender(RpAtomic* atomic) {
    const RwReal rows[2][4] = {{xFXanimUVRotMat0[0], xFXanimUVRotMat0[1], xFXanimUVTrans[0], xFXanimUVScale[0]},
                               {xFXanimUVRotMat1[0], xFXanimUVRotMat1[1], xFXanimUVTrans[1], xFXanimUVScale[1]}};
    rwRenderSetTexCoordMatrix(rows);
    rwAtomicRenderGeometry(atomic);
    rwRenderSetTexCoordMatrix(nullptr);
    return atomic;
}
