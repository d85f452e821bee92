/*
 * Allocates textures, converts TGA pixels into them and rearranges linear images into the tiled
 * order the graphics processor reads. A TGA file passes from the header check to load, which
 * expands the pixels to RGBA in the scratch area, tiles them into the new map and writes the data
 * cache back. Blocks come from the heap in pGCMemx, and while that is null no map can be created.
 */
#include <initializer_list>
#include "launcher/gfx/gfx_nativemap.h"

#include <cstring>

#include "launcher/memx.h"
#include "sdk/os/os.h"
#include "sdk/os/os_cache.h"

sMEMX* pGCMemx = nullptr;

namespace {

// Also keeps the 32-bit size sums small: 1024 x 1024 RGBA8 is 4 MiB.
constexpr s32 kMaxTgaSide = 1024;

// The alignment must be a power of two for the mask to work; alignUp(5, 4) is 8.
u32 alignUp(u32 v, u32 a) { return (v + a - 1) & ~(a - 1); }

// Texel bytes of an RGBA8 texture, whole 4 x 4 tiles.
u32 paddedRGBA8Size(s32 w, s32 h) { return alignUp(u32(w), 4) * alignUp(u32(h), 4) * 4; }

// Shared by the three pixel formats. Returns null on failure, with the map released again if the
// scratch area cannot be locked. Row order is kept as given, with no vertical flip.
sGCMap* load(s32 w, s32 h, const u8* pixels, GFX_TGA_KIND kind) {
    if (!pixels || w <= 0 || h <= 0 || w > kMaxTgaSide || h > kMaxTgaSide) {
        OSReport("image: size %dx%d refused\n", int(w), int(h));
        return nullptr;
    }
    // The conversion runs in the scratch area: it must fit what is free.
    const u32 convert = paddedRGBA8Size(w, h);
    if (convert > memxScratchAvailable()) {
        OSReport("image: %dx%d does not fit the scratch area\n", int(w), int(h));
        return nullptr;
    }
    sGCMap* map = gfxCreateNativeMap(0, paddedRGBA8Size(w, h), 0);
    if (!map) return nullptr;
    GXInitTexObj(&map->m_TexObj, map->m_pTexels, u16(w), u16(h), GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    u8* rgba = static_cast<u8*>(memxScratchLock(0));
    if (!rgba) {
        void* block = map->m_pTexels;
        memxFree(block, pGCMemx);
        return nullptr;
    }
    const u32 n = u32(w) * u32(h);
    const u32 step = kind == GFX_TGA_RGBA ? 4 : 3;
    for (u32 i = 0; i < n; ++i) {
        const u8* p = pixels + i * step;
        u8* t = rgba + i * 4;
        if (kind == GFX_TGA_I8) {
            // The weights follow the blue, green, red byte order and add up to 1000, so white
            // stays 255 and pure green becomes 149.
            const int y = int((114 * p[0] + 587 * p[1] + 299 * p[2]) / 1000.0);
            t[0] = t[1] = t[2] = u8(y);
            t[3] = 255;
        } else {
            t[0] = p[2];
            t[1] = p[1];
            t[2] = p[0];
            t[3] = kind == GFX_TGA_RGBA ? p[3] : 255;
        }
    }
    gc_sys_WriteImage_RGBA8(rgba, u16(w), u16(h), static_cast<u8*>(map->m_pTexels));
    memxScratchUnlock(rgba);
    DCStoreRange(map->m_pTexels, paddedRGBA8Size(w, h));
    return map;
}

}  // namespace

// Texels, optional alpha texels and the record share one block that starts at m_pTexels, so
// freeing that pointer releases the map too. The texel contents are left unset.
sGCMap* gfxCreateNativeMap(int, u32 texelSize, u32 alphaSize) {
    if (!pGCMemx) return nullptr;
    // Puts the alpha texels at a multiple of 32 bytes from the block start: 100 texel bytes are
    // rounded up to 128.
    if (alphaSize) texelSize = alignUp(texelSize, 32);
    // The record follows the texels, at a host-aligned place.
    const u32 recordAt = alignUp(texelSize + alphaSize, alignof(sGCMap));
    u8* block = static_cast<u8*>(memxAllocate(recordAt + sizeof(sGCMap), __FILE__, "map", __LINE__, pGCMemx));
    if (!block) return nullptr;
    sGCMap* map = reinterpret_cast<sGCMap*>(block + recordAt);
    std::memset(map, 0, sizeof *map);
    map->m_pTexels = block;
    map->m_pAlphaTexels = alphaSize ? block + texelSize : nullptr;
    return map;
}

sGCMap* gfxCreateMapFromTGA_RGB(s32 w, s32 h, const u8* pixels) { return load(w, h, pixels, GFX_TGA_RGB); }
sGCMap* gfxCreateMapFromTGA_RGBA(s32 w, s32 h, const u8* pixels) { return load(w, h, pixels, GFX_TGA_RGBA); }
sGCMap* gfxCreateMapFromTGA_I8(s32 w, s32 h, const u8* pixels) { return load(w, h, pixels, GFX_TGA_I8); }

bool gfxCheckTGA(const u8* f, u32 size, u32 bpp, s32* w, s32* h, const u8** pixels) {
    if (!f || size < 18) return false;
    const u32 idLength = f[0];
    if (f[1] != 0 || f[2] != 2 || f[16] != bpp || (bpp != 24 && bpp != 32)) return false;
    // Sizes are read as little-endian signed values, so 0x8000 and above turn negative and are
    // refused below.
    const s32 width = s16(f[12] | f[13] << 8), height = s16(f[14] | f[15] << 8);
    if (width <= 0 || height <= 0 || width > kMaxTgaSide || height > kMaxTgaSide) return false;
    // Computed in 64 bits so that it cannot wrap. A 64 x 64 image at 24 bits with no id field
    // needs 18 + 12288 = 12306 bytes.
    const u64 need = 18ull + idLength + u64(width) * u64(height) * (bpp / 8);
    if (need > size) return false;
    *w = width;
    *h = height;
    *pixels = f + 18 + idLength;
    return true;
}

sGCMap* gfxCreateMapFromTGAFile(const u8* file, u32 size, GFX_TGA_KIND kind) {
    s32 w = 0, h = 0;
    const u8* pixels = nullptr;
    if (!gfxCheckTGA(file, size, kind == GFX_TGA_RGBA ? 32 : 24, &w, &h, &pixels)) {
        OSReport("image: not a usable TGA image (%u bytes)\n", unsigned(size));
        return nullptr;
    }
    return load(w, h, pixels, kind);
}

// Binds a bare map with one stage; its alpha texels, if present, are not used.
void gc_sys_KVR_SetCurrentMapSlot(sGCMap* map) {
    GXSetNumTevStages(1);
    if (!map) {
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        return;
    }
    if (map->m_pTexels) GXLoadTexObj(&map->m_TexObj, GX_TEXMAP0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
}

void gc_sys_WriteImage_RGBA8(const u8* src, u16 w, u16 h, u8* dst) {
    const u32 tilesX = (w + 3u) / 4u;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            const u8* p = src + (size_t(y) * w + x) * 4;
            // A 4 x 4 tile takes 64 bytes: alpha and red pairs in the first 32, green and blue
            // pairs in the rest. For w = 8, pixel (5, 2) is in tile 1 with i = 9, so its bytes go
            // to 82, 83, 114 and 115. The target must have room for whole tiles.
            u8* tile = dst + ((y / 4) * tilesX + x / 4) * 64;
            const u32 i = (y % 4) * 4 + x % 4;
            tile[2 * i] = p[3];
            tile[2 * i + 1] = p[0];
            tile[32 + 2 * i] = p[1];
            tile[32 + 2 * i + 1] = p[2];
        }
}

void gc_sys_WriteImage_A8(const u8* src, u16 w, u16 h, u8* dst) {
    const u32 tilesX = (w + 7u) / 8u;
    // Tiles are 8 x 4 texels of one byte, 32 bytes each. For w = 16, pixel (9, 5) is in tile 3 and
    // lands at 96 + 8 + 1 = 105.
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) dst[((y / 4) * tilesX + x / 8) * 32 + (y % 4) * 8 + x % 8] = src[size_t(y) * w + x];
}
