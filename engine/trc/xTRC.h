#pragma once
// Engine side of the disc-error layer.

#include <cstdint>

// Records a disc state reported by the file layer.
void xTRCDisk(int32_t state);
