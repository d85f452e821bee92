// Rendering pipelines built by the game, and atomic instancing.
#include "sdk/rw/rp_clump.h"

RxPipeline* RpAtomicGetPipeline(const RpAtomic* atomic) { return atomic ? atomic->pipeline : nullptr; }

RwBool RpAtomicInstance(RpAtomic* atomic) { return atomic != nullptr; }

RxPipeline* RxPipelineCreate() {
    // Ids count up from 100 in creation order and are not reused after a destroy; a failed
    // allocation uses none up.
    static RwInt32 nextId = 100;
    RxPipeline* p = rwHostNew<RxPipeline>();
    if (p) p->id = nextId++;
    return p;
}

void RxPipelineDestroy(RxPipeline* pipeline) { rwHostDelete(pipeline); }

RxPipeline* RxPipelineLock(RxPipeline* pipeline) { return pipeline; }

RxPipeline* RxPipelineUnlock(RxPipeline* pipeline) { return pipeline; }

RxPipeline* RxConsoleAllInOneSetRenderCallBack(RxPipeline* pipeline, RpAtomicCallBackRender cb) {
    // AtomicDefaultRenderCallBack calls this in place of rwAtomicRenderGeometry; a null callback
    // brings the default drawing back.
    if (pipeline) pipeline->allInOneRender = cb;
    return pipeline;
}
