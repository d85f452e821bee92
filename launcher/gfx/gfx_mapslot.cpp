/*
 * Keeps a table of texture slots in the shared graphics context and connects them to the texture
 * hardware. A descriptor is loaded into a slot by SetMapSlot, which takes over its native map and
 * copies its regions and visibility mask; SetMap then binds that slot for drawing. The remaining
 * methods answer questions from the stored fields, such as size, region coordinates or texel
 * visibility. A null map pointer marks a slot as free, and gc_sys_FreeMapSlot brings a slot back
 * to that state.
 */
#include <initializer_list>
#include <cstring>

#include "launcher/gfx/gfx_context.h"
#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/memx.h"
#include "sdk/os/os_cache.h"

namespace {

cGFXCONTEXT_CONSOLE* ctx() { return static_cast<cGFXCONTEXT_CONSOLE*>(pGfxContext); }

// Without a map the single stage passes the vertex colour through. With one, the texture modulates
// that colour, and a second stage is added when the slot also has an alpha map.
void bind(Def_GC_MAPSLOT* slot) {
    // A slot without a map binds no texture.
    if (!slot || !slot->m_pMap) {
        GXSetNumTevStages(1);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        return;
    }
    sGCMap* map = slot->m_pMap;
    if (map->m_pTexels) GXLoadTexObj(&map->m_TexObj, GX_TEXMAP0);
    // Both tests are needed: the flag is slot state set by SetMapSlot, while the pointer shows
    // that this map has alpha texels to load. Both stages sample with the same texture coordinate,
    // so the two images line up.
    if ((slot->m_Flags & 0x04) && map->m_pAlphaTexels) {
        GXLoadTexObj(&map->m_AlphaTexObj, GX_TEXMAP1);
        GXSetNumTevStages(2);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE1, GX_MODULATE);
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
    } else {
        GXSetNumTevStages(1);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    }
}

// Falls back to the native map heap while no graphics context exists.
sMEMX* heap2() { return ctx() ? ctx()->m_pHeap2 : pGCMemx; }

}  // namespace

void gc_sys_SetCurrentMapSlot(Def_GC_MAPSLOT* slot) { bind(slot); }

void gc_sys_FreeMapSlot(Def_GC_MAPSLOT* slot) {
    if (!slot) return;
    sMEMX* h = heap2();
    // The map record sits in the same block as its texels, as gfxCreateNativeMap lays it out, so
    // one free releases both. The pointer is read out first because the record goes away with the
    // block.
    if (slot->m_pMap) {
        void* p = slot->m_pMap->m_pTexels;
        if (h) memxFree(p, h);
        slot->m_pMap = nullptr;
    }
    if (slot->m_NumRegions && slot->m_pRegions) {
        void* p = slot->m_pRegions;
        if (h) memxFree(p, h);
    }
    if (slot->m_pVisMask) {
        void* p = slot->m_pVisMask;
        if (h) memxFree(p, h);
    }
    // Clearing the whole slot also resets its flags, size and counts, so nothing of the old map
    // carries over to the next one.
    std::memset(slot, 0, sizeof *slot);
}

// Slot number 255 means no texture; other numbers index the table directly and must be within it.
void cGFXCONTEXT_CONSOLE::SetMap(long slot) { bind(slot == 255 ? nullptr : &m_pSys->m_MapSlots[slot]); }

// A null descriptor just detaches the map pointer. Otherwise the map is moved, while regions and
// mask are copied, so the descriptor's own arrays may go away afterwards.
void cGFXCONTEXT_CONSOLE::SetMapSlot(sGDBMAP* d, long n) {
    Def_GC_MAPSLOT& s = m_pSys->m_MapSlots[n];
    if (!d) {
        s.m_pMap = nullptr;
        return;
    }
    s.m_pMap = d->m_pMap;
    // The slot now owns the map; clearing the descriptor's pointer keeps two owners from releasing
    // one block.
    d->m_pMap = nullptr;
    s.m_NumRegions = d->m_NumRegions;
    s.m_pRegions = nullptr;
    if (s.m_NumRegions) {
        // Each region is four s16 values, 8 bytes, so 3 regions take 24 bytes. When the allocation
        // fails the pointer stays null, which Region2UV checks.
        s.m_pRegions = static_cast<s16*>(memxAllocate(s.m_NumRegions * 8u, __FILE__, "regions", __LINE__, m_pHeap2));
        if (s.m_pRegions && d->m_pRegions) std::memcpy(s.m_pRegions, d->m_pRegions, s.m_NumRegions * 8u);
    }
    s.m_pVisMask = nullptr;
    if (d->m_pVisMask && d->m_VisMaskSize) {
        s.m_pVisMask = static_cast<u8*>(memxAllocate(d->m_VisMaskSize, __FILE__, "mask", __LINE__, m_pHeap2));
        if (s.m_pVisMask) std::memcpy(s.m_pVisMask, d->m_pVisMask, d->m_VisMaskSize);
    }
    s.m_Width = s16(d->m_Width);
    s.m_Height = s16(d->m_Height);
    s.m_Flags2 = 0;
    s.m_SurfaceType = u8(d->m_SurfaceType);
    s.m_AverageColor = d->m_AverageColor;
    if (d->m_Flags & 0x0801) s.m_Flags2 |= 0x04;
    if (d->m_Format == 0x40) s.m_Flags2 |= 0x80;
    if (d->m_Flags & 0x1000) s.m_Flags |= 0x10;
    // This is the bit that bind tests before it sets up the second texture stage.
    if (s.m_pMap && s.m_pMap->m_pAlphaTexels) s.m_Flags |= 0x04;
}

void cGFXCONTEXT_CONSOLE::ResetMapSlots() {
    for (Def_GC_MAPSLOT& s : m_pSys->m_MapSlots) gc_sys_FreeMapSlot(&s);
}

int cGFXCONTEXT_CONSOLE::GetNumRegion(long slot) { return m_pSys->m_MapSlots[slot].m_NumRegions; }

void cGFXCONTEXT_CONSOLE::GetMapSlotSize(long slot, long* w, long* h) {
    if (w) *w = m_pSys->m_MapSlots[slot].m_Width;
    if (h) *h = m_pSys->m_MapSlots[slot].m_Height;
}

// Returns m_Flags2, the bits derived from the descriptor, not the m_Flags that bind reads.
u8 cGFXCONTEXT_CONSOLE::GetMapSlotFlags(long slot) { return m_pSys->m_MapSlots[slot].m_Flags2; }
u8 cGFXCONTEXT_CONSOLE::GetMapSlotSurfaceType(long slot) { return m_pSys->m_MapSlots[slot].m_SurfaceType; }
u32 cGFXCONTEXT_CONSOLE::GetMapSlotAverageColor(long slot) { return m_pSys->m_MapSlots[slot].m_AverageColor; }

// Converts coordinates in place from 0-1 within a region to 0-1 across the whole map. An unknown
// region or a zero count leaves them as they were.
void cGFXCONTEXT_CONSOLE::Region2UV(long n, long region, sGFXUV* uv, long count) {
    const Def_GC_MAPSLOT& s = m_pSys->m_MapSlots[n];
    if (count == 0 || region < 0 || region >= s.m_NumRegions || !s.m_pRegions) return;
    const s16* r = s.m_pRegions + region * 4;
    const float x0 = r[0], y0 = r[1], x1 = r[2], y1 = r[3], w = s.m_Width, h = s.m_Height;
    for (long i = 0; i < count; ++i) {
        // The half texel moves the start to a texel centre. With a map 256 wide and a region from
        // 64 to 128, u = 0 becomes 64.5 / 256 and u = 1 becomes 128.5 / 256.
        uv[i].u = uv[i].u * (x1 - x0) / w + (x0 + 0.5f) / w;
        uv[i].v = uv[i].v * (y1 - y0) / h + (y0 + 0.5f) / h;
    }
}

int cGFXCONTEXT_CONSOLE::GetFreeMapSlot() {
    for (int i = 0; i < kGfxMapSlots; ++i)
        if (!m_pSys->m_MapSlots[i].m_pMap) return i;
    return -1;
}

void cGFXCONTEXT_CONSOLE::SetFxMaps(sGFXFXMAPID* ids) {
    if (ids) std::memcpy(m_pSys->m_FxMapIds, ids->id, 4);
}

// A slot number out of range leaves *out untouched, so the caller should set it beforehand.
void cGFXCONTEXT_CONSOLE::GetMapSlotPtr(long slot, long kind, void** out, long* size) {
    if (out) {
        if (kind == 1) {
            if (slot >= 0 && slot < kGfxFontSlots) *out = &m_pSys->m_FontSlots[slot];
        } else if (kind == 2) {
            if (slot >= 0 && slot < kGfxFonts) *out = &m_pSys->m_Fonts[slot];
        } else if (slot >= 0 && slot < kGfxMapSlots) {
            *out = &m_pSys->m_MapSlots[slot];
        }
    }
    if (size) *size = 32;
}

// Reports visible when there is no mask to consult. Otherwise the result is the masked bit itself,
// so test it for nonzero rather than for 1.
int cGFXCONTEXT_CONSOLE::CheckTexelVisible(long n, float u, float v) {
    if (n == 255) return 1;
    const Def_GC_MAPSLOT& s = m_pSys->m_MapSlots[n];
    if (!s.m_pVisMask || s.m_Width <= 0 || s.m_Height <= 0) return 1;
    const int w = s.m_Width, h = s.m_Height;
    // The remainder wraps coordinates beyond the map, and a negative one is moved back into range:
    // with w = 16, u = -0.5 gives -7, then 9.
    int x = int(u * (w - 1)) % w;
    if (x < 0) x += w;
    int y = int(v * (h - 1)) % h;
    if (y < 0) y += h;
    const int index = x + y * w;
    // One bit per texel, highest bit first. On a 16 x 16 mask, u = v = 0.5 gives x = y = 7 and
    // index 119, which is byte 14, lowest bit.
    return s.m_pVisMask[index >> 3] & (1 << (7 - index % 8));
}

void cGFXCONTEXT_CONSOLE::RebuildDynMap(long n, sGFXDYNMAP* src) {
    if (!src || !src->m_pPalette || !src->m_pAlpha || !src->m_pIndices) return;
    Def_GC_MAPSLOT& s = m_pSys->m_MapSlots[n];
    if (!s.m_pMap) return;
    void* texels = nullptr;
    u16 w = 0, h = 0;
    GXTexFmt fmt{};
    GXTexWrapMode ws{}, wt{};
    GXBool mip{};
    // The texture object is the source of the size, format and wrap modes, so the rebuilt texture
    // keeps those of the existing one.
    GXGetTexObjAll(&s.m_pMap->m_TexObj, &texels, &w, &h, &fmt, &ws, &wt, &mip);
    u32 size;
    // Bytes for 4, 8, 16 and 32 bits per texel: a 64 x 64 map takes 2048, 4096, 8192 or 16384. An
    // unlisted format leaves before anything is changed.
    switch (u32(fmt)) {
    case 0: case 14: size = u32(w) * h / 2; break;
    case 1: case 2: case 17: case 39: size = u32(w) * h; break;
    case 3: case 4: case 5: case 19: size = 2u * w * h; break;
    case 6: case 22: size = 4u * w * h; break;
    default: return;
    }
    if (u32(fmt) == 6 || u32(fmt) == 22) {
        u8* rgba = static_cast<u8*>(memxScratchLock(0));
        if (rgba && src->m_Kind == 1 && u32(w) * h * 4 <= memxScratchSize()) {
            for (u32 i = 0; i < u32(w) * h; ++i) {
                // Palette entries are three bytes and picked by index, whereas alpha is stored per
                // texel and not per palette entry.
                const u8* pal = src->m_pPalette + 3u * src->m_pIndices[i];
                rgba[4 * i] = pal[0];
                rgba[4 * i + 1] = pal[1];
                rgba[4 * i + 2] = pal[2];
                rgba[4 * i + 3] = src->m_pAlpha[i];
            }
            gc_sys_WriteImage_RGBA8(rgba, w, h, static_cast<u8*>(texels));
        }
        if (rgba) memxScratchUnlock(rgba);
    }
    // The graphics processor reads main memory, so texels still in the data cache must be written
    // back before drawing.
    DCStoreRange(texels, size);
    GXInitTexObj(&s.m_pMap->m_TexObj, texels, w, h, fmt, ws, wt, GX_FALSE);
}
