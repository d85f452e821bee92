#include "engine/model/xModelBucket.h"

#include "engine/model/xModel.h"

// No buckets are built yet: nothing collects, no atomic has a bucket, and an
// instance handed in is drawn at once.
bool xModelBucketEnabled = false;

xModelBucket** xModelBucket_GetBuckets(RpAtomic*)
{
    return nullptr;
}

void xModelBucket_Add(xModelInstance* model)
{
    xModelRenderSingle(model);
}
