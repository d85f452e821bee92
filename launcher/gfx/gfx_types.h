#pragma once
// Records shared across the graphics library.
#include "launcher/gfx/gfx_math.h"
#include "sdk/gx/gx.h"

struct sMEMX;

// A full vertex. DrawTriangleEx reads the fourth colour byte as a
// transparency (sends 255 minus it); the other users send it as alpha.
struct sGFXVECTORex {
    float x, y, z;
    float u, v;
    u8 r, g, b, a;
};

// The colour-table vertex: the index picks an entry of the colour table.
struct sGFXVECTOR {
    float x, y, z;
    u8 unused[8];
    u8 index;
    u8 pad[3];
};
static_assert(sizeof(sGFXVECTOR) == sizeof(sGFXVECTORex));

// The native texture map: texels, optional alpha texels, then this record,
// all in one heap block that begins at the texels.
struct sGCMap {
    GXTexObj m_TexObj;
    GXTexObj m_AlphaTexObj;
    void* m_pTexels;
    void* m_pAlphaTexels;
};

struct Def_GC_MAPSLOT {
    s16 m_Width, m_Height;
    u32 m_AverageColor;
    u8 m_SurfaceType;
    sGCMap* m_pMap;
    u8 m_NumRegions;
    s16* m_pRegions;  // m_NumRegions x (x0, y0, x1, y1)
    u8* m_pVisMask;   // one bit per texel, or null
    u8 m_Flags;       // 0x04 alpha texture, 0x10 from description flag 0x1000
    u8 m_Flags2;      // what GetMapSlotFlags returns
};

struct sGDBMAP {
    u16 m_Width, m_Height;
    u16 m_Format;
    u16 m_Flags;
    sGCMap* m_pMap;
    u8 m_NumRegions;
    s16* m_pRegions;
    u32 m_SurfaceType;
    u32 m_AverageColor;
    u8* m_pVisMask;
    u32 m_VisMaskSize;
    const void* m_pFontRecord;  // for font slots: the record image to copy
};

struct sGFXDYNMAP {
    u32 m_Kind;  // 1: paletted with separate alpha
    const u8* m_pIndices;
    const u8* m_pAlpha;
    const u8* m_pPalette;  // 3 bytes an entry
};

struct sGFXUV {
    float u, v;
};
struct sGFXFXMAPID {
    u8 id[4];
};

struct sGFXVIEWPORT {
    s32 x, y, clipWidth, clipHeight, displayWidth, displayHeight, viewportWidth, viewportHeight;
};

struct sGFXBLURCTRL {
    u8 alpha, r, g, b;
    float uScale, vScale;
    float angle;
    u32 additive;
};

struct sGFXFONTPARAM {
    u8 spacing;
    float scale;
};

// One glyph entry of a bitmap font (entry i stands for character i + 32).
struct sGFXGLYPH {
    u16 x;
    u8 width;
    u8 glyph;
    u8 page;
    u8 unused;
};

struct sGFXFONT {
    u16 m_TexWidth;
    u16 m_Height;
    sGFXGLYPH m_Glyphs[256];
    Def_GC_MAPSLOT* m_pPages;
    u32 m_NumPages;
};

struct sZJQBOUNDVOL {
    MTH_VECTOR3 centre;
    float radius;
};
struct sZJQENGINECONFIG {
    u32 unused;
};

enum GFX_TEXT_JUSTIF { GFX_JUSTIF_LEFT = 0, GFX_JUSTIF_CENTER = 1, GFX_JUSTIF_RIGHT = 2 };
enum GFX_RENDERMODEL { GFX_RM_OPAQUE = 0, GFX_RM_ALPHA = 1, GFX_RM_ADDITIVE = 2 };
typedef int GFX_RENDER_ENVIRO;

typedef void (*GFXPERFCALLBACK)();
typedef void (*GFXPLASMACALLBACK)(unsigned long);

// Colours passed as one value are 0xRRGGBBAA.
inline u8 gfxRed(u32 c) { return u8(c >> 24); }
inline u8 gfxGreen(u32 c) { return u8(c >> 16); }
inline u8 gfxBlue(u32 c) { return u8(c >> 8); }
inline u8 gfxAlpha(u32 c) { return u8(c); }
