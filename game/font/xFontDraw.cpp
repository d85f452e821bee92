// Text drawing: glyph quads batched in a small immediate-mode 2D vertex
// buffer under the text render states, and filled rectangles.

#include <cstdint>

#include "game/font/xFont.h"
#include "game/font/xFontData.h"
#include "sdk/rw/rw.h"

using namespace xfont_detail;

namespace {

constexpr float kScreenW = 640.0f, kScreenH = 528.0f;
// Each quad takes six vertices, so 120 holds exactly 20 quads and a full batch never splits one.
constexpr uint32_t kMaxVerts = 120;

// Pending vertices carry neither raster nor render state, so the batch has to be flushed before
// either changes.
RwIm2DVertex vert_buffer[kMaxVerts];
uint32_t vert_buffer_used = 0;
float rcz = 1.0f;  // reciprocal of the camera's near plane
float nsz = 0.0f;  // near screen depth
RwRaster* batch_raster = nullptr;

// The nine states the text states replace, in the order they are saved.
const RwRenderState kSaved[9] = {
    rwRENDERSTATEFOGENABLE,     rwRENDERSTATESRCBLEND,   rwRENDERSTATEDESTBLEND,
    rwRENDERSTATEVERTEXALPHAENABLE, rwRENDERSTATETEXTURERASTER, rwRENDERSTATESHADEMODE,
    rwRENDERSTATEZWRITEENABLE,  rwRENDERSTATEZTESTENABLE, rwRENDERSTATETEXTUREFILTER,
};
// There is one set of saved states, so set_render_state and restore_render_state must pair up
// without nesting: a second set would overwrite what the first one saved.
intptr_t saved_states[9];

void* asState(intptr_t v) { return reinterpret_cast<void*>(v); }

// Must run before vertices are built, since setVertex copies both depths into each one. With no
// current camera, or a near plane that is not positive, the reciprocal falls back to 1; a near
// plane of 0.05 gives 20.
void takeDepths() {
    nsz = RwIm2DGetNearScreenZ();
    const RwCamera* cam = RwCameraGetCurrentCamera();
    const float nearPlane = cam ? RwCameraGetNearClipPlane(cam) : 1.0f;
    rcz = nearPlane > 0.0f ? 1.0f / nearPlane : 1.0f;
}

void setVertex(RwIm2DVertex& v, float x, float y, float u, float t, iColor_tag c) {
    RwIm2DVertexSetScreenX(&v, x);
    RwIm2DVertexSetScreenY(&v, y);
    RwIm2DVertexSetScreenZ(&v, nsz);
    RwIm2DVertexSetRecipCameraZ(&v, rcz);
    RwIm2DVertexSetU(&v, u, rcz);
    RwIm2DVertexSetV(&v, t, rcz);
    RwIm2DVertexSetIntRGBA(&v, c.r, c.g, c.b, c.a);
}

void selectRaster(RwRaster* raster) {
    if (raster == batch_raster) return;
    // The pending quads belong to the old raster and are drawn before the switch.
    xfont_flush();
    batch_raster = raster;
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
}

}  // namespace

void xfont_flush() {
    if (vert_buffer_used == 0) return;
    RwIm2DRenderPrimitive(rwPRIMTYPETRILIST, vert_buffer, static_cast<RwInt32>(vert_buffer_used));
    vert_buffer_used = 0;
}

// Hands out the live buffer, not a copy: the next quad or flush changes what the pointer and count
// describe.
const RwIm2DVertex* xfont_pending_vertices(uint32_t* count) {
    if (count) *count = vert_buffer_used;
    return vert_buffer;
}

void xfont::set_render_state(RwRaster* raster) {
    for (int i = 0; i < 9; ++i) {
        if (kSaved[i] == rwRENDERSTATETEXTURERASTER) {
            // The raster state is a pointer and is read into a pointer variable; the other states
            // are read as 32-bit integers and widened for storage.
            RwRaster* r = nullptr;
            RwRenderStateGet(kSaved[i], &r);
            saved_states[i] = reinterpret_cast<intptr_t>(r);
        } else {
            RwInt32 v = 0;
            RwRenderStateGet(kSaved[i], &v);
            saved_states[i] = v;
        }
    }
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, asState(0));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, asState(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, asState(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, asState(1));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
    RwRenderStateSet(rwRENDERSTATESHADEMODE, asState(rwSHADEMODEFLAT));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, asState(0));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, asState(0));
    RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, asState(rwFILTERLINEAR));
    // Recording the raster here lets the first quad that uses it skip both the flush and the state
    // change.
    batch_raster = raster;
}

void xfont::restore_render_state() {
    for (int i = 0; i < 9; ++i) RwRenderStateSet(kSaved[i], asState(saved_states[i]));
    // Forgetting the raster makes the next selectRaster with a real one set the state again, as
    // the restored state may hold another.
    batch_raster = nullptr;
}

void xfont::start_render() const {
    takeDepths();
    set_render_state(xfont_raster(id));
}

void xfont::stop_render() const {
    // The flush comes first; otherwise the last glyphs would be drawn under the caller's states.
    xfont_flush();
    restore_render_state();
}

void xfont_render_quad(RwRaster* raster, const basic_rect<float>& dst_in, const basic_rect<float>& src_in,
                       iColor_tag color, const basic_rect<float>& clip) {
    basic_rect<float> dst = dst_in, src = src_in;
    // Clipping is done in screen fractions, before the scale to pixels, so the clip box must use
    // the same units as dst_in.
    clip.clip(dst, src);
    if (dst.empty()) return;
    selectRaster(raster);
    // At 114 pending vertices the quad still fits, making 120; at 120 the batch is drawn first.
    if (vert_buffer_used + 6 > kMaxVerts) xfont_flush();
    dst.scale(kScreenW, kScreenH);
    const float l = dst.x, t = dst.y, r = dst.x + dst.w, b = dst.y + dst.h;
    const float u0 = src.x, v0 = src.y, u1 = src.x + src.w, v1 = src.y + src.h;
    RwIm2DVertex* v = &vert_buffer[vert_buffer_used];
    // A triangle list shares no vertices, so the lower left and upper right corners of the
    // diagonal are written twice.
    setVertex(v[0], l, t, u0, v0, color);
    setVertex(v[1], l, b, u0, v1, color);
    setVertex(v[2], r, t, u1, v0, color);
    setVertex(v[3], r, t, u1, v0, color);
    setVertex(v[4], l, b, u0, v1, color);
    setVertex(v[5], r, b, u1, v1, color);
    vert_buffer_used += 6;
}

// The count of 2^30 stands for no limit; the terminating zero ends the loop.
void xfont::irender(const char* text, float x, float y) const { irender(text, size_t(1) << 30, x, y); }

void xfont::irender(const char* text, size_t count, float x, float y) const {
    const font_data* f = font(id);
    if (!f || !text) return;
    selectRaster(f->raster);
    for (size_t i = 0; i < count && text[i]; ++i) {
        const uint8_t g = glyph(*f, text[i]);
        // A character without a glyph is neither drawn nor given any advance.
        if (g == kNoGlyph) continue;
        basic_rect<float> dst = f->bounds[g];
        dst.scale(width, height).move(x, y);
        // Only the drawn box shrinks by dstfrac; the advance below uses the full cell. A bounds
        // width of 0.5 at width 0.04 with space 0.002 moves x by 0.022.
        dst.w *= f->dstfrac[g].x;
        dst.h *= f->dstfrac[g].y;
        xfont_render_quad(f->raster, dst, f->tex_bounds[g], color, clip);
        x += f->bounds[g].w * width + space;
    }
}

void xfont::render(const char* text, float x, float y) const {
    start_render();
    irender(text, x, y);
    stop_render();
}

void render_fill_rect(const basic_rect<float>& rect_in, iColor_tag color) {
    if (rect_in.empty()) return;
    // Text already batched is drawn first, so it stays beneath the rectangle and keeps its own
    // states.
    xfont_flush();
    takeDepths();
    xfont::set_render_state(nullptr);
    basic_rect<float> rect = rect_in;
    rect.scale(kScreenW, kScreenH);
    RwIm2DVertex v[4];
    // Upper left, lower left, upper right, lower right is the strip order in which four vertices
    // cover the rectangle. The texture coordinates stay 0 because no raster is set.
    setVertex(v[0], rect.x, rect.y, 0, 0, color);
    setVertex(v[1], rect.x, rect.y + rect.h, 0, 0, color);
    setVertex(v[2], rect.x + rect.w, rect.y, 0, 0, color);
    setVertex(v[3], rect.x + rect.w, rect.y + rect.h, 0, 0, color);
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
    xfont::restore_render_state();
}

void render_texture_rect(RwRaster* raster, const basic_rect<float>& rect, iColor_tag color) {
    if (rect.empty()) return;
    xfont_flush();
    takeDepths();
    xfont::set_render_state(raster);
    // The raster is already the batch's, so the quad goes straight into the emptied buffer, and
    // the flush below draws it before the states are restored.
    xfont_render_quad(raster, rect, basic_rect<float>::m_Unit, color, screen_bounds);
    xfont_flush();
    xfont::restore_render_state();
}
