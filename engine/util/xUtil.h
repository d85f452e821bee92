#pragma once
#include "engine/math/xMath.h"

#include <cstdint>

// Shared start and stop: only the first start does work.
int xUtilStartup();
int xUtilShutdown();

// CRC-32 of the save files: polynomial 0x04C11DB7, most significant bit first,
// start 0xFFFFFFFF, no final inversion.
uint32_t xUtil_crc_init();
uint32_t xUtil_crc_update(uint32_t crc, const char* data, int length);

// A four-character code as text for diagnostics. Modes 4 and 5 write the bytes
// low to high, mode 6 both orders split by "/"; each mode has its own buffer.
char* xUtil_idtag2string(uint32_t tag, int mode);

int xUtil_yesno(float probability);
// One entry of the list chosen uniformly at random (null for an empty list).
template <class T>
const T* xUtil_select(const T* list, int count);
void xUtil_wtadjust(float* weights, int count, float total);

template <class T>
const T* xUtil_select(const T* list, int count) {
    return count > 0 ? &list[xrand() % uint32_t(count)] : nullptr;
}
