#pragma once
// Immediate-mode drawing: screen-space (2D) and transformed (3D) vertices.
#include "sdk/rw/rw_types.h"

enum RwPrimitiveType {
    rwPRIMTYPENAPRIMTYPE = 0,
    rwPRIMTYPELINELIST = 1,
    rwPRIMTYPEPOLYLINE = 2,
    rwPRIMTYPETRILIST = 3,
    rwPRIMTYPETRISTRIP = 4,
    rwPRIMTYPETRIFAN = 5,
    rwPRIMTYPEPOINTLIST = 6,
};

typedef RwUInt16 RwImVertexIndex;

// Screen position in pixels of the current camera's raster, screen depth
// (near 0 to far 1), reciprocal camera depth, colour 0xAARRGGBB, texture
// coordinates.
struct RwIm2DVertex {
    RwReal x, y, z, rhw;
    RwUInt32 emissiveColor;
    RwReal u, v;
};

inline void RwIm2DVertexSetScreenX(RwIm2DVertex* v, RwReal x) { v->x = x; }
inline void RwIm2DVertexSetScreenY(RwIm2DVertex* v, RwReal y) { v->y = y; }
inline void RwIm2DVertexSetScreenZ(RwIm2DVertex* v, RwReal z) { v->z = z; }
inline void RwIm2DVertexSetRecipCameraZ(RwIm2DVertex* v, RwReal rhw) { v->rhw = rhw; }
inline void RwIm2DVertexSetU(RwIm2DVertex* v, RwReal u, RwReal) { v->u = u; }
inline void RwIm2DVertexSetV(RwIm2DVertex* v, RwReal t, RwReal) { v->v = t; }
inline void RwIm2DVertexSetIntRGBA(RwIm2DVertex* v, RwUInt8 r, RwUInt8 g, RwUInt8 b, RwUInt8 a) {
    v->emissiveColor = RWRGBALONG(r, g, b, a);
}

RwReal RwIm2DGetNearScreenZ();
RwReal RwIm2DGetFarScreenZ();
RwBool RwIm2DRenderPrimitive(RwPrimitiveType type, RwIm2DVertex* vertices, RwInt32 count);
RwBool RwIm2DRenderIndexedPrimitive(RwPrimitiveType type, RwIm2DVertex* vertices, RwInt32 count,
                                    RwImVertexIndex* indices, RwInt32 numIndices);

enum RwIm3DTransformFlags {
    rwIM3D_VERTEXUV = 0x01,
    rwIM3D_ALLOPAQUE = 0x02,
    rwIM3D_NOCLIP = 0x04,
    rwIM3D_VERTEXXYZ = 0x08,
    rwIM3D_VERTEXRGBA = 0x10,
};

struct RwIm3DVertex {
    RwV3d objVertex;
    RwV3d objNormal;
    RwUInt32 color;  // 0xAARRGGBB
    RwReal u, v;
};

inline void RwIm3DVertexSetPos(RwIm3DVertex* v, RwReal x, RwReal y, RwReal z) { v->objVertex = {x, y, z}; }
inline void RwIm3DVertexSetNormal(RwIm3DVertex* v, RwReal x, RwReal y, RwReal z) { v->objNormal = {x, y, z}; }
inline void RwIm3DVertexSetU(RwIm3DVertex* v, RwReal u) { v->u = u; }
inline void RwIm3DVertexSetV(RwIm3DVertex* v, RwReal t) { v->v = t; }
inline void RwIm3DVertexSetRGBA(RwIm3DVertex* v, RwUInt8 r, RwUInt8 g, RwUInt8 b, RwUInt8 a) {
    v->color = RWRGBALONG(r, g, b, a);
}

// Takes the vertices (kept by the caller until RwIm3DEnd) and the object
// matrix (null: world space); null when there is no current camera.
void* RwIm3DTransform(RwIm3DVertex* vertices, RwUInt32 count, RwMatrix* ltm, RwUInt32 flags);
RwBool RwIm3DRenderPrimitive(RwPrimitiveType type);
RwBool RwIm3DRenderIndexedPrimitive(RwPrimitiveType type, RwImVertexIndex* indices, RwInt32 numIndices);
RwBool RwIm3DEnd();

struct GXQuadCorner;
// The stand-in's own drawers: quads in world space (four corners each, in
// turn around it), drawn as RwIm3DTransform of their corners with colours and
// coordinates and an indexed list of the triangles (a, b, c) (a, c, d) would
// draw them; false when there is no current camera.
RwBool rwIm3DRenderQuads(const GXQuadCorner* corners, RwInt32 quads);
