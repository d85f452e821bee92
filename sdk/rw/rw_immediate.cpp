/*
 * Draws screen-space and world-space vertices straight through GX. Each draw checks its arguments,
 * sets up the pipeline, loads its matrices and then sends position, colour and texture
 * coordinates, the layout setupPipeline declares. The 2D calls take their vertices directly, while
 * the RwIm3D draws use what RwIm3DTransform left in sIm3D, as often as wanted until RwIm3DEnd
 * clears it. 3D triangle lists go out in batches, and indexed ones have neighbouring triangles
 * joined into quads where the indices allow.
 */
#include "sdk/rw/rw_immediate.h"

#include <cstring>

#include "sdk/gx/gx.h"
#include "sdk/gx/gx_batch.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/rw_renderstate.h"

namespace {

// What RwIm3DTransform hands to the 3D draws. The vertices stay the caller's, while the matrix is
// copied. A null vertices pointer means nothing is open; otherwise count is at least 1, so vertex
// 0 exists as the fallback for an index out of range.
struct Im3D {
    RwIm3DVertex* vertices = nullptr;
    RwUInt32 count = 0;
    RwMatrix matrix;
    bool hasMatrix = false;
    RwUInt32 flags = 0;
};
Im3D sIm3D;

bool primitiveOf(RwPrimitiveType t, GXPrimitive* out) {
    switch (t) {
        case rwPRIMTYPELINELIST: *out = GX_LINES; return true;
        case rwPRIMTYPEPOLYLINE: *out = GX_LINESTRIP; return true;
        case rwPRIMTYPETRILIST: *out = GX_TRIANGLES; return true;
        case rwPRIMTYPETRISTRIP: *out = GX_TRIANGLESTRIP; return true;
        case rwPRIMTYPETRIFAN: *out = GX_TRIANGLEFAN; return true;
        case rwPRIMTYPEPOINTLIST: *out = GX_POINTS; return true;
        default: return false;
    }
}

// Judges by format alone, not by the texels. In the paletted formats the palette entries carry the
// colour, so the palette's format decides.
bool rasterHasAlpha(const RwRaster* r) {
    if (!r || !r->ext.present) return false;
    switch (r->ext.gxFormat) {
        case GX_TF_RGBA8: case GX_TF_RGB5A3: case GX_TF_IA8: case GX_TF_IA4: return true;
        case GX_TF_C4: case GX_TF_C8: return r->ext.tlutFormat != GX_TL_RGB565;
        default: return false;
    }
}

// Vertex layout and one combining stage for vertex-coloured, optionally textured drawing.
void setupPipeline(bool textured, bool cullable) {
    const RwRaster* raster = rwRenderStateCurrent().raster;
    // A missing raster turns texturing off here, so the stage below passes the vertex colour
    // through instead of sampling a map.
    textured = textured && raster && raster->ext.present;
    rwRenderStateApply(cullable, textured && rasterHasAlpha(raster));
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    // Texture coordinates are declared even for untextured drawing, because send2D and send3D
    // write them for each vertex; a mismatch would make GX read the vertex stream out of step.
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, textured ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, textured ? GX_TEXMAP0 : GX_TEXMAP_NULL,
                  GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, textured ? GX_MODULATE : GX_PASSCLR);
}

void sendColor(RwUInt32 argb, bool opaque) {
    // 0x80FF4020 goes out as red FF, green 40, blue 20 and alpha 80, or alpha FF when opaque.
    GXColor4u8(static_cast<u8>(argb >> 16), static_cast<u8>(argb >> 8), static_cast<u8>(argb),
               opaque ? 255 : static_cast<u8>(argb >> 24));
}

void begin2D() {
    RwCamera* cam = RwCameraGetCurrentCamera();
    f32 w = 640, h = 480;
    if (cam && cam->frameBuffer && cam->frameBuffer->width > 0) {
        w = static_cast<f32>(cam->frameBuffer->width);
        h = static_cast<f32>(cam->frameBuffer->height);
    }
    // Pixels of the raster to the view volume; the screen depth is the depth.
    Mtx44 p;
    std::memset(p, 0, sizeof(p));
    // With w 640, x at 0, 320 and 640 maps to -1, 0 and 1. The y scale is negative because screen
    // y runs downwards: 0 gives 1 and h gives -1. Depth 0 to 1 becomes -1 to 0, the clip range GX
    // uses.
    p[0][0] = 2.0f / w, p[0][3] = -1.0f;
    p[1][1] = -2.0f / h, p[1][3] = 1.0f;
    p[2][2] = 1.0f, p[2][3] = -1.0f;
    p[3][3] = 1.0f;
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

void send2D(const RwIm2DVertex& v) {
    GXPosition3f32(v.x, v.y, v.z);
    sendColor(v.emissiveColor, false);
    GXTexCoord2f32(v.u, v.v);
}

void send3D(const RwIm3DVertex& v) {
    GXPosition3f32(v.objVertex.x, v.objVertex.y, v.objVertex.z);
    // Without vertex colours white is sent, which leaves a modulated texture unchanged;
    // rwIM3D_ALLOPAQUE then has no effect.
    if (sIm3D.flags & rwIM3D_VERTEXRGBA) sendColor(v.color, (sIm3D.flags & rwIM3D_ALLOPAQUE) != 0);
    else GXColor4u8(255, 255, 255, 255);
    GXTexCoord2f32(v.u, v.v);
}

const RwIm3DVertex& indexed(RwImVertexIndex i) { return sIm3D.vertices[i < sIm3D.count ? i : 0]; }

// The corner as send3D sends it; flags: the vertices' (read once by the caller,
// as the corners' byte stores could alias them).
[[gnu::always_inline]] inline void cornerOf(const RwIm3DVertex& v, RwUInt32 flags, GXQuadCorner& c) {
    c.x = v.objVertex.x, c.y = v.objVertex.y, c.z = v.objVertex.z;
    c.s = v.u, c.t = v.v;
    if (flags & rwIM3D_VERTEXRGBA) {
        const RwUInt32 argb = v.color;
        c.r = static_cast<u8>(argb >> 16), c.g = static_cast<u8>(argb >> 8), c.b = static_cast<u8>(argb);
        c.a = (flags & rwIM3D_ALLOPAQUE) ? 255 : static_cast<u8>(argb >> 24);
    } else {
        c.r = c.g = c.b = c.a = 255;
    }
}

// Whether the two triangles at indices i are (a, b, c) (a, c, d), the quad a b
// c d, which the processor draws as just those triangles.
bool quadAt(const RwImVertexIndex* t, RwInt32 i, RwInt32 n) { return i + 6 <= n && t[i + 3] == t[i] && t[i + 4] == t[i + 2]; }

// Whether the two triangles at indices i are (a, b, c) (d, a, b), sharing the
// edge a b: the quad a c b d, whose halves are those triangles, the first
// turned (so only where nothing is culled).
bool pairAt(const RwImVertexIndex* t, RwInt32 i, RwInt32 n, bool culled) {
    // Indices 5 6 7 8 5 6 match and become the quad 5 7 6 8, whose halves are (5, 7, 6) and (5, 6,
    // 8). The first is (5, 6, 7) wound the other way, so with culling on the wrong side would
    // show.
    return !culled && i + 6 <= n && t[i + 4] == t[i] && t[i + 5] == t[i + 1];
}

constexpr RwInt32 kBatch = 128;  // quads or triangles a batch

// An indexed triangle list in order: its triangles in pairs that make quads
// go to the processor as quads, the others as triangles, in batches.
void drawTriangleList(const RwImVertexIndex* idx, RwInt32 n) {
    // Sized for quads, 512 corners; a full batch of triangles needs 384 of them.
    GXQuadCorner batch[kBatch * 4];
    // The indices of a quad's corners, and of a pair's, among its six.
    static constexpr int kQuad[4] = {0, 1, 2, 5}, kPair[4] = {0, 2, 1, 3};
    const RwUInt32 flags = sIm3D.flags;
    auto at = [vertices = sIm3D.vertices, count = sIm3D.count](RwImVertexIndex k) -> const RwIm3DVertex& {
        return vertices[k < count ? k : 0];  // as indexed
    };
    const bool culled = rwRenderStateCurrent().cull != rwCULLMODECULLNONE;
    RwInt32 i = 0;
    // n must be a multiple of 3, since the triangle loop reads three indices a step. Each pass
    // makes headway: if no quad starts at i, at least one triangle is taken.
    while (i < n) {
        RwInt32 quads = 0;
        for (; quads < kBatch; ++quads, i += 6) {
            GXQuadCorner* o = batch + quads * 4;
            if (quadAt(idx, i, n)) {
                for (int k = 0; k < 4; ++k) cornerOf(at(idx[i + kQuad[k]]), flags, o[k]);
            } else if (pairAt(idx, i, n, culled)) {
                for (int k = 0; k < 4; ++k) cornerOf(at(idx[i + kPair[k]]), flags, o[k]);
            } else {
                break;
            }
        }
        if (quads) {
            gxDrawQuadBatch(GX_VTXFMT7, batch, static_cast<u32>(quads));
            continue;
        }
        RwInt32 tris = 0;
        // Stops where the next quad can start, so the batches keep the order of the list, which
        // matters for blending.
        for (; tris < kBatch && i < n && !quadAt(idx, i, n) && !pairAt(idx, i, n, culled); ++tris, i += 3)
            for (int k = 0; k < 3; ++k) cornerOf(at(idx[i + k]), flags, batch[tris * 3 + k]);
        gxDrawTriangleBatch(GX_VTXFMT7, batch, static_cast<u32>(tris));
    }
}

// A plain triangle list, in batches.
void drawTriangles(const RwIm3DVertex* v, RwUInt32 count) {
    GXQuadCorner batch[kBatch * 3];
    const RwUInt32 flags = sIm3D.flags;
    // Leftover vertices that make no full triangle are dropped: a count of 7 draws two triangles.
    for (RwUInt32 first = 0; first + 3 <= count;) {
        RwUInt32 tris = 0;
        for (; tris < kBatch && first + 3 <= count; ++tris, first += 3)
            for (int k = 0; k < 3; ++k) cornerOf(v[first + k], flags, batch[tris * 3 + k]);
        gxDrawTriangleBatch(GX_VTXFMT7, batch, tris);
    }
}

}  // namespace

RwReal RwIm2DGetNearScreenZ() { return 0.0f; }
RwReal RwIm2DGetFarScreenZ() { return 1.0f; }

RwBool RwIm2DRenderPrimitive(RwPrimitiveType type, RwIm2DVertex* vertices, RwInt32 count) {
    GXPrimitive prim;
    // GXBegin takes a 16-bit vertex count, hence the 0xFFFF limit.
    if (!vertices || count <= 0 || count > 0xFFFF || !primitiveOf(type, &prim)) return 0;
    setupPipeline(true, false);
    begin2D();
    GXBegin(prim, GX_VTXFMT7, static_cast<u16>(count));
    for (RwInt32 i = 0; i < count; ++i) send2D(vertices[i]);
    GXEnd();
    // begin2D replaced the projection and the 3D draws here set none themselves, so the camera's
    // has to be loaded again after the draw.
    rwCameraReloadProjection();
    return 1;
}

RwBool RwIm2DRenderIndexedPrimitive(RwPrimitiveType type, RwIm2DVertex* vertices, RwInt32 count,
                                    RwImVertexIndex* indices, RwInt32 numIndices) {
    GXPrimitive prim;
    if (!vertices || !indices || numIndices <= 0 || numIndices > 0xFFFF || !primitiveOf(type, &prim)) return 0;
    setupPipeline(true, false);
    begin2D();
    GXBegin(prim, GX_VTXFMT7, static_cast<u16>(numIndices));
    for (RwInt32 i = 0; i < numIndices; ++i)
        send2D(vertices[indices[i] < count ? indices[i] : 0]);
    GXEnd();
    rwCameraReloadProjection();
    return 1;
}

// Nothing is transformed or drawn yet; the call only records its arguments. A failed call leaves
// the state of an earlier one as it was.
void* RwIm3DTransform(RwIm3DVertex* vertices, RwUInt32 count, RwMatrix* ltm, RwUInt32 flags) {
    if (!vertices || count == 0 || !RwCameraGetCurrentCamera()) return nullptr;
    sIm3D.vertices = vertices;
    sIm3D.count = count;
    sIm3D.hasMatrix = ltm != nullptr;
    if (ltm) sIm3D.matrix = *ltm;
    sIm3D.flags = flags;
    return vertices;
}

RwBool RwIm3DRenderPrimitive(RwPrimitiveType type) {
    GXPrimitive prim;
    if (!sIm3D.vertices || sIm3D.count > 0xFFFF || !primitiveOf(type, &prim)) return 0;
    setupPipeline((sIm3D.flags & rwIM3D_VERTEXUV) != 0, true);
    rwCameraLoadModelMatrix(sIm3D.hasMatrix ? &sIm3D.matrix : nullptr);
    if (prim == GX_TRIANGLES) {
        drawTriangles(sIm3D.vertices, sIm3D.count);
        return 1;
    }
    GXBegin(prim, GX_VTXFMT7, static_cast<u16>(sIm3D.count));
    for (RwUInt32 i = 0; i < sIm3D.count; ++i) send3D(sIm3D.vertices[i]);
    GXEnd();
    return 1;
}

RwBool RwIm3DRenderIndexedPrimitive(RwPrimitiveType type, RwImVertexIndex* indices, RwInt32 numIndices) {
    GXPrimitive prim;
    if (!sIm3D.vertices || !indices || numIndices <= 0 || numIndices > 0xFFFF || !primitiveOf(type, &prim)) return 0;
    setupPipeline((sIm3D.flags & rwIM3D_VERTEXUV) != 0, true);
    rwCameraLoadModelMatrix(sIm3D.hasMatrix ? &sIm3D.matrix : nullptr);
    if (prim == GX_TRIANGLES) {
        // The remainder is cut so that drawTriangleList sees whole triangles: 8 indices draw 6.
        drawTriangleList(indices, numIndices - numIndices % 3);
        return 1;
    }
    GXBegin(prim, GX_VTXFMT7, static_cast<u16>(numIndices));
    for (RwInt32 i = 0; i < numIndices; ++i) send3D(indexed(indices[i]));
    GXEnd();
    return 1;
}

// Leaves sIm3D alone, so it can be called between RwIm3DTransform and RwIm3DEnd. The corners carry
// their own colours and coordinates, so the vertex flags play no part.
RwBool rwIm3DRenderQuads(const GXQuadCorner* corners, RwInt32 quads) {
    if (!corners || quads <= 0 || !RwCameraGetCurrentCamera()) return 0;
    setupPipeline(true, true);
    rwCameraLoadModelMatrix(nullptr);
    gxDrawQuadBatch(GX_VTXFMT7, corners, static_cast<u32>(quads));
    return 1;
}

RwBool RwIm3DEnd() {
    // Clearing the pointer makes later RwIm3D draws return 0. The matrix and flags may stay, as
    // the next RwIm3DTransform sets hasMatrix and flags afresh.
    sIm3D.vertices = nullptr;
    sIm3D.count = 0;
    return 1;
}
