/*
 * Manages interleaved vertex buffers: works out where each attribute lies, obtains or adopts the
 * memory and points GX at the arrays. vbCreate comes first; vertices are then written through
 * vbLock, with m_Used kept by the writer, and vbSet selects the buffer for drawing. vbReset
 * empties it for refilling and vbFree ends its use. Functions that return int give 0 for success
 * and 1 for failure.
 */
#include <initializer_list>
#include "launcher/gfx/gfx_vbuffer.h"

#include <cstring>

#include "launcher/memx.h"
#include "sdk/gx/gx.h"

namespace {

struct Layout {
    u32 format, a, b;
};

Layout layout(u32 format, u8 compression) {
    // Both kinds of normal feed the same GX array, so the plain normal gives way to NBT.
    if (format & VB_NBT) format &= ~VB_NRM;
    const u32 a = (compression == 0 || compression == 2 || compression == 3 || compression == 6 || compression == 7);
    const u32 b = compression == 8;
    return {format, a, b};
}

// Bytes each attribute adds, in vertex order.
struct Attr {
    u32 bit;
    u32 Def_VertexBuffer::*offset;
};
// The order of this table fixes the order in memory, as vbCreate adds up the offsets along it.
constexpr Attr kAttrs[] = {{VB_POS, &Def_VertexBuffer::m_OffPos},     {VB_NRM, &Def_VertexBuffer::m_OffNrm},
                           {VB_CLR, &Def_VertexBuffer::m_OffClr},     {VB_TEX0, &Def_VertexBuffer::m_OffTex0},
                           {VB_TEX1, &Def_VertexBuffer::m_OffTex1},   {VB_NBT, &Def_VertexBuffer::m_OffNbt},
                           {VB_POSMTX, &Def_VertexBuffer::m_OffPosMtx}, {VB_TEXMTX, &Def_VertexBuffer::m_OffTexMtx}};

u32 attrBytes(u32 bit, const Layout& l) {
    const bool compressed = l.a || l.b;
    switch (bit) {
    case VB_POS: return 12;
    case VB_NRM: return compressed ? 4 : 12;
    case VB_CLR: return 4;
    case VB_TEX0: return l.a ? 4 : 8;
    case VB_TEX1: return l.b ? 4 : 8;
    case VB_NBT: return compressed ? 9 : 36;
    // The two matrix attributes end up here.
    default: return 48;
    }
}

// Position, normal, colour and one texture coordinate take 12 + 4 + 4 + 4 = 24 bytes with
// compression 0, and 12 + 12 + 4 + 8 = 36 with compression 1.
u32 vertexSize(const Layout& l) {
    u32 n = 0;
    for (const Attr& a : kAttrs)
        if (l.format & a.bit) n += attrBytes(a.bit, l);
    return n;
}

}  // namespace

int vbCreate(Def_VertexBuffer* vb, u32 count, u32 format, u8 compression, sMEMX* heap, u8* memory, u32 memoryBytes) {
    if (!vb || !heap) return 1;
    const Layout l = layout(format, compression);
    // Wipes the record without freeing anything, so a buffer in use must go through vbFree first
    // or its memory is lost.
    std::memset(vb, 0, sizeof *vb);
    vb->m_Format = l.format;
    vb->m_CompressedA = l.a;
    vb->m_CompressedB = l.b;
    vb->m_Capacity = count;
    vb->m_pHeap = heap;
    u32 offset = 0;
    for (const Attr& a : kAttrs) {
        if (!(l.format & a.bit)) continue;
        vb->*a.offset = offset;
        offset += attrBytes(a.bit, l);
        vb->m_Size += count * attrBytes(a.bit, l);
    }
    // A buffer needs room for at least one vertex of a non-empty layout.
    if (count == 0 || offset == 0) return 1;
    vb->m_Stride = vb->m_Size / count;
    if (memory && memoryBytes) {
        vb->m_pData = memory;
        // With memory from the caller, its size sets the capacity instead of count: 1000 bytes at
        // a stride of 24 hold 41 vertices, and m_Size becomes 984.
        vb->m_Capacity = vbHowManyVerts(memoryBytes, format, compression);
        vb->m_Size = vb->m_Stride * vb->m_Capacity;
        vb->m_OwnsData = 0;
    } else {
        vb->m_pData = static_cast<u8*>(memxAllocate(vb->m_Size, __FILE__, "vb", __LINE__, heap));
        if (!vb->m_pData) return 1;
        vb->m_OwnsData = 1;
    }
    std::memset(vb->m_pData, 0, vb->m_Size);
    vb->m_HighWater = 0;
    return 0;
}

u32 vbHowManyVerts(u32 bytes, u32 format, u8 compression) {
    const u32 size = vertexSize(layout(format, compression));
    return size ? bytes / size : 0;
}

int vbFree(Def_VertexBuffer* vb) {
    if (!vb) return 1;
    vb->m_Format = vb->m_Capacity = vb->m_Used = vb->m_CompressedA = vb->m_CompressedB = 0;
    if (vb->m_pData) {
        // The heap marks a live buffer, which is why vbCreate demands one even when the caller
        // supplies the memory.
        if (!vb->m_pHeap) return 1;
        // Memory handed to vbCreate belongs to the caller.
        if (vb->m_OwnsData) {
            void* p = vb->m_pData;
            memxFree(p, vb->m_pHeap);
        }
        vb->m_pData = nullptr;
        vb->m_Size = vb->m_Stride = 0;
    }
    for (const Attr& a : kAttrs) vb->*a.offset = 0;
    vb->m_pHeap = nullptr;
    vb->m_OwnsData = 0;
    return 0;
}

// Only the fill count goes back to zero; the data, the layout and the high-water mark stay.
int vbReset(Def_VertexBuffer* vb) {
    if (!vb || !vb->m_pHeap) return 1;
    vb->m_Used = 0;
    return 0;
}

int vbSet(Def_VertexBuffer* vb, u16 first) {
    if (!vb) return 1;
    if (vb->m_Format == 0) return 0;
    // The vertex cache may still hold data from arrays set earlier, so it is emptied before the
    // new ones are used.
    GXInvalidateVtxCache();
    // Index 0 now refers to vertex number first, which is not checked against the capacity.
    u8* base = vb->m_pData + size_t(first) * vb->m_Stride;
    // The largest layout takes 12 + 4 + 8 + 8 + 36 + 48 + 48 = 164 bytes, so the stride fits into
    // a byte.
    const u8 stride = u8(vb->m_Stride);
    if (vb->m_Format & VB_POSMTX) GXSetArray(GX_POS_MTX_ARRAY, base + vb->m_OffPosMtx, stride);
    if (vb->m_Format & VB_TEXMTX) GXSetArray(GX_TEX_MTX_ARRAY, base + vb->m_OffTexMtx, stride);
    if (vb->m_Format & VB_POS) GXSetArray(GX_VA_POS, base + vb->m_OffPos, stride);
    if (vb->m_Format & VB_NBT) GXSetArray(GX_VA_NRM, base + vb->m_OffNbt, stride);
    else if (vb->m_Format & VB_NRM) GXSetArray(GX_VA_NRM, base + vb->m_OffNrm, stride);
    if (vb->m_Format & VB_CLR) GXSetArray(GX_VA_CLR0, base + vb->m_OffClr, stride);
    if (vb->m_Format & VB_TEX0) GXSetArray(GX_VA_TEX0, base + vb->m_OffTex0, stride);
    if (vb->m_Format & VB_TEX1) GXSetArray(GX_VA_TEX1, base + vb->m_OffTex1, stride);
    return 0;
}

int vbLock(Def_VertexBuffer* vb, u8** out) {
    if (!vb || !out || !vb->m_pData) return 1;
    *out = vb->m_pData;
    return 0;
}

int vbUnLock(Def_VertexBuffer* vb) {
    if (!vb || !vb->m_pData) return 1;
    // m_Used must be up to date before this call. The mark survives vbReset and so shows the
    // highest fill since vbCreate.
    if (vb->m_Used > vb->m_HighWater) vb->m_HighWater = vb->m_Used;
    return 0;
}
