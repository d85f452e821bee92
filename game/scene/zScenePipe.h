#pragma once
// The scene's model pipe tables ('PIPT': per model asset, which atomics take
// which render-pipe flags) and the model buckets built from them.
#include <cstdint>

struct RpAtomic;

inline constexpr uint32_t kScenePipeTablesMax = 16;
// Per 'PIPT' asset: its entry count and its entries (big-endian words:
// model asset id, atomic mask, pipe info).
extern uint32_t xModelPipeCount[kScenePipeTablesMax];
extern const uint8_t* xModelPipeData[kScenePipeTablesMax];

typedef void (*zScenePipeCallback)(RpAtomic* model, uint32_t pipeInfo, uint32_t atomicMask);

// For every loaded model: the callback once per table entry that names it
// (with the atomics the entry picks and that no earlier entry took), and once
// with pipe info 0 for the atomics left over.
void PipeForAllSceneModels(zScenePipeCallback callback);
void PipeCountStuffCB(RpAtomic* model, uint32_t pipeInfo, uint32_t atomicMask);
void PipeAddStuffCB(RpAtomic* model, uint32_t pipeInfo, uint32_t atomicMask);

// Scene init: records the tables, builds the pipe lookup list and the buckets.
void zScenePipeSetup();
