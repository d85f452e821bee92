/*
 * Sends triangles and lines to GX at once, and batches 2D lines to be drawn together later. The
 * Draw methods use vertex format 4 and take colours from the vertex itself or from the colour
 * table in the context. Lines passed to MapCacheAdd or tcAddLine collect in the shared batch TC,
 * which is drawn when it fills up or when MapCacheFlush or tcFlushLine is called. gc_sys_TC_Init
 * empties the batch without drawing it.
 */
#include <initializer_list>
#include "launcher/gfx/gfx_context.h"

namespace {

struct LineBatch {
    sGFXVECTORex start[128];
    sGFXVECTORex end[128];
    u32 count;
};
LineBatch TC;

void vertex(const sGFXVECTORex& v, u8 alpha, float u, float t) {
    GXPosition3f32(v.x, v.y, v.z);
    GXColor4u8(v.r, v.g, v.b, alpha);
    GXTexCoord2f32(u, t);
}

u8 tableByte(float f) { return u8(int(f)); }

// The value initialisation leaves u and v at zero, and tcFlushLine sends them that way.
sGFXVECTORex lineEnd(const MTH_VECTOR3& p, u32 c) {
    sGFXVECTORex v{};
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.r = gfxRed(c);
    v.g = gfxGreen(c);
    v.b = gfxBlue(c);
    v.a = gfxAlpha(c);
    return v;
}

}  // namespace

void cGFXCONTEXT_CONSOLE::DrawTriangleEx(sGFXVECTORex* v, long i0, long i1, long i2, char) {
    gc_sys_SetVertexType(4);
    GXBegin(GX_TRIANGLES, GX_VTXFMT4, 3);
    for (long i : {i0, i1, i2}) vertex(v[i], u8(255 - v[i].a), v[i].u, v[i].v);
    GXEnd();
}

void cGFXCONTEXT_CONSOLE::DrawTriangle(sGFXVECTOR* v, long i0, long i1, long i2) {
    gc_sys_SetVertexType(4);
    GXBegin(GX_TRIANGLES, GX_VTXFMT4, 3);
    for (long i : {i0, i1, i2}) {
        const float* c = m_pSys->m_ColorTable[v[i].index];
        GXPosition3f32(v[i].x, v[i].y, v[i].z);
        // SetColorTable has already stored 255 minus the alpha in c[3], so it must not be inverted
        // again here.
        GXColor4u8(tableByte(c[0]), tableByte(c[1]), tableByte(c[2]), tableByte(c[3]));
        GXTexCoord2f32(0.0f, 0.0f);
    }
    GXEnd();
}

void cGFXCONTEXT_CONSOLE::DrawLineEx(sGFXVECTORex* a, sGFXVECTORex* b) {
    gc_sys_SetVertexType(4);
    GXBegin(GX_LINES, GX_VTXFMT4, 2);
    vertex(*a, a->a, 0.0f, 0.0f);
    vertex(*b, b->a, 1.0f, 1.0f);
    GXEnd();
}

void cGFXCONTEXT_CONSOLE::DrawLine(sGFXVECTOR* a, sGFXVECTOR* b) {
    gc_sys_SetVertexType(4);
    GXBegin(GX_LINES, GX_VTXFMT4, 2);
    int k = 0;
    for (sGFXVECTOR* p : {a, b}) {
        const float* c = m_pSys->m_ColorTable[p->index];
        GXPosition3f32(p->x, p->y, p->z);
        // Lines ignore the table's alpha and go out with 255.
        GXColor4u8(tableByte(c[0]), tableByte(c[1]), tableByte(c[2]), 255);
        GXTexCoord2f32(float(k), float(k));
        ++k;
    }
    GXEnd();
}

void cGFXCONTEXT_CONSOLE::MapCacheAdd(const MTH_VECTOR3& p0, unsigned long c0, const MTH_VECTOR3& p1,
                                      unsigned long c1, float, unsigned char) {
    tcAddLine(p0, u32(c0), p1, u32(c1));
}

void cGFXCONTEXT_CONSOLE::MapCacheFlush() { tcFlushLine(); }

void tcAddLine(const MTH_VECTOR3& p0, u32 c0, const MTH_VECTOR3& p1, u32 c1) {
    TC.start[TC.count] = lineEnd(p0, c0);
    TC.end[TC.count] = lineEnd(p1, c1);
    // Storing the 128th line flushes and sets count back to 0, so on entry count is below 128 and
    // the slot written above exists.
    if (++TC.count >= 128) tcFlushLine();
}

// Untextured lines that replace what lies below them, in the 2D space.
void tcFlushLine() {
    if (TC.count == 0) return;
    // The wrapper remembers the last blend state, so a direct GX call here would leave its record
    // out of step with the hardware.
    GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetNumChans(1);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    // With the first three inputs at zero the stage outputs only the fourth, the vertex colour, so
    // no texture has to be bound.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetNumTexGens(0);
    gc_sys_SetVertexType(4);
    for (u32 i = 0; i < TC.count; ++i) {
        GXBegin(GX_LINES, GX_VTXFMT4, 2);
        for (const sGFXVECTORex* v : {&TC.start[i], &TC.end[i]}) {
            // The stored z is dropped: each batched line is drawn at depth 50.
            GXPosition3f32(v->x, v->y, 50.0f);
            GXColor4u8(v->r, v->g, v->b, v->a);
            GXTexCoord2f32(v->u, v->v);
        }
        GXEnd();
    }
    TC.count = 0;
}

u32 tcLineCount() { return TC.count; }
void gc_sys_TC_Init() { TC.count = 0; }
void gc_sys_TC_Free() {}
