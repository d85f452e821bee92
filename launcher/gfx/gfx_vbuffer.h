#pragma once
// Interleaved vertex buffers: layout from a format mask and a compression
// code, filled by the processor and drawn through indexed vertex arrays.
#include "sdk/os/os_types.h"

struct sMEMX;

struct Def_VertexBuffer {
    u32 m_Format;
    u32 m_CompressedA, m_CompressedB;
    u32 m_Capacity;
    u32 m_Used;
    u8* m_pData;
    u32 m_Size;
    u32 m_Stride;
    u32 m_OffPos, m_OffNrm, m_OffClr, m_OffTex0, m_OffTex1, m_OffNbt, m_OffPosMtx, m_OffTexMtx;
    sMEMX* m_pHeap;
    u32 m_HighWater;
    u32 m_OwnsData;  // 1 when the block came from the heap
};

enum : u32 {
    VB_POS = 0x01,
    VB_NRM = 0x02,
    VB_CLR = 0x04,
    VB_TEX0 = 0x08,
    VB_TEX1 = 0x10,
    VB_NBT = 0x20,
    VB_POSMTX = 0x40,
    VB_TEXMTX = 0x80,
};

// Status results: 0 success, 1 failure.
int vbCreate(Def_VertexBuffer* vb, u32 count, u32 format, u8 compression, sMEMX* heap, u8* memory, u32 memoryBytes);
u32 vbHowManyVerts(u32 bytes, u32 format, u8 compression);
int vbFree(Def_VertexBuffer* vb);
int vbReset(Def_VertexBuffer* vb);
int vbSet(Def_VertexBuffer* vb, u16 first);
int vbLock(Def_VertexBuffer* vb, u8** out);
int vbUnLock(Def_VertexBuffer* vb);
