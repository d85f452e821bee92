#pragma once
// Auxiliary audio memory: a host buffer addressed by 32-bit byte addresses,
// handed out as a stack of blocks.
#include <cstdint>

constexpr uint32_t AR_SIZE = 16 * 1024 * 1024;
// Addresses below this are never handed out, so 0 means "no block".
constexpr uint32_t AR_BASE = 0x4000;

enum { ARAM_DIR_MRAM_TO_ARAM = 0, ARAM_DIR_ARAM_TO_MRAM = 1 };

// `stackIndexAddr` receives the slots' block addresses; returns the first
// address user blocks start at.
uint32_t ARInit(uint32_t* stackIndexAddr, uint32_t numEntries);
bool ARCheckInit();
void ARReset();
// Returns the block's address, or 0 when no slot or no room is left.
// Lengths are rounded up to 32 bytes.
uint32_t ARAlloc(uint32_t length);
// Frees the newest block; returns its address (0 when none) and its length
// through `length` when not null.
uint32_t ARFree(uint32_t* length);
uint32_t ARGetBaseAddress();
uint32_t ARGetSize();
// Synchronous copy between main memory and auxiliary memory.
void ARStartDMA(uint32_t type, void* mainmem, uint32_t aram, uint32_t length);

// Host view of [addr, addr + length), or null when it leaves the buffer.
uint8_t* ARHostMemory(uint32_t addr, uint32_t length);
