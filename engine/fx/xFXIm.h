#pragma once
// The shared immediate-mode vertex buffer (480 vertices) that the effects
// fill from its start and flush before it would overflow.
#include "platform/particles/iParMgr.h"
#include "sdk/rw/rw_immediate.h"

inline RwIm3DVertex* xFXImVerts() {
    if (!gRenderBuffer.vertices) iRenderInit();
    return gRenderBuffer.vertices;
}
inline constexpr int kFXImMax = kRenderMaxVertices;

// Transforms and draws `count` vertices of the buffer as one primitive
// (positions, colours, texture coordinates, no matrix); a failed transform
// drops them.
inline void xFXImFlush(RwIm3DVertex* v, int count, RwPrimitiveType type) {
    if (count <= 0) return;
    if (RwIm3DTransform(v, static_cast<RwUInt32>(count), nullptr,
                        rwIM3D_VERTEXUV | rwIM3D_VERTEXRGBA | rwIM3D_VERTEXXYZ)) {
        RwIm3DRenderPrimitive(type);
        RwIm3DEnd();
    }
}
inline void xFXImSet(RwIm3DVertex& v, const xVec3& p, uint8_t r, uint8_t g, uint8_t b, uint8_t a, float u,
                     float t) {
    RwIm3DVertexSetPos(&v, p.x, p.y, p.z);
    RwIm3DVertexSetNormal(&v, 0, 1, 0);
    RwIm3DVertexSetRGBA(&v, r, g, b, a);
    RwIm3DVertexSetU(&v, u);
    RwIm3DVertexSetV(&v, t);
}
