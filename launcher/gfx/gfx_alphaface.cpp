/*
 * Turns triangles, quads, camera-facing squares and ribbons into transparent faces that are drawn
 * later in depth order. PushAlphaFace copies the corners into vertex buffer 0, fills a small
 * record and hands its address to sorter 0. The sorter later passes the record to
 * inlineRenderCachedAlphaFaces, which sets the GPU state and sends the stored vertices by index.
 * PushAlphaFace2D and PushAlphaSnake build quads for that same path, while PushSnake bypasses the
 * sorter. The camera must be set first, because pushing uses its view matrices.
 */
#include <initializer_list>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "launcher/gfx/gfx_context.h"

namespace {

sGCCONTEXT* sys() { return pGCContext; }

// The faces' vertex layout: position, colour, texture with 10 fraction bits.
struct FaceVertex {
    float x, y, z;
    u8 r, g, b, a;
    s16 s, t;
};
// Vertices are copied as raw bytes and fetched by index, so padding or a changed field would shift
// the attributes the GPU reads.
static_assert(sizeof(FaceVertex) == 20);

// Treats p as a row vector, so the translation sits in row 3 of the matrix.
MTH_VECTOR3 viewPoint(const sMTHMATRIX44& V, const MTH_VECTOR3& p) {
    return {p.x * V.at(0, 0) + p.y * V.at(1, 0) + p.z * V.at(2, 0) + V.at(3, 0),
            p.x * V.at(0, 1) + p.y * V.at(1, 1) + p.z * V.at(2, 1) + V.at(3, 1),
            p.x * V.at(0, 2) + p.y * V.at(1, 2) + p.z * V.at(2, 2) + V.at(3, 2)};
}

MTH_VECTOR3 unit(const MTH_VECTOR3& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? MTH_VECTOR3{v.x / l, v.y / l, v.z / l} : v;
}

MTH_VECTOR3 diff(const MTH_VECTOR3& a, const MTH_VECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

sGFXVECTORex vtx(const MTH_VECTOR3& p, float u, float v, u32 colour) {
    sGFXVECTORex r{};
    r.x = p.x, r.y = p.y, r.z = p.z, r.u = u, r.v = v;
    r.r = gfxRed(colour), r.g = gfxGreen(colour), r.b = gfxBlue(colour), r.a = gfxAlpha(colour);
    return r;
}

}  // namespace

void cGFXCONTEXT_CONSOLE::PushAlphaFace(sGFXVECTORex* v, long count, u8 slot, u8 region, s16 flags) {
    sGCCONTEXT* s = m_pSys;
    Def_VertexBuffer& vb = s->m_VB[0];
    u8* data = nullptr;
    // A face is dropped silently when the table holds 4095 records, the count is not 3 or 4, or
    // the buffer is short of room. vbLock stands last so that a face failing those tests does not
    // lock the buffer.
    if (s->m_NumFaces >= kGfxAlphaFaces - 1 || (count != 3 && count != 4) || vb.m_Used + count >= vb.m_Capacity ||
        vbLock(&vb, &data) != 0)
        return;
    const u32 index = s->m_NumFaces++;
    sGFXALPHAFACE& face = s->m_Faces[index];
    face = sGFXALPHAFACE{vb.m_Used, 0, 0};
    s->m_FacesHigh = std::max(s->m_FacesHigh, s->m_NumFaces);
    float su = 1, ou = 0, sv = 1, ov = 0;
    bool regioned = false;
    const Def_GC_MAPSLOT& ms = s->m_MapSlots[slot];
    if (region != 255 && ms.m_pRegions && region < ms.m_NumRegions && ms.m_Width > 0 && ms.m_Height > 0) {
        const s16* r = ms.m_pRegions + region * 4;
        const float W = ms.m_Width, H = ms.m_Height;
        // Maps 0 to 1 onto the region, stored as left, top, right, bottom in texels, with a
        // half-texel shift. For left 64 and right 128 on a map 256 wide, u = 0 becomes 64.5 / 256,
        // stored as 258, and u = 1 becomes 128.5 / 256, stored as 514.
        su = (r[2] - r[0]) / W, ou = (r[0] + 0.5f) / W, sv = (r[3] - r[1]) / H, ov = (r[1] + 0.5f) / H;
        regioned = true;
    }
    float depth = 0;
    for (long i = 0; i < count; ++i) {
        FaceVertex out;
        const MTH_VECTOR3 p = mthMat43_Apply(&s->m_Override, MTH_VECTOR3{v[i].x, v[i].y, v[i].z});
        out.x = p.x, out.y = p.y, out.z = p.z;
        const float d = viewPoint(s->m_View, MTH_VECTOR3{v[i].x, v[i].y, v[i].z}).z;
        // The farthest corner stands for the face, so it counts as behind the camera just when all
        // its corners are.
        depth = i == 0 ? d : std::max(depth, d);
        out.s = s16(int(1024.0f * (regioned ? v[i].u * su + ou : v[i].u)));
        out.t = s16(int(1024.0f * (regioned ? v[i].v * sv + ov : v[i].v)));
        out.r = v[i].r, out.g = v[i].g, out.b = v[i].b, out.a = v[i].a;
        std::memcpy(data + size_t(vb.m_Used) * vb.m_Stride, &out, sizeof out);
        ++vb.m_Used;
    }
    face.slot = slot;
    if (count == 4) face.flags |= 0x8000;
    if (flags & 0x0008) face.flags |= 0x0001;
    if (flags & 0x0040) face.flags |= 0x0010;
    // Tested before the forced depths below, so flags 0x0002 and 0x0004 cannot bring back a face
    // behind the camera. The sorter has not seen the record yet, so it can be taken back.
    if (depth < 0) {
        --s->m_NumFaces;
        return;
    }
    // The sorter draws from far to near: depth 0 lands in bucket 1, the lowest in use, and 1000 in
    // bucket 1023, the first drawn. With both flags set, 0x0004 wins.
    if (flags & 0x0002) depth = 0.0f;
    if (flags & 0x0004) depth = 1000.0f;
    // A null callback makes the sorter put its own vertex buffer in place of the final 0. It keeps
    // the record's address, so the entry must not be reused before the sorter has run.
    s->m_Sorter[0].AddItem(depth, nullptr, reinterpret_cast<unsigned long>(&face), 0);
}

void inlineRenderCachedAlphaFaces(unsigned long r, unsigned long b) {
    const sGFXALPHAFACE* face = reinterpret_cast<const sGFXALPHAFACE*>(r);
    Def_VertexBuffer* vb = reinterpret_cast<Def_VertexBuffer*>(b);
    sGCCONTEXT* s = sys();
    if (!face || !vb || !s) return;
    pGfxContext->SetWorldTransform(nullptr);
    GpuWrapper::GXSetCullMode(GX_CULL_NONE);
    if (face->flags & 0x0010) GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
    else GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    const Def_GC_MAPSLOT& ms = s->m_MapSlots[face->slot];
    if (ms.m_pMap) GXLoadTexObj(&ms.m_pMap->m_TexObj, GX_TEXMAP0);
    // Colour and alpha come from two textures here. Stage 0 multiplies texture and vertex colour
    // and passes on vertex alpha; stage 1 keeps that colour and multiplies the alpha by the alpha
    // map's.
    if ((ms.m_Flags & 0x04) && ms.m_pMap && ms.m_pMap->m_pAlphaTexels) {
        GXLoadTexObj(&ms.m_pMap->m_AlphaTexObj, GX_TEXMAP1);
        GXSetNumTevStages(2);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
        for (GXTevStageID st : {GX_TEVSTAGE0, GX_TEVSTAGE1}) {
            GXSetTevColorOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        }
    } else {
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    // Neither mode writes depth, so transparent faces do not hide one another; flag 0x0001 drops
    // the depth test as well.
    if (face->flags & 0x0001) GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    else GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    s->m_ZUpdate = 0;
    vbSet(vb, 0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
    GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
    const u32 f = face->first;
    auto send = [](u32 i) {
        // One index serves all three attributes and is cut to 16 bits, so vertex numbers must stay
        // below 65536.
        GXPosition1x16(u16(i));
        GXColor1x16(u16(i));
        GXTexCoord1x16(u16(i));
    };
    if (face->flags & 0x8000) {
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        for (u32 i : {f + 1, f, f + 3, f + 2}) send(i);
    } else {
        GXBegin(GX_TRIANGLES, GX_VTXFMT1, 3);
        for (u32 i : {f, f + 1, f + 2}) send(i);
    }
    GXEnd();
}

void cGFXCONTEXT_CONSOLE::PushAlphaFace2D(MTH_VECTOR3* centre, float size, unsigned long colour, sMTHMATRIX32* m,
                                          u8 slot, u8 region, s16 flags) {
    sGCCONTEXT* s = m_pSys;
    const MTH_VECTOR3 c = viewPoint(s->m_View, *centre);
    const float h = size / 2, fx = s->m_AspectX, fy = s->m_AspectY;
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    sGFXVECTORex v[4];
    for (int i = 0; i < 4; ++i) {
        const float sx = signs[i][0], sy = signs[i][1];
        MTH_VECTOR3 p;
        if (!m) p = {c.x + sx * h * fx, c.y + sy * h * fy, c.z};
        else {
            // The matrix turns the corner offsets in view space, so the square still faces the
            // camera. With h and both aspect factors 1 and m = {0, 1, -1, 0}, corner (1, 1) moves
            // to (-1, 1), a quarter turn.
            const float a = m->m[0] * fx, b = m->m[1] * fy, cc = m->m[2] * fx, d = m->m[3] * fy;
            p = {c.x + h * (sx * a + sy * cc), c.y + h * (sx * b + sy * d), c.z};
        }
        const MTH_VECTOR3 w = viewPoint(s->m_ViewInv, p);
        v[i] = vtx(w, uvs[i][0], uvs[i][1], u32(colour));
    }
    PushAlphaFace(v, 4, slot, region, flags);
}

void cGFXCONTEXT_CONSOLE::PushSnake(u16 count, MTH_VECTOR3* p, float width, u8 slot) {
    SetMap(slot);
    sMTHMATRIX43 id;
    mthMat43_Identity(&id);
    SetWorldTransform(&id);
    if (count < 2) return;
    const int n = std::min<int>(count, 64);
    MTH_VECTOR3 eye;
    GetCameraFrom(&eye);
    sGFXVECTORex v[128];
    for (int i = 0; i < n; ++i) {
        const MTH_VECTOR3 e = unit(diff(eye, p[i]));
        MTH_VECTOR3 t;
        if (i == 0) t = unit(diff(p[1], p[0]));
        else if (i == n - 1) t = unit(diff(p[n - 1], p[n - 2]));
        else {
            const MTH_VECTOR3 a = unit(diff(p[i + 1], p[i])), b = unit(diff(p[i], p[i - 1]));
            t = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
        }
        // Crossing the line's direction with the direction to the eye turns the flat side to the
        // camera. The result is added and subtracted, so width is half the ribbon's breadth.
        const MTH_VECTOR3 side{width * (t.y * e.z - t.z * e.y), width * (t.z * e.x - t.x * e.z),
                               width * (t.x * e.y - t.y * e.x)};
        const float u = float(i) / float(n - 1);
        v[2 * i] = vtx({p[i].x + side.x, p[i].y + side.y, p[i].z + side.z}, u, 0.0f, 0xFFFFFFFF);
        v[2 * i + 1] = vtx({p[i].x - side.x, p[i].y - side.y, p[i].z - side.z}, u, 1.0f, 0xFFFFFFFF);
    }
    for (int k = 0; k + 1 < n; ++k) {
        DrawTriangleEx(v, 2 * k, 2 * k + 3, 2 * k + 1, 0);
        DrawTriangleEx(v, 2 * k, 2 * k + 2, 2 * k + 3, 0);
    }
}

void cGFXCONTEXT_CONSOLE::PushAlphaSnake(u16 count, MTH_VECTOR3* p, float width, unsigned long colour, u8 slot,
                                         u8 region, s16 flags) {
    // An odd last point is left out: 5 points use 4, while 3 become 2 and draw nothing.
    int n = count & ~1;
    if (n < 3) return;
    n = std::min(n, 64);
    sGFXVECTORex v[128];
    for (int i = 0; i < n; ++i) {
        const float u = float(i) / float(n - 1);
        v[2 * i] = vtx({p[i].x, p[i].y, p[i].z + width}, u, 0.0f, u32(colour));
        v[2 * i + 1] = vtx({p[i].x, p[i].y, p[i].z - width}, u, 1.0f, u32(colour));
    }
    for (int k = 0; k + 1 < n; ++k) {
        // The last pair is swapped so that the corners run round the quad instead of crossing it.
        // Segments are sorted separately, and 64 points cost 63 faces.
        sGFXVECTORex q[4] = {v[2 * k], v[2 * k + 1], v[2 * k + 3], v[2 * k + 2]};
        PushAlphaFace(q, 4, slot, region, flags);
    }
}
