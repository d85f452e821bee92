#pragma once
// Data-cache maintenance. The host's processor and graphics stand-in share
// one coherent memory, so these have nothing to do.
#include "sdk/os/os_types.h"

inline void DCStoreRange(void*, u32) {}
inline void DCFlushRange(void*, u32) {}
inline void DCInvalidateRange(void*, u32) {}
