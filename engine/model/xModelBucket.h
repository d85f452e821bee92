#pragma once
// Model buckets: the frame's model drawing sorted by model (opaque) and by
// layer and distance (see-through). While the scene's objects render, every
// instance handed to xModelRender is filed instead of drawn; the scene then
// draws the opaque buckets, and later the see-through list back to front.
//
// Pipe flags (an instance's and a bucket's pipeFlags):
//   0x00000003 bucket mode (buckets are built with 2)
//   0x0000000C depth: 1 no depth write; 2 drawn twice, depth only first
//   0x00000030 culling: 2 back faces culled; 3 drawn twice, front then back culled
//   0x000000C0 lighting: 1 keep the instance's own light kit; 2 keep prelighting
//   0x00000F00 source blend (0: source alpha)
//   0x0000F000 destination blend (0: inverse source alpha)
//   0x00010000 no fog
//   0x00F80000 alpha layer 0-31
//   0xFF000000 alpha-test reference (0: the default test)
#include <cstdint>

struct RpAtomic;
struct xModelInstance;

struct xModelBucket
{
    RpAtomic* Data;          // the atomic drawn
    RpAtomic* OriginalData;  // the scene model's atomic
    xModelInstance* List;    // instances filed this frame, last added first
    int32_t ClipFlags;       // the bucket mode, 2
    uint32_t PipeFlags;
};

// One see-through draw of the frame.
struct xModelAlphaBucket
{
    RpAtomic* Data;
    xModelInstance* MInst;
    float AlphaFade;  // 0..1
    float SortValue;  // larger draws first
    uint32_t Layer;   // 0-31, smaller draws first
};

inline constexpr uint32_t kModelBucketAlphaCapacity = 256;

// True while the scene's render collects instances instead of drawing them.
extern bool xModelBucketEnabled;

// Scene set-up, in this order: reset the counts, count every scene model,
// allocate (with the see-through capacity), insert every scene model, init.
// Bit n of atomicMask selects the n-th atomic of the model's chain.
void xModelBucket_PreCountReset();
void xModelBucket_PreCountBucket(RpAtomic* model, uint32_t pipeFlags, uint32_t atomicMask);
void xModelBucket_PreCountAlloc(int32_t alphaCount);
void xModelBucket_InsertBucket(RpAtomic* model, uint32_t pipeFlags, uint32_t atomicMask);
void xModelBucket_Init();
void xModelBucket_Deinit();

// The atomic's pair of bucket pointers (near, far), or null when it has none.
xModelBucket** xModelBucket_GetBuckets(RpAtomic* data);

// Per frame: collect, draw the opaque buckets, then the see-through list.
void xModelBucket_Begin();
void xModelBucket_Add(xModelInstance* model);
void xModelBucket_RenderOpaque();
void xModelBucket_RenderAlphaBegin();
void xModelBucket_RenderAlphaLayer(int32_t maxLayer);
void xModelBucket_RenderAlphaEnd();
// Alpha begin, every layer up to 31, alpha end.
void xModelBucket_RenderAlpha();

// The see-through entries filed this frame (for tests and statistics).
uint32_t xModelBucket_AlphaCount();
const xModelAlphaBucket* xModelBucket_AlphaList();
