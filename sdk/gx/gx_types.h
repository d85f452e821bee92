/*
 * Gives the graphics interface its shared vocabulary: constants that select formats, matrices,
 * stages and tests, and plain structs that carry settings between calls. A texture's path shows
 * how they combine: GXInitTexObj fills a GXTexObj, GXInitTexObjCI and GXInitTexObjLOD refine it,
 * and GXLoadTexObj decodes it and copies its sampling settings into a texture map. Palettes travel
 * separately, from a GXTlutObj through GXLoadTlut into a numbered slot, which must be filled
 * before an indexed texture naming it is loaded.
 */
#pragma once
// Scalar types and enumerations of the graphics processor interface. The
// numbers callers rely on (texture formats, TEV operations, channel ids, cull
// modes, null coordinate/map ids) are fixed; the rest are this
// implementation's own.
#include "sdk/gx/gx_misc.h"
#include "sdk/os/os_types.h"

// A byte, not a bool: storing an int narrows it modulo 256, so 0x100 becomes GX_FALSE.
typedef u8 GXBool;
constexpr GXBool GX_FALSE = 0;
constexpr GXBool GX_TRUE = 1;
constexpr GXBool GX_DISABLE = 0;
constexpr GXBool GX_ENABLE = 1;

struct GXColor {
    u8 r, g, b, a;
};
// Signed 16-bit channels hold negative values and values above 255; the type itself does not
// enforce a ten-bit range.
struct GXColorS10 {
    s16 r, g, b, a;
};

enum GXPrimitive {
    GX_POINTS = 0,
    GX_LINES,
    GX_LINESTRIP,
    GX_TRIANGLES,
    GX_TRIANGLESTRIP,
    GX_TRIANGLEFAN,
    GX_QUADS,
};

enum GXVtxFmt { GX_VTXFMT0 = 0, GX_VTXFMT1, GX_VTXFMT2, GX_VTXFMT3, GX_VTXFMT4, GX_VTXFMT5, GX_VTXFMT6, GX_VTXFMT7, GX_MAX_VTXFMT };

enum GXAttr {
    GX_VA_PNMTXIDX = 0,
    GX_VA_TEX0MTXIDX,
    GX_VA_TEX1MTXIDX,
    GX_VA_TEX2MTXIDX,
    GX_VA_TEX3MTXIDX,
    GX_VA_TEX4MTXIDX,
    GX_VA_TEX5MTXIDX,
    GX_VA_TEX6MTXIDX,
    GX_VA_TEX7MTXIDX,
    GX_VA_POS,
    GX_VA_NRM,
    GX_VA_CLR0,
    GX_VA_CLR1,
    GX_VA_TEX0,
    GX_VA_TEX1,
    GX_VA_TEX2,
    GX_VA_TEX3,
    GX_VA_TEX4,
    GX_VA_TEX5,
    GX_VA_TEX6,
    GX_VA_TEX7,
    GX_POS_MTX_ARRAY,
    GX_NRM_MTX_ARRAY,
    GX_TEX_MTX_ARRAY,
    GX_LIGHT_ARRAY,
    GX_VA_NBT,
    GX_VA_MAX_ATTR,
    GX_VA_NULL = 0xFF,
};

enum GXAttrType { GX_NONE = 0, GX_DIRECT, GX_INDEX8, GX_INDEX16 };

// Numbers repeat because their meaning depends on the attribute: 1 is XYZ for a position but NBT
// for a normal. One switch cannot list both names.
enum GXCompCnt {
    GX_POS_XY = 0,
    GX_POS_XYZ = 1,
    GX_NRM_XYZ = 0,
    GX_NRM_NBT = 1,
    GX_CLR_RGB = 0,
    GX_CLR_RGBA = 1,
    GX_TEX_S = 0,
    GX_TEX_ST = 1,
};

// Two numberings share this enum, numeric and colour: 3 is GX_S16 for coordinates and GX_RGBA4 for
// colours.
enum GXCompType {
    GX_U8 = 0,
    GX_S8 = 1,
    GX_U16 = 2,
    GX_S16 = 3,
    GX_F32 = 4,
    GX_RGB565 = 0,
    GX_RGB8 = 1,
    GX_RGBX8 = 2,
    GX_RGBA4 = 3,
    GX_RGBA6 = 4,
    GX_RGBA8 = 5,
};

// Matrix slots: position/normal matrices in steps of 3, texture matrices from 30.
enum GXPosNrmMtx {
    GX_PNMTX0 = 0, GX_PNMTX1 = 3, GX_PNMTX2 = 6, GX_PNMTX3 = 9, GX_PNMTX4 = 12,
    GX_PNMTX5 = 15, GX_PNMTX6 = 18, GX_PNMTX7 = 21, GX_PNMTX8 = 24, GX_PNMTX9 = 27,
};
enum GXTexMtx {
    // Matrix n starts at 30 + 3n, so GX_TEXMTX9 takes 57 to 59 and GX_IDENTITY follows without
    // overlapping it.
    GX_TEXMTX0 = 30, GX_TEXMTX1 = 33, GX_TEXMTX2 = 36, GX_TEXMTX3 = 39, GX_TEXMTX4 = 42,
    GX_TEXMTX5 = 45, GX_TEXMTX6 = 48, GX_TEXMTX7 = 51, GX_TEXMTX8 = 54, GX_TEXMTX9 = 57,
    GX_IDENTITY = 60,
};
enum GXPTTexMtx { GX_PTIDENTITY = 125 };
enum GXTexMtxType { GX_MTX3x4 = 0, GX_MTX2x4 = 1 };

enum GXProjectionType { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 };

enum GXTexCoordID {
    GX_TEXCOORD0 = 0, GX_TEXCOORD1, GX_TEXCOORD2, GX_TEXCOORD3,
    GX_TEXCOORD4, GX_TEXCOORD5, GX_TEXCOORD6, GX_TEXCOORD7,
    GX_MAX_TEXCOORD,
    GX_TEXCOORD_NULL = 0xFF,
};
enum GXTexMapID {
    GX_TEXMAP0 = 0, GX_TEXMAP1, GX_TEXMAP2, GX_TEXMAP3,
    GX_TEXMAP4, GX_TEXMAP5, GX_TEXMAP6, GX_TEXMAP7,
    // GXLoadTexObj ignores ids from here up, which also covers GX_TEXMAP_NULL.
    GX_MAX_TEXMAP,
    GX_TEXMAP_NULL = 0xFF,
};
enum GXTexGenType { GX_TG_MTX3x4 = 0, GX_TG_MTX2x4 = 1 };
enum GXTexGenSrc {
    GX_TG_POS = 0, GX_TG_NRM,
    GX_TG_TEX0, GX_TG_TEX1, GX_TG_TEX2, GX_TG_TEX3, GX_TG_TEX4, GX_TG_TEX5, GX_TG_TEX6, GX_TG_TEX7,
    GX_TG_COLOR0, GX_TG_COLOR1,
};

enum GXChannelID {
    GX_COLOR0 = 0, GX_COLOR1 = 1, GX_ALPHA0 = 2, GX_ALPHA1 = 3,
    GX_COLOR0A0 = 4, GX_COLOR1A1 = 5, GX_COLOR_ZERO = 6,
    GX_COLOR_NULL = 0xFF,
};
enum GXColorSrc { GX_SRC_REG = 0, GX_SRC_VTX = 1 };
enum GXDiffuseFn { GX_DF_NONE = 0, GX_DF_SIGN, GX_DF_CLAMP };
enum GXAttnFn { GX_AF_SPEC = 0, GX_AF_SPOT, GX_AF_NONE };
// One bit per light, so a set is an OR: lights 0 and 2 give 0x05, and GX_LIGHT_NULL is the empty
// set.
enum GXLightID {
    GX_LIGHT0 = 0x01, GX_LIGHT1 = 0x02, GX_LIGHT2 = 0x04, GX_LIGHT3 = 0x08,
    GX_LIGHT4 = 0x10, GX_LIGHT5 = 0x20, GX_LIGHT6 = 0x40, GX_LIGHT7 = 0x80,
    GX_LIGHT_NULL = 0,
};

enum GXTevStageID {
    GX_TEVSTAGE0 = 0, GX_TEVSTAGE1, GX_TEVSTAGE2, GX_TEVSTAGE3, GX_TEVSTAGE4, GX_TEVSTAGE5,
    GX_TEVSTAGE6, GX_TEVSTAGE7, GX_TEVSTAGE8, GX_TEVSTAGE9, GX_TEVSTAGE10, GX_TEVSTAGE11,
    GX_TEVSTAGE12, GX_TEVSTAGE13, GX_TEVSTAGE14, GX_TEVSTAGE15, GX_MAX_TEVSTAGE,
};
// Preset stage set-ups; the numbers are the ones callers pass.
enum GXTevMode { GX_MODULATE = 0, GX_DECAL = 1, GX_BLEND = 2, GX_REPLACE = 3, GX_PASSCLR = 4 };
enum GXTevColorArg {
    GX_CC_CPREV = 0, GX_CC_APREV, GX_CC_C0, GX_CC_A0, GX_CC_C1, GX_CC_A1, GX_CC_C2, GX_CC_A2,
    GX_CC_TEXC, GX_CC_TEXA, GX_CC_RASC, GX_CC_RASA, GX_CC_ONE, GX_CC_HALF, GX_CC_KONST, GX_CC_ZERO,
};
enum GXTevAlphaArg {
    GX_CA_APREV = 0, GX_CA_A0, GX_CA_A1, GX_CA_A2, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO,
};
enum GXTevOp { GX_TEV_ADD = 0, GX_TEV_SUB = 1 };
enum GXTevBias { GX_TB_ZERO = 0, GX_TB_ADDHALF, GX_TB_SUBHALF };
enum GXTevScale { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2, GX_CS_SCALE_4, GX_CS_DIVIDE_2 };
enum GXTevRegID { GX_TEVPREV = 0, GX_TEVREG0, GX_TEVREG1, GX_TEVREG2 };
enum GXTevKColorID { GX_KCOLOR0 = 0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3 };
// Constant selectors: fractions 8/8 .. 1/8, then the four constant registers.
enum GXTevKColorSel {
    // Selector n from 0 to 7 means (8 - n)/8: GX_TEV_KCSEL_3_8 is 5, giving 3/8.
    GX_TEV_KCSEL_1 = 0, GX_TEV_KCSEL_7_8, GX_TEV_KCSEL_3_4, GX_TEV_KCSEL_5_8,
    GX_TEV_KCSEL_1_2, GX_TEV_KCSEL_3_8, GX_TEV_KCSEL_1_4, GX_TEV_KCSEL_1_8,
    GX_TEV_KCSEL_K0 = 12, GX_TEV_KCSEL_K1, GX_TEV_KCSEL_K2, GX_TEV_KCSEL_K3,
};
enum GXTevKAlphaSel {
    GX_TEV_KASEL_1 = 0, GX_TEV_KASEL_7_8, GX_TEV_KASEL_3_4, GX_TEV_KASEL_5_8,
    GX_TEV_KASEL_1_2, GX_TEV_KASEL_3_8, GX_TEV_KASEL_1_4, GX_TEV_KASEL_1_8,
    GX_TEV_KASEL_K0_A = 12, GX_TEV_KASEL_K1_A, GX_TEV_KASEL_K2_A, GX_TEV_KASEL_K3_A,
};

enum GXCullMode { GX_CULL_NONE = 0, GX_CULL_FRONT = 1, GX_CULL_BACK = 2, GX_CULL_ALL = 3 };

// The numbers combine as bits, less 1, equal 2, greater 4: GX_LEQUAL is 1 + 2 = 3 and GX_NEQUAL is
// 1 + 4 = 5.
enum GXCompare {
    GX_NEVER = 0, GX_LESS, GX_EQUAL, GX_LEQUAL, GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS,
};
enum GXAlphaOp { GX_AOP_AND = 0, GX_AOP_OR, GX_AOP_XOR, GX_AOP_XNOR };

enum GXBlendMode { GX_BM_NONE = 0, GX_BM_BLEND, GX_BM_LOGIC, GX_BM_SUBTRACT };
// As a source factor, the colour factors read the destination colour; as a
// destination factor they read the source colour (the only useful reading).
enum GXBlendFactor {
    GX_BL_ZERO = 0, GX_BL_ONE, GX_BL_SRCCLR, GX_BL_INVSRCCLR,
    GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA,
    GX_BL_DSTCLR = GX_BL_SRCCLR, GX_BL_INVDSTCLR = GX_BL_INVSRCCLR,
};
// Each number is a truth table: bit 0 is the result for source 1 and destination 1, bit 1 for 1
// and 0, bit 2 for 0 and 1, bit 3 for 0 and 0. GX_LO_XOR is therefore 2 + 4 = 6.
enum GXLogicOp {
    GX_LO_CLEAR = 0, GX_LO_AND, GX_LO_REVAND, GX_LO_COPY, GX_LO_INVAND, GX_LO_NOOP,
    GX_LO_XOR, GX_LO_OR, GX_LO_NOR, GX_LO_EQUIV, GX_LO_INV, GX_LO_REVOR,
    GX_LO_INVCOPY, GX_LO_INVOR, GX_LO_NAND, GX_LO_SET,
};

// Fog kinds; the first four numbers match the middleware's fog types.
enum GXFogType { GX_FOG_NONE = 0, GX_FOG_LIN = 1, GX_FOG_EXP = 2, GX_FOG_EXP2 = 3, GX_FOG_REVEXP = 4, GX_FOG_REVEXP2 = 5 };

enum GXTexFmt {
    GX_TF_I4 = 0x0,
    GX_TF_I8 = 0x1,
    GX_TF_IA4 = 0x2,
    GX_TF_IA8 = 0x3,
    GX_TF_RGB565 = 0x4,
    GX_TF_RGB5A3 = 0x5,
    GX_TF_RGBA8 = 0x6,
    GX_TF_CMPR = 0xE,
    GX_TF_Z8 = 0x11,
    GX_TF_Z16 = 0x13,
    GX_TF_Z24X8 = 0x16,
    GX_CTF_A8 = 0x27,
};
// GXInitTexObjCI casts these to GXTexFmt, so their values must not collide with that enum's.
enum GXCITexFmt { GX_TF_C4 = 0x8, GX_TF_C8 = 0x9, GX_TF_C14X2 = 0xA };
enum GXTlutFmt { GX_TL_IA8 = 0, GX_TL_RGB565 = 1, GX_TL_RGB5A3 = 2 };
enum GXTlut { GX_TLUT0 = 0, GX_TLUT1, GX_TLUT2, GX_TLUT3, GX_TLUT4, GX_TLUT5, GX_TLUT6, GX_TLUT7, GX_MAX_TLUT };
enum GXTexWrapMode { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 };
// Order matters: GXLoadTexObj treats minification filters from GX_NEAR_MIP_NEAR up as mipmapped.
enum GXTexFilter { GX_NEAR = 0, GX_LINEAR, GX_NEAR_MIP_NEAR, GX_LIN_MIP_NEAR, GX_NEAR_MIP_LIN, GX_LIN_MIP_LIN };
enum GXAnisotropy { GX_ANISO_1 = 0, GX_ANISO_2, GX_ANISO_4 };

enum GXPixelFmt { GX_PF_RGB8_Z24 = 0, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16, GX_PF_Z24 };
enum GXZFmt16 { GX_ZC_LINEAR = 0, GX_ZC_NEAR, GX_ZC_MID, GX_ZC_FAR };


// Does not own the image, which must stay readable for each load. GXInitTexObj zeroes the whole
// struct, so palette, filter and LOD settings have to come after it.
struct GXTexObj {
    void* image;
    u16 width, height;
    u32 format;
    u8 wrapS, wrapT;
    u8 mipmap;
    u8 isCI;
    u8 minFilter, magFilter;
    // Only the low four bits pick the palette slot.
    u32 tlut;
    // maxLod also limits how many levels are decoded: 2.0 on a mipmapped 64x64 texture gives
    // three, 64, 32 and 16 wide. GXInitTexObj leaves it at 0, meaning the base only.
    f32 minLod, maxLod, lodBias;
};

struct GXTlutObj {
    // GXLoadTlut keeps this pointer rather than copying the entries, so the memory must outlive
    // later loads of textures using the slot.
    void* data;
    u32 format;
    u16 entries;
};

struct GXLightObj {
    f32 pos[3];
    f32 dir[3];
    GXColor color;
    // Angle and distance attenuation coefficients, read under GX_AF_SPOT.
    f32 a[3];
    f32 k[3];
};

// Copying this copies the pointer, not the buffer behind it.
struct GXFifoObj {
    void* base;
    u32 size;
};
