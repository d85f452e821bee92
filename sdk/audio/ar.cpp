/*
 * Models auxiliary audio memory as one host buffer with a stack allocator on top. ARInit takes the
 * caller's slot table, ARAlloc pushes blocks at sTop and ARFree pops the newest. ARStartDMA
 * reaches the bytes through the range check in ARHostMemory.
 */
#include "sdk/audio/ar.h"

#include <cstring>
#include <vector>

namespace {
std::vector<uint8_t> sMemory;
uint32_t* sSlots = nullptr;
uint32_t sSlotCount = 0;
uint32_t sUsed = 0;
uint32_t sTop = AR_BASE;
std::vector<uint32_t> sLengths;
bool sInit = false;
}  // namespace

uint32_t ARInit(uint32_t* stackIndexAddr, uint32_t numEntries) {
    // The buffer is created once, so a second ARInit empties the stack but keeps the bytes.
    if (sMemory.empty()) sMemory.assign(AR_SIZE, 0);
    // The table stays the caller's: it must outlive its use here, and ARFree reads addresses back
    // from it.
    sSlots = stackIndexAddr;
    sSlotCount = stackIndexAddr ? numEntries : 0;
    sLengths.assign(sSlotCount, 0);
    sUsed = 0;
    sTop = AR_BASE;
    sInit = true;
    return AR_BASE;
}

bool ARCheckInit() { return sInit; }

void ARReset() {
    sInit = false;
    sUsed = 0;
    sTop = AR_BASE;
}

uint32_t ARAlloc(uint32_t length) {
    if (!sInit || sUsed >= sSlotCount) return 0;
    // Rounds up to a multiple of 32, so 33 becomes 64. A length near the 32-bit limit wraps to 0,
    // which the next test catches.
    uint32_t rounded = (length + 31u) & ~31u;
    if (rounded < length || rounded > AR_SIZE - sTop) return 0;
    uint32_t addr = sTop;
    sSlots[sUsed] = addr;
    sLengths[sUsed] = rounded;
    ++sUsed;
    sTop += rounded;
    return addr;
}

uint32_t ARFree(uint32_t* length) {
    if (!sInit || sUsed == 0) {
        if (length) *length = 0;
        return 0;
    }
    --sUsed;
    uint32_t addr = sSlots[sUsed];
    if (length) *length = sLengths[sUsed];
    sTop = addr;
    return addr;
}

uint32_t ARGetBaseAddress() { return AR_BASE; }
uint32_t ARGetSize() { return AR_SIZE; }

uint8_t* ARHostMemory(uint32_t addr, uint32_t length) {
    // Testing addr first keeps the subtraction from wrapping, as addr + length could.
    if (sMemory.empty() || addr > AR_SIZE || length > AR_SIZE - addr) return nullptr;
    return sMemory.data() + addr;
}

void ARStartDMA(uint32_t type, void* mainmem, uint32_t aram, uint32_t length) {
    uint8_t* host = ARHostMemory(aram, length);
    if (!host || !mainmem) return;
    if (type == ARAM_DIR_MRAM_TO_ARAM)
        std::memcpy(host, mainmem, length);
    else
        std::memcpy(mainmem, host, length);
}
