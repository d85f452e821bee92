/*
 * Creates and destroys rasters, gives them texels in GX layout and binds them to texture map 0.
 * RwRasterCreate fills a texture raster with zeros through rwRasterSetTexels, the call that can
 * later replace them with an image. That call copies texels and palette into the raster and builds
 * GX objects that point into those copies. Binding works on a temporary copy of the texture
 * object, which takes the wrap and filter modes and the shared level-of-detail bias.
 */
#include "sdk/rw/rw_raster.h"

#include <algorithm>
#include <cstring>

#include "sdk/gx/gx.h"
#include "sdk/gx/gx_texconv.h"

namespace {

// The GX format a texture raster of this depth and format holds.
RwUInt32 gxFormatFor(RwInt32 depth, RwInt32 flags) {
    // The 565, 1555 and 4444 codes decide before the palette bits are looked at. Flags of 0x4000
    // have no such code and reach the PAL8 test, giving GX_TF_C8.
    switch (flags & rwRASTERFORMATMASK) {
        case rwRASTERFORMAT565: return GX_TF_RGB565;
        case rwRASTERFORMAT1555:
        case rwRASTERFORMAT4444: return GX_TF_RGB5A3;
        default: break;
    }
    if (flags & rwRASTERFORMATPAL8) return GX_TF_C8;
    if (flags & rwRASTERFORMATPAL4) return GX_TF_C4;
    return depth == 16 ? GX_TF_RGB5A3 : GX_TF_RGBA8;
}

}  // namespace

RwRaster* RwRasterCreate(RwInt32 width, RwInt32 height, RwInt32 depth, RwInt32 flags) {
    // Zero sizes pass: they give a raster without texels, which the bind functions ignore.
    if (width < 0 || height < 0 || width > 4096 || height > 4096) return nullptr;
    RwRaster* r = rwHostNew<RwRaster>();
    if (!r) return nullptr;
    r->parent = r;
    r->width = width;
    r->height = height;
    r->depth = depth;
    r->type = static_cast<RwUInt8>(flags & 0x07);
    r->flags = 0;
    // Keeps the palette and mipmap bits as well as the colour code. rwRasterSetTexels reads the
    // mipmap bit from here and the size from width and height, so these are set before it is
    // called.
    r->format = static_cast<RwUInt16>(flags & 0xFF00);
    r->originX = r->originY = 0;
    r->numLevels = 1;
    r->ext = {0, 0, GX_TL_RGB5A3};
    std::memset(&r->texObj, 0, sizeof(r->texObj));
    std::memset(&r->tlutObj, 0, sizeof(r->tlutObj));
    if ((r->type == rwRASTERTYPETEXTURE || r->type == rwRASTERTYPECAMERATEXTURE) && width > 0 && height > 0) {
        // A camera texture is full colour with alpha unless it asks for 565.
        const bool camera565 = (flags & rwRASTERFORMATMASK) == rwRASTERFORMAT565;
        RwUInt32 fmt = r->type != rwRASTERTYPECAMERATEXTURE ? gxFormatFor(depth, flags)
                       : camera565                           ? static_cast<RwUInt32>(GX_TF_RGB565)
                                                             : static_cast<RwUInt32>(GX_TF_RGBA8);
        std::vector<RwUInt8> zero(gxtex::levelSize(fmt, static_cast<u32>(width), static_cast<u32>(height)), 0);
        // C4 indexes 16 colours, the other indexed formats get 256, and direct colour gets no
        // palette.
        std::vector<RwUInt16> pal(gxtex::isIndexed(fmt) ? (fmt == GX_TF_C4 ? 16 : 256) : 0, 0);
        rwRasterSetTexels(r, fmt, zero.data(), zero.size(), pal.data(), static_cast<RwUInt32>(pal.size()), GX_TL_RGB5A3);
    }
    // Comes after rwRasterSetTexels, which may have changed depth. A 64 wide 565 texture asked for
    // at depth 32 is now at 16, so its stride is 128; a C4 one at depth 4 rounds up to one byte a
    // pixel.
    r->stride = width * ((depth + 7) / 8);
    return r;
}

RwBool RwRasterDestroy(RwRaster* raster) {
    if (!raster) return 0;
    // The texture cache may still hold texels from this memory, which a later raster could be
    // given at the same address.
    if (!raster->texels.empty()) GXInvalidateTexAll();
    rwHostDelete(raster);
    return 1;
}

RwInt32 RwRasterGetWidth(const RwRaster* r) { return r->width; }
RwInt32 RwRasterGetHeight(const RwRaster* r) { return r->height; }
RwInt32 RwRasterGetDepth(const RwRaster* r) { return r->depth; }
RwInt32 RwRasterGetType(const RwRaster* r) { return r->type; }
RwInt32 RwRasterGetFormat(const RwRaster* r) { return r->format; }

RwBool rwRasterSetTexels(RwRaster* r, RwUInt32 gxFormat, const void* texels, size_t size, const RwUInt16* palette,
                         RwUInt32 paletteEntries, RwUInt32 tlutFormat) {
    size_t need = gxtex::levelSize(gxFormat, static_cast<u32>(r->width), static_cast<u32>(r->height));
    // A refusal leaves the raster as it was. Bytes past the base level are accepted but not
    // copied.
    if (need == 0 || size < need) return 0;
    r->texels.assign(static_cast<const RwUInt8*>(texels), static_cast<const RwUInt8*>(texels) + need);
    r->ext = {1, gxFormat, tlutFormat};
    const bool ci = gxtex::isIndexed(gxFormat);
    // Direct colour formats end with an empty palette, which tells rwRasterBindTextureFilter to
    // load none. The palette pointer may then be null if ci is false.
    r->palette.assign(palette, palette + (ci ? paletteEntries : 0));
    // Needs the new texels, format and palette in place, and must run before the GX objects are
    // set up: they keep the address of the texels, which moves if the vector grows.
    r->numLevels = (r->format & rwRASTERFORMATMIPMAP) ? rwRasterBuildMipLevels(r) : 1;
    const GXBool mip = r->numLevels > 1 ? GX_TRUE : GX_FALSE;
    if (ci) {
        GXInitTexObjCI(&r->texObj, r->texels.data(), static_cast<u16>(r->width), static_cast<u16>(r->height),
                       static_cast<GXCITexFmt>(gxFormat), GX_REPEAT, GX_REPEAT, mip, 0);
        GXInitTlutObj(&r->tlutObj, r->palette.data(), static_cast<GXTlutFmt>(tlutFormat),
                      static_cast<u16>(r->palette.size()));
    } else {
        GXInitTexObj(&r->texObj, r->texels.data(), static_cast<u16>(r->width), static_cast<u16>(r->height),
                     static_cast<GXTexFmt>(gxFormat), GX_REPEAT, GX_REPEAT, mip);
    }
    // Levels count from 0, so a raster with 4 levels gets a range of 0 to 3.
    if (mip)
        GXInitTexObjLOD(&r->texObj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, static_cast<f32>(r->numLevels - 1), 0.0f,
                        GX_FALSE, GX_FALSE, GX_ANISO_1);
    // The depth passed at creation gives way to that of the GX format.
    switch (gxFormat) {
        case GX_TF_RGB565: r->depth = 16; break;
        case GX_TF_RGB5A3: case GX_TF_IA8: r->depth = 16; break;
        case GX_TF_RGBA8: r->depth = 32; break;
        case GX_TF_C8: case GX_TF_I8: case GX_TF_IA4: r->depth = 8; break;
        default: r->depth = 4; break;
    }
    return 1;
}

void rwRasterBindTexture(RwRaster* r, RwBool linear, GXTexWrapMode wrapU, GXTexWrapMode wrapV) {
    rwRasterBindTextureFilter(r, linear ? rwFILTERLINEAR : rwFILTERNEAREST, wrapU, wrapV);
}

namespace {
// Read at bind time and used for rasters with more than one level.
RwReal sLodBias = 0.0f;
}

void rwRasterSetLodBias(RwReal bias) { sLodBias = bias; }
RwReal rwRasterGetLodBias() { return sLodBias; }

void rwRasterBindTextureFilter(RwRaster* r, RwInt32 filterMode, GXTexWrapMode wrapU, GXTexWrapMode wrapV) {
    if (!r || !r->ext.present) return;
    // A copy, so the modes of this bind don't stay on the raster.
    GXTexObj obj = r->texObj;
    obj.wrapS = static_cast<u8>(wrapU);
    obj.wrapT = static_cast<u8>(wrapV);
    GXTexFilter minF = GX_LINEAR, magF = GX_LINEAR;
    switch (filterMode) {
        case rwFILTERNEAREST: minF = magF = GX_NEAR; break;
        case rwFILTERMIPNEAREST: minF = GX_NEAR_MIP_NEAR, magF = GX_NEAR; break;
        case rwFILTERMIPLINEAR: minF = GX_NEAR_MIP_LIN, magF = GX_NEAR; break;
        case rwFILTERLINEARMIPNEAREST: minF = GX_LIN_MIP_NEAR; break;
        case rwFILTERLINEARMIPLINEAR: minF = GX_LIN_MIP_LIN; break;
        default: break;
    }
    // With one level there is nothing to choose between, so a mipmap filter is cut down to its
    // plain form: rwFILTERMIPNEAREST becomes GX_NEAR for both directions. The GX mipmap filters
    // are numbered from GX_NEAR_MIP_NEAR up, which the comparison relies on.
    if (r->numLevels > 1)
        GXInitTexObjLOD(&obj, minF, magF, 0.0f, static_cast<f32>(r->numLevels - 1), sLodBias, GX_FALSE, GX_FALSE,
                        GX_ANISO_1);
    else
        GXInitTexObjFilter(&obj, minF >= GX_NEAR_MIP_NEAR ? (magF == GX_NEAR ? GX_NEAR : GX_LINEAR) : minF, magF);
    // Slot 0 is the palette slot named when rwRasterSetTexels called GXInitTexObjCI; the two must
    // agree.
    if (!r->palette.empty()) GXLoadTlut(&r->tlutObj, 0);
    GXLoadTexObj(&obj, GX_TEXMAP0);
}
