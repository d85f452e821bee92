#pragma once
// Engine side of the disc-error layer.

#include <cstdint>

// Records a disc state reported by the file layer.
void xTRCDisk(int32_t state);

// Blocks needed and free last handed to the memory-card no-space message.
extern int32_t bad_card_needed;
extern int32_t bad_card_available;
