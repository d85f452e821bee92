#pragma once
// Memx heaps (best fit over a free list, splitting, lazy merging), the one
// scratch area for short-lived conversion buffers, and the frame memory.
#include "sdk/os/os_types.h"

struct sMEMX {
    u8* m_pBase;        // managed area
    u8* m_pFreeList;    // first free block header, or null
    u32 m_NumBlocks;    // free and used blocks tiling the area
    u32 m_Alignment;    // power of two
    u32 m_AlignMask;
    u32 m_Size;
    u32 m_Used;         // bookkeeping only (see memxFree)
    const char* m_pName;
};

inline constexpr u32 kMemxHeaderSize = 12;

void memxInitialize(sMEMX* heap, void* base, u32 size, u32 alignment, const char* name);
void* memxAllocate(u32 size, const char* file, const char* label, int line, sMEMX* heap);
// Ignores null, foreign, misaligned and already freed pointers.
void memxFree(void*& ptr, sMEMX* heap);
// Sum of the usable sizes of the free blocks.
u32 memxFreeBytes(const sMEMX* heap);
// Usable size of an allocated block (0 for a pointer that is not one).
u32 memxBlockSize(const void* ptr, const sMEMX* heap);
// True when ptr is the start of a block of this heap that is in use.
bool memxOwns(const void* ptr, const sMEMX* heap);

void memxScratchCreate(void* base, u32 size);
void* memxScratchLock(u32 size);
void memxScratchUnlock(void* ptr);
u32 memxScratchAvailable();
void* memxScratchBase();
u32 memxScratchSize();
// Forgets the scratch area (tests).
void memxScratchDestroy();

struct sMEMFRAME {
    u32 m_Zero;
    u8* m_pBase;
    u32 m_Size;
    u32 m_LastFrameUsed;
    u32 m_CurrentUsed;
    u32 m_FrameNumber;
    u32 m_Stat;
};
extern sMEMFRAME gMemFrame;

void memFrame_Initialize(void* base, u32 size);
void memFrame_SwitchFrame();
void memFrame_ResetStats();
