#pragma once
// Model buckets: the frame's model drawing sorted by model (opaque) and by
// layer and distance (see-through). Only what the model instances reach is
// here so far.
#include <cstdint>

struct RpAtomic;
struct xModelInstance;

struct xModelBucket
{
    RpAtomic* Data;
    RpAtomic* OriginalData;
    xModelInstance* List;
    int32_t ClipFlags;
    uint32_t PipeFlags;
};

// True while the scene's render collects instances instead of drawing them.
extern bool xModelBucketEnabled;

// The atomic's pair of bucket pointers (near, far), or null when it has none.
xModelBucket** xModelBucket_GetBuckets(RpAtomic* data);
// Files an instance for the frame's bucketed drawing.
void xModelBucket_Add(xModelInstance* model);
