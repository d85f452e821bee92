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
// A random index below count: with weights, the first whose span of the
// running weight sum holds the draw (0 when none does); without, uniform.
int xUtil_choose_index(int count, const float* weights);
// A random element of the list (a zero value for no list or a count below 1).
template <class T>
T xUtil_choose(const T* values, int count, const float* weights);
// The same choice over a list, as a pointer to the element chosen (null for
// no list or a count below 1).
template <class T>
const T* xUtil_select(const T* list, int count, const float* weights = nullptr);
void xUtil_wtadjust(float* weights, int count, float total);

template <class T>
T xUtil_choose(const T* values, int count, const float* weights) {
    return values && count > 0 ? values[xUtil_choose_index(count, weights)] : T{};
}

template <class T>
const T* xUtil_select(const T* list, int count, const float* weights) {
    return list && count > 0 ? &list[xUtil_choose_index(count, weights)] : nullptr;
}
