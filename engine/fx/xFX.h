#pragma once
// Engine effects.

// One-time start-up of the effects' light, pipelines and state.
void xFXInit();
