/*
 * Draws flat textured quads, triangles and lines by sending vertices straight to GX at one fixed
 * depth. The quad calls set the render model and map, work out four corners, let the flags
 * rearrange the texture coordinates, and end in quadStep, which sends the corners in the colour
 * held in the context. Region calls also turn coordinates within a region into texture
 * coordinates, after the flags have been applied. Triangles and lines take their colours from
 * their own vertices instead.
 */
#include <initializer_list>
#include <utility>

#include "launcher/gfx/gfx_context.h"

namespace {

// One quad corner; arrays of four go round the outline from the top left through the top right,
// the order GX_QUADS and the quarter turns rely on.
struct Corner {
    float x, y, u, v;
};

void colour2D(const sGCCONTEXT* s, u8 out[4]) {
    // Going through int drops any fraction, and a value past 255 wraps: 256 becomes 0.
    for (int i = 0; i < 4; ++i) out[i] = u8(int(s->m_Color2D[i]));
}

// Mirrors and quarter turns in the order 0x01, 0x02, 0x08, 0x04.
void applyFlags(Corner c[4], s8 flags) {
    // Reflects about 0.5 whatever the range: coordinates running 0 to 2 become 1 to -1, the same
    // span backwards.
    if (flags & 0x01)
        for (int i = 0; i < 4; ++i) c[i].u = 1.0f - c[i].u;
    if (flags & 0x02)
        for (int i = 0; i < 4; ++i) c[i].v = 1.0f - c[i].v;
    auto uv = [&c](int i) { return std::pair<float, float>{c[i].u, c[i].v}; };
    if (flags & 0x08) {  // each corner takes the previous corner's coordinates
        // All four pairs are copied before any is written, since each corner reads a neighbour
        // that the loop overwrites.
        const std::pair<float, float> p[4] = {uv(3), uv(0), uv(1), uv(2)};
        for (int i = 0; i < 4; ++i) c[i].u = p[i].first, c[i].v = p[i].second;
    }
    if (flags & 0x04) {  // each corner takes the next corner's coordinates
        const std::pair<float, float> p[4] = {uv(1), uv(2), uv(3), uv(0)};
        for (int i = 0; i < 4; ++i) c[i].u = p[i].first, c[i].v = p[i].second;
    }
}

// Sends one quad with fog off and puts fog back only if the context has it on. The vertex type and
// GX_VTXFMT4 go together, and each vertex must supply position, colour and texture coordinate in
// that order, four times, to match GXBegin.
void quadStep(const sGCCONTEXT* s, const Corner c[4], const u8 col[4]) {
    if (s->m_FogMode != 0) gc_sys_DisableFog();
    gc_sys_SetVertexType(4);
    GXBegin(GX_QUADS, GX_VTXFMT4, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(c[i].x, c[i].y, 50.0f);
        GXColor4u8(col[0], col[1], col[2], col[3]);
        GXTexCoord2f32(c[i].u, c[i].v);
    }
    GXEnd();
    if (s->m_FogMode != 0) gc_sys_EnableFog();
}

void additive() { GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR); }

// A region quad: no culling, no depth, added on top when flagged so.
void regionQuad(const sGCCONTEXT* s, const Corner c[4], s8 flags) {
    u8 col[4];
    colour2D(s, col);
    GpuWrapper::GXSetCullMode(GX_CULL_NONE);
    // Depth testing and writing are both off, so later quads cover earlier ones. The culling and
    // depth modes are not put back here.
    GXSetZMode(GX_FALSE, GX_LEQUAL, GX_FALSE);
    if (flags & 0x10) additive();
    quadStep(s, c, col);
}

// Negative sizes choose the region's own size and an anchor. With pos 100 and a region size of 40,
// -1 centres it from 80, -2 ends it at 100 by starting at 60, and -3 starts it at 100. Other
// values are used as given.
void placement(long pos, long size, long regionSize, long* start, long* extent) {
    switch (size) {
    case -1: *start = pos - (regionSize >> 1), *extent = regionSize; break;
    case -2: *start = pos - regionSize, *extent = regionSize; break;
    case -3: *start = pos, *extent = regionSize; break;
    default: *start = pos, *extent = size; break;
    }
}

}  // namespace

void cGFXCONTEXT_CONSOLE::Draw2DTextRect(long map, long x, long y, long w, long h, s8 flags, float u, float v) {
    SetRenderModel(GFX_RM_ALPHA);
    SetMap(map);
    // A quarter turn swaps the sides covered on screen: 64 by 32 is drawn 32 wide and 64 high.
    if (flags & 0x0C) std::swap(w, h);
    Corner c[4] = {{float(x), float(y), 0, 0},
                   {float(x + w), float(y), u, 0},
                   {float(x + w), float(y + h), u, v},
                   {float(x), float(y + h), 0, v}};
    applyFlags(c, flags);
    u8 col[4];
    colour2D(m_pSys, col);
    GpuWrapper::GXSetCullMode(GX_CULL_NONE);
    // Only one blend is chosen, the lowest of these bits winning; with none set, the render
    // model's blend stays.
    if (flags & 0x10) additive();
    else if (flags & 0x20) GpuWrapper::GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_SET);
    else if (flags & 0x40) GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_SRCALPHA, GX_LO_CLEAR);
    quadStep(m_pSys, c, col);
}

void cGFXCONTEXT_CONSOLE::Draw2DTextRectClip(long map, long x, long y, long w, long h) {
    Draw2DTextRect(map, x, y, w, h, 0x01, 1.0f, 1.0f);
}

// Draws one region of a map, placed by w and h either as a screen size or as one of the codes
// placement knows. The map index is not checked, so it must be valid. An empty slot returns before
// any state changes, but a bad region returns after the render model and map are set.
void cGFXCONTEXT_CONSOLE::Draw2DTextRectReg(long map, long region, long x, long y, long w, long h, s8 flags,
                                            float inset) {
    const Def_GC_MAPSLOT& slot = m_pSys->m_MapSlots[map];
    if (slot.m_Width == 0) return;
    SetRenderModel(GFX_RM_ALPHA);
    SetMap(map);
    if (region < 0 || region >= slot.m_NumRegions || !slot.m_pRegions) return;
    const s16* r = slot.m_pRegions + region * 4;
    long rw = r[2] - r[0], rh = r[3] - r[1];
    // Only the region's own size is swapped for a turn; a size given by the caller is already the
    // one on screen.
    if (flags & 0x0C) std::swap(rw, rh);
    const float i = inset;
    // The inset trims each side by a fraction of the region: 0.1 shows 0.1 to 0.9.
    Corner c[4] = {{0, 0, i, i}, {0, 0, 1 - i, i}, {0, 0, 1 - i, 1 - i}, {0, 0, i, 1 - i}};
    // The flags must act while coordinates still run 0 to 1 across the region; after Region2UV a
    // mirror would reflect about the middle of the whole texture.
    applyFlags(c, flags);
    long left, width, top, height;
    placement(x, w, rw, &left, &width);
    placement(y, h, rh, &top, &height);
    const float xs[4] = {float(left), float(left + width), float(left + width), float(left)};
    const float ys[4] = {float(top), float(top), float(top + height), float(top + height)};
    for (int k = 0; k < 4; ++k) {
        c[k].x = xs[k];
        c[k].y = ys[k];
        sGFXUV uv{c[k].u, c[k].v};
        Region2UV(map, region, &uv, 1);
        c[k].u = uv.u;
        c[k].v = uv.v;
    }
    regionQuad(m_pSys, c, flags);
}

void cGFXCONTEXT_CONSOLE::Draw2DTextRectRegClip(long map, long region, long x, long y, long w, long h) {
    Draw2DTextRectReg(map, region, x, y, w, h, 0, 0.0f);
}

// Draws a region, or the whole texture for region -1, centred on x and y. The corners are built
// round the origin so that the matrix turns or scales the quad about its own centre, and the
// position is added afterwards.
void cGFXCONTEXT_CONSOLE::Draw2DTextRectReg(long map, long region, long x, long y, sMTHMATRIX32* m,
                                            MTH_VECTOR2* uRange, MTH_VECTOR2* vRange, float scale, s8 flags) {
    const Def_GC_MAPSLOT& slot = m_pSys->m_MapSlots[map];
    SetRenderModel(GFX_RM_ALPHA);
    SetMap(map);
    if (region >= slot.m_NumRegions || region < -1 || (region >= 0 && !slot.m_pRegions)) return;
    long w = slot.m_Width, h = slot.m_Height;
    if (region >= 0) {
        const s16* r = slot.m_pRegions + region * 4;
        w = r[2] - r[0];
        h = r[3] - r[1];
    }
    const bool turned = flags & 0x0C;
    if (turned) std::swap(w, h);
    // A scale of 0 means no scaling. Sizes are cut to whole units: 33 at 1.5 becomes 49, which
    // then runs from -24 to 25 and so keeps its full width.
    if (scale != 0.0f) {
        w = long(w * scale);
        h = long(h * scale);
    }
    const long hx = w >> 1, hy = h >> 1;
    float left = float(-hx), right = float(w - hx), top = float(-hy), bottom = float(h - hy);
    float ua = 0, ub = 1, va = 0, vb = 1;
    // A range crops the picture and shrinks the quad to match instead of stretching the rest:
    // width 100 with 0.25 to 0.75 leaves -25 to 25. After a quarter turn u runs down the screen,
    // so uRange trims top and bottom and vRange the sides.
    if (uRange) {
        ua = uRange->x, ub = uRange->y;
        if (!turned) left += w * ua, right -= w * (1 - ub);
        else top += h * ua, bottom -= h * (1 - ub);
    }
    if (vRange) {
        va = vRange->x, vb = vRange->y;
        if (!turned) top += h * va, bottom -= h * (1 - vb);
        else left += w * va, right -= w * (1 - vb);
    }
    Corner c[4] = {{left, top, ua, va}, {right, top, ub, va}, {right, bottom, ub, vb}, {left, bottom, ua, vb}};
    applyFlags(c, flags);
    for (Corner& k : c) {
        if (m) {
            MTH_VECTOR2 p{k.x, k.y};
            mthMat32_ApplyV2(m, &p);
            k.x = p.x;
            k.y = p.y;
        }
        k.x += float(x);
        k.y += float(y);
        if (region >= 0) {
            sGFXUV uv{k.u, k.v};
            Region2UV(map, region, &uv, 1);
            k.u = uv.u;
            k.v = uv.v;
        }
    }
    regionQuad(m_pSys, c, flags);
}

// Leaves both outputs untouched when the region does not exist, so callers should preset them.
// Either pointer may be null.
void cGFXCONTEXT_CONSOLE::GetRegionSize(long map, unsigned long region, long* w, long* h) {
    const Def_GC_MAPSLOT& slot = m_pSys->m_MapSlots[map];
    if (region >= slot.m_NumRegions || !slot.m_pRegions) return;
    const s16* r = slot.m_pRegions + region * 4;
    if (w) *w = r[2] - r[0];
    if (h) *h = r[3] - r[1];
}

void cGFXCONTEXT_CONSOLE::Draw2DTriangle(long map, long region, sGFXVECTORex* v) {
    SetMap(map);
    if (m_pSys->m_FogMode != 0) gc_sys_DisableFog();
    gc_sys_SetVertexType(4);
    GXBegin(GX_TRIANGLES, GX_VTXFMT4, 3);
    for (int i = 0; i < 3; ++i) {
        sGFXUV uv{v[i].u, v[i].v};
        // Converts a copy, leaving the caller's vertices unchanged; a negative region uses their
        // coordinates directly as texture coordinates.
        if (region >= 0) Region2UV(map, region, &uv, 1);
        GXPosition3f32(v[i].x, v[i].y, 50.0f);
        GXColor4u8(v[i].r, v[i].g, v[i].b, v[i].a);
        GXTexCoord2f32(uv.u, uv.v);
    }
    GXEnd();
    if (m_pSys->m_FogMode != 0) gc_sys_EnableFog();
}

void cGFXCONTEXT_CONSOLE::Draw2DTriangle(long map, sGFXVECTORex* v) { Draw2DTriangle(map, -1, v); }

void cGFXCONTEXT_CONSOLE::Draw2DLine(sGFXVECTORex* a, sGFXVECTORex* b, float) {
    SetMode2D(1);
    // One times source plus zero times destination overwrites the pixel, so the vertex alpha does
    // not make the line see-through.
    GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetNumChans(1);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    // With no texture bound, the stage passes the vertex colour through unchanged.
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetNumTexGens(0);
    if (m_pSys->m_FogMode != 0) gc_sys_DisableFog();
    gc_sys_SetVertexType(4);
    GXBegin(GX_LINES, GX_VTXFMT4, 2);
    for (sGFXVECTORex* p : {a, b}) {
        GXPosition3f32(p->x, p->y, 50.0f);
        GXColor4u8(p->r, p->g, p->b, p->a);
        // Still sent although no coordinate is generated from it, because this vertex type carries
        // one for each vertex.
        GXTexCoord2f32(p->u, p->v);
    }
    GXEnd();
    if (m_pSys->m_FogMode != 0) gc_sys_EnableFog();
    SetMode2D(0);
}
