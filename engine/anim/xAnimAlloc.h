#pragma once
// Memory for table records: the active heap's last block grows while
// gxAnimUseGrowAlloc is set (no block header per record), else a block each.
#include <cstdint>

// Zeroed, aligned for pointers; null only when the heap is exhausted.
void* xAnimAlloc(uint32_t size);
