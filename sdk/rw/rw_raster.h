#pragma once
// Rasters (images the graphics processor draws into or samples) and textures
// with their dictionaries.
#include <vector>

#include "sdk/gx/gx_types.h"
#include "sdk/rw/rw_types.h"

enum RwRasterType {
    rwRASTERTYPENORMAL = 0x00,
    rwRASTERTYPEZBUFFER = 0x01,
    rwRASTERTYPECAMERA = 0x02,
    rwRASTERTYPETEXTURE = 0x04,
    rwRASTERTYPECAMERATEXTURE = 0x05,
    rwRASTERTYPEMASK = 0x07,
};
enum RwRasterFormat {
    rwRASTERFORMATDEFAULT = 0x0000,
    rwRASTERFORMAT1555 = 0x0100,
    rwRASTERFORMAT565 = 0x0200,
    rwRASTERFORMAT4444 = 0x0300,
    rwRASTERFORMAT8888 = 0x0500,
    rwRASTERFORMAT888 = 0x0600,
    rwRASTERFORMATPAL4 = 0x2000,
    rwRASTERFORMATPAL8 = 0x4000,
    rwRASTERFORMATAUTOMIPMAP = 0x1000,
    rwRASTERFORMATMIPMAP = 0x8000,
    rwRASTERFORMATMASK = 0x0F00,
};

// The graphics processor's view of a texture raster.
struct RwRasterPlatformExt {
    RwBool present;
    RwUInt32 gxFormat;  // GX texture format number
    RwUInt32 tlutFormat;
};

struct RwRaster {
    RwRaster* parent;
    RwInt32 width, height, depth, stride;
    RwUInt8 type;
    RwUInt8 flags;
    RwUInt16 format;  // RwRasterFormat bits
    RwInt32 originX, originY;  // place in the frame buffer for camera rasters
    RwRasterPlatformExt ext;
    std::vector<RwUInt8> texels;    // GX layout: the base level, then each smaller level
    RwInt32 numLevels;              // levels in texels (1 without mipmaps)
    std::vector<RwUInt16> palette;  // GX palette entries
    GXTexObj texObj;
    GXTlutObj tlutObj;
};

RwRaster* RwRasterCreate(RwInt32 width, RwInt32 height, RwInt32 depth, RwInt32 flags);
RwBool RwRasterDestroy(RwRaster* raster);
RwInt32 RwRasterGetWidth(const RwRaster* r);
RwInt32 RwRasterGetHeight(const RwRaster* r);
RwInt32 RwRasterGetDepth(const RwRaster* r);
RwInt32 RwRasterGetType(const RwRaster* r);
RwInt32 RwRasterGetFormat(const RwRaster* r);
// Gives a raster texels of a GX format (and palette for the indexed formats);
// false for a size that does not fit the data.
RwBool rwRasterSetTexels(RwRaster* r, RwUInt32 gxFormat, const void* texels, size_t size, const RwUInt16* palette,
                         RwUInt32 paletteEntries, RwUInt32 tlutFormat);
// Binds a texture raster to texture map 0 (none: untextured drawing).
void rwRasterBindTexture(RwRaster* r, RwBool linear, GXTexWrapMode wrapU, GXTexWrapMode wrapV);
// The same under a texture filter mode (RwTextureFilterMode): the mipmap modes
// choose among the raster's levels by the level of detail, other rasters
// filter their base level only.
void rwRasterBindTextureFilter(RwRaster* r, RwInt32 filterMode, GXTexWrapMode wrapU, GXTexWrapMode wrapV);
// Fills the smaller levels of a mipmapped raster from its base level (2x2
// averages, in the raster's own format; indexed formats take the nearest
// palette entry). Returns the level count; 1 when the raster is not square
// powers of two or its format cannot be written.
RwInt32 rwRasterBuildMipLevels(RwRaster* r);
// Level-of-detail bias of every texture bound from now on (negative: sharper).
void rwRasterSetLodBias(RwReal bias);
RwReal rwRasterGetLodBias();

enum RwTextureFilterMode {
    rwFILTERNAFILTERMODE = 0,
    rwFILTERNEAREST = 1,
    rwFILTERLINEAR = 2,
    rwFILTERMIPNEAREST = 3,
    rwFILTERMIPLINEAR = 4,
    rwFILTERLINEARMIPNEAREST = 5,
    rwFILTERLINEARMIPLINEAR = 6,
};
enum RwTextureAddressMode { rwTEXTUREADDRESSNATEXTUREADDRESS = 0, rwTEXTUREADDRESSWRAP = 1, rwTEXTUREADDRESSMIRROR = 2, rwTEXTUREADDRESSCLAMP = 3, rwTEXTUREADDRESSBORDER = 4 };

constexpr int rwTEXTUREBASENAMELENGTH = 32;
struct RwTexDictionary;

struct RwTexture {
    RwRaster* raster;
    RwTexDictionary* dict;
    RwChar name[rwTEXTUREBASENAMELENGTH];
    RwChar mask[rwTEXTUREBASENAMELENGTH];
    RwUInt32 filterAddressing;  // filter in bits 0-7, u address 8-11, v address 12-15
    RwInt32 refCount;
};

struct RwTexDictionary {
    std::vector<RwTexture*> textures;
};

typedef RwTexture* (*RwTextureCallBack)(RwTexture* texture, void* data);

RwTexture* RwTextureCreate(RwRaster* raster);
// Drops one reference; the last one destroys the texture and its raster.
RwBool RwTextureDestroy(RwTexture* texture);
RwTexture* RwTextureAddRef(RwTexture* texture);
RwTexture* RwTextureSetName(RwTexture* texture, const RwChar* name);
RwTexture* RwTextureSetMaskName(RwTexture* texture, const RwChar* name);
const RwChar* RwTextureGetName(const RwTexture* texture);
const RwChar* RwTextureGetMaskName(const RwTexture* texture);
RwRaster* RwTextureGetRaster(const RwTexture* texture);
RwTexture* RwTextureSetRaster(RwTexture* texture, RwRaster* raster);
RwTexture* RwTextureSetFilterMode(RwTexture* texture, RwTextureFilterMode mode);
RwTextureFilterMode RwTextureGetFilterMode(const RwTexture* texture);
RwTexture* RwTextureSetAddressingU(RwTexture* texture, RwTextureAddressMode mode);
RwTexture* RwTextureSetAddressingV(RwTexture* texture, RwTextureAddressMode mode);
RwTextureAddressMode RwTextureGetAddressingU(const RwTexture* texture);
RwTextureAddressMode RwTextureGetAddressingV(const RwTexture* texture);
// Looks a name up through the read callback, else in the current dictionary.
RwTexture* RwTextureRead(const RwChar* name, const RwChar* maskName);

RwTexDictionary* RwTexDictionaryCreate();
// Destroys the dictionary and drops its reference on every texture in it.
RwBool RwTexDictionaryDestroy(RwTexDictionary* dict);
RwTexture* RwTexDictionaryAddTexture(RwTexDictionary* dict, RwTexture* texture);
RwTexture* RwTexDictionaryRemoveTexture(RwTexture* texture);
RwTexture* RwTexDictionaryFindNamedTexture(RwTexDictionary* dict, const RwChar* name);
const RwTexDictionary* RwTexDictionaryForAllTextures(const RwTexDictionary* dict, RwTextureCallBack cb, void* data);
RwTexDictionary* RwTexDictionarySetCurrent(RwTexDictionary* dict);
RwTexDictionary* RwTexDictionaryGetCurrent();
