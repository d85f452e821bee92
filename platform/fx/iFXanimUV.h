#pragma once
// The texture-coordinate animation pipeline: atomics drawn with texture
// coordinate set 0 scrolled, scaled and turned by the effect layer's
// xFXanimUV rows.
struct RpAtomic;
struct RxPipeline;

// A pipeline over the all-in-one atomic node with the animation's render
// callback; null when it cannot be made.
RxPipeline* iFXanimUVCreatePipe();
// The render callback: texture matrix 0 from (rot0.x, rot0.y, trans.x,
// scale.x) and (rot1.x, rot1.y, trans.y, scale.y), then each mesh drawn.
RpAtomic* iFXanimUVAtomicRender(RpAtomic* atomic);
