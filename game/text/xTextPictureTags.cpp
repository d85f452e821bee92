// Tags that draw a texture or a model inline like a character, with the
// per-layout defaults their options change and the markup's model cache.

#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/math/xMath3.h"
#include "engine/model/xModel.h"
#include "engine/package/xpkrformat.h"
#include "engine/util/xString.h"
#include "game/font/xFontData.h"
#include "game/text/xTextTagTable.h"
#include "sdk/rw/rw.h"

namespace {

using jot = xtextbox::jot;

// Options carried from one texture tag to the next within a layout. `scale` is an index into the
// mode names in texScaleMode.
struct tex_args {
    RwRaster* texture;
    float rot;
    basic_rect<float> src, dst;
    float off_w, off_h;
    int32_t scale;
};

// The same for model tags, with `rot` in radians. `scale` is 0 for font size and 1 for screen
// size.
struct model_args {
    xModelInstance* model;
    xVec3 rot;
    basic_rect<float> dst;
    float off_w, off_h;
    int32_t scale;
};

// Shared by every text box, so calc resets them before it reads any text. A tag changes them first
// and then draws from them, which is why later tags need not repeat an option.
tex_args def_tex_args;
model_args def_model_args;

// What a texture jot needs when drawn, copied as raw bytes into the layout's context buffer; it
// must stay plain data.
struct tex_context {
    RwRaster* texture;
    float rot;
    basic_rect<float> src, dst;
};

// The model pointer is borrowed from the model cache, which frees the instance. The bound is taken
// at parse time for use when drawing.
struct model_context {
    xModelInstance* model;
    xVec3 rot;
    basic_rect<float> dst;
    xSphere bound;
};

bool is(const substr& s, const char* word) {
    const substr w{word, static_cast<uint32_t>(std::strlen(word))};
    return icompare(s, w) == 0;
}

// Checks the asset's type before findTexture casts its data to a texture, since a name or id in
// the markup may belong to another kind of asset.
bool isRwtx(uint32_t id) {
    st_PKR_ASSET_TOCINFO info{};
    return xSTGetAssetInfo(id, &info) && info.typeref && info.typeref->typetag == xPkrCode("RWTX");
}

// Options given with exactly the number of values each wants.
bool option(const xtextbox::tag_entry& e, const char* name, size_t count) {
    return is(e.name, name) && e.op == '=' && e.args_size == count;
}

// Takes all four numbers or none: a value that can't be read leaves the earlier rectangle whole.
basic_rect<float> readRect(const xtextbox::tag_entry& e, const basic_rect<float>& fallback) {
    float v[4];
    if (xtextbox::read_list(e, v, 4) != 4) return fallback;
    return {v[0], v[1], v[2], v[3]};
}

// Both values change together or not at all.
void readOff(const xtextbox::tag_entry& e, float& w, float& h) {
    float v[2];
    if (xtextbox::read_list(e, v, 2) != 2) return;
    w = v[0], h = v[1];
}

// Texture.
void texRender(const jot& j, const xtextbox& tb, float x, float y) {
    // The context is copied out rather than used in place, because the buffer aligns contexts only
    // to four bytes and the struct holds a pointer.
    tex_context c;
    std::memcpy(&c, j.context, sizeof c);
    basic_rect<float> d = c.dst;
    d.move(x, y);
    // Colour and clip come from the working style at this point of the text, so earlier changes to
    // that style affect the picture too.
    xfont_render_quad(c.texture, d, c.src, tb.font.color, tb.font.clip);
}
const xtextbox::callback cb_tex = {texRender, nullptr, nullptr};

// The position in this list is the case number used in xtextbox_parse_tex, so the two must keep
// the same order. An unknown word counts as "font".
int32_t texScaleMode(const substr& v) {
    static const char* const kModes[] = {"font", "screen", "size", "font_width", "font_height", "screen_width",
                                         "screen_height"};
    for (int32_t i = 0; i < 7; ++i)
        if (is(v, kModes[i])) return i;
    return 0;
}

// The texture named by the first value: a ten-character "0x…" is
// an asset id, anything else a name.
RwRaster* findTexture(const substr& v) {
    uint32_t id;
    // Only the full form of two prefix characters and eight digits counts as an id; a shorter one
    // such as "0x12" is hashed as a name.
    if (v.size == 10 && v.text[0] == '0' && (v.text[1] == 'x' || v.text[1] == 'X')) {
        uint32_t digits = 0;
        id = atox(substr{v.text + 2, 8}, digits);
    } else {
        id = xStrHash(v.text, v.size);
    }
    if (id == 0 || !isRwtx(id)) return nullptr;
    RwTexture* t = static_cast<RwTexture*>(xSTFindAsset(id, nullptr));
    RwRaster* r = t ? RwTextureGetRaster(t) : nullptr;
    // Refusing empty rasters also protects the scale modes, which divide by the texture's width or
    // height.
    if (!r || r->width < 1 || r->height < 1 || r->width > 4096 || r->height > 4096) return nullptr;
    RwTextureSetFilterMode(t, rwFILTERLINEAR);
    return r;
}

// Model.
void modelRender(const jot& j, const xtextbox& tb, float x, float y) {
    model_context c;
    std::memcpy(&c, j.context, sizeof c);
    if (!c.model) return;
    xMat4x3 frame;
    xMat3x3Euler(&frame, &c.rot);
    // Scales the bounding sphere to a diameter just over one unit: a radius of 2 gives 0.25025,
    // and 4 times that is 1.001. A zero radius skips the division.
    const float s = c.bound.r > 0.0f ? 1.001f * 0.5f / c.bound.r : 1.001f;
    frame.right = frame.right * s;
    frame.up = frame.up * s;
    frame.at = frame.at * s;
    frame.pos = c.bound.center;
    frame.pad3 = 0;
    xModelSetFrame(c.model, &frame);
    xModelSetMaterialAlpha(c.model, tb.font.color.a);
    // The font's pending work goes out before the render states change, so it isn't drawn with the
    // model's depth settings.
    xfont_flush();
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(1));
    RwRenderStateSet(rwRENDERSTATESHADEMODE, reinterpret_cast<void*>(rwSHADEMODEGOURAUD));
    basic_rect<float> d = c.dst;
    d.move(x, y);
    const xVec3 from = {0.0f, 0.0f, 1.0f}, to = {0.0f, 0.0f, -0.001f};
    xModelRender2D(*c.model, d, from, to);
    // Returns to the fixed states that text drawing continues with, not to saved ones. The font's
    // raster is set again because drawing the model may have replaced it.
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(0));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(0));
    RwRenderStateSet(rwRENDERSTATESHADEMODE, reinterpret_cast<void*>(rwSHADEMODEFLAT));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, xfont_raster(tb.font.id));
}
const xtextbox::callback cb_model = {modelRender, nullptr, nullptr};

// The model cache: a few instances of their own, reused oldest first.
constexpr int kModelCache = 8;
// An empty entry has a null model and an id of 0. `last_used` holds the stamp of the latest
// request, and the smallest stamp is replaced first.
struct model_cache_entry {
    uint32_t id;
    uint32_t last_used;
    xModelInstance* model;
};
model_cache_entry model_cache[kModelCache];
uint32_t model_cache_stamp = 0;

RpAtomic* findModel(uint32_t id) {
    st_PKR_ASSET_TOCINFO info{};
    // Only a model the model reader turned into an atomic can be drawn.
    if (!xSTGetAssetInfo(id, &info) || !info.typeref || info.typeref->typetag != xPkrCode("MODL") ||
        !info.typeref->readXForm)
        return nullptr;
    return static_cast<RpAtomic*>(xSTFindAsset(id, nullptr));
}

// Returns the instance for a model id, making one if needed; the cache keeps ownership. The asset
// is looked up before an entry is chosen, so an unknown name pushes nothing out. Unused entries
// have stamp 0 and are filled first; with eight models held, a ninth replaces the one requested
// longest ago.
xModelInstance* cachedModel(uint32_t id) {
    ++model_cache_stamp;
    for (model_cache_entry& e : model_cache)
        if (e.model && e.id == id) {
            e.last_used = model_cache_stamp;
            return e.model;
        }
    RpAtomic* atomic = id ? findModel(id) : nullptr;
    if (!atomic) return nullptr;
    model_cache_entry* oldest = &model_cache[0];
    for (model_cache_entry& e : model_cache)
        if (e.last_used < oldest->last_used) oldest = &e;
    if (oldest->model) xModelInstanceFree(oldest->model);
    oldest->model = xModelInstanceAlloc(atomic, nullptr, 0, 0, nullptr);
    // If no instance could be made, the entry is left empty, so a later request for the same id
    // tries again.
    oldest->id = oldest->model ? id : 0;
    oldest->last_used = model_cache_stamp;
    if (oldest->model) {
        xMat4x3 identity;
        xMat4x3Identity(&identity);
        xModelSetFrame(oldest->model, &identity);
    }
    return oldest->model;
}

}  // namespace

// Forgets the entries without freeing anything, so it must run only while the cache owns no
// instances; xtextbox_model_cache_flush is the one that frees.
void xtextbox_model_cache_init() {
    for (model_cache_entry& e : model_cache) e = model_cache_entry{0, 0, nullptr};
    model_cache_stamp = 0;
}

void xtextbox_model_cache_flush() {
    for (model_cache_entry& e : model_cache) {
        if (e.model) xModelInstanceFree(e.model);
        e = model_cache_entry{0, 0, nullptr};
    }
    // The default may point at one of the instances just freed, so it is cleared with them.
    def_model_args.model = nullptr;
}

void xtextbox_reset_tag_defaults() {
    def_tex_args = tex_args{nullptr, 0.0f, basic_rect<float>::m_Unit, basic_rect<float>::m_Unit, 1.0f, 1.0f, 0};
    def_model_args = model_args{nullptr, {0.0f, 0.0f, 0.0f}, basic_rect<float>::m_Unit, 1.0f, 1.0f, 0};
}

// Updates the defaults from the tag, then turns the jot into a drawn picture. A name that isn't
// found keeps the previous texture, and with no texture at all the jot stays without size. `dst`
// is where the picture is drawn, while `off` is the space it takes in the line, so one can change
// without the other.
void xtextbox_parse_tex(jot& j, const xtextbox& tb, const xtextbox&, const xtextbox::split_tag& ti) {
    const xtextbox::tag_entry_list list = xtextbox::read_tag(ti.tag);
    if (list.size == 0) return;
    if (list.entries[0].args_size > 0)
        if (RwRaster* r = findTexture(list.entries[0].args[0])) def_tex_args.texture = r;
    for (size_t i = 1; i < list.size; ++i) {
        const xtextbox::tag_entry& e = list.entries[i];
        float v;
        if (option(e, "rot", 1) && xtextbox::read_list(e, &v, 1) == 1) def_tex_args.rot = v;
        else if (option(e, "src", 4)) def_tex_args.src = readRect(e, def_tex_args.src);
        else if (option(e, "dst", 4)) def_tex_args.dst = readRect(e, def_tex_args.dst);
        else if (option(e, "off", 2)) readOff(e, def_tex_args.off_w, def_tex_args.off_h);
        else if (option(e, "scale", 1)) def_tex_args.scale = texScaleMode(e.args[0]);
    }
    const tex_args& a = def_tex_args;
    if (!a.texture) return;
    tex_context c{a.texture, a.rot, a.src, a.dst};
    // Moves the picture up by its line height, because y 0 is the baseline and negative y lies
    // above it.
    c.dst.y -= a.off_h;
    basic_rect<float> bounds{0.0f, -a.off_h, a.off_w, a.off_h};
    const float tw = float(a.texture->width) / 640.0f, th = float(a.texture->height) / 480.0f;
    float ux = 1.0f, uy = 1.0f;
    // The modes that fix one side derive the other from the texture's shape. For a 128 by 64
    // texture, tw is 0.2 and th about 0.133, so "font_width" makes the height two thirds of the
    // font width and "screen_height" gives 1.5 by 1.
    switch (a.scale) {
        case 0: ux = tb.font.width, uy = tb.font.height; break;
        case 1: break;
        case 2: ux = tw, uy = th; break;
        case 3: ux = tb.font.width, uy = tb.font.width * th / tw; break;
        case 4: ux = tb.font.height * tw / th, uy = tb.font.height; break;
        case 5: ux = 1.0f, uy = th / tw; break;
        case 6: ux = tw / th, uy = 1.0f; break;
    }
    c.dst.scale(ux, uy);
    bounds.scale(ux, uy);
    // The jot becomes visible only once its context is stored; on failure it keeps taking no
    // space. The changed defaults remain either way.
    if (!xtextbox_set_context(j, &c, sizeof c)) return;
    j.bounds = bounds;
    j.flags &= static_cast<uint16_t>(~(XJOT_ETHEREAL | XJOT_INVISIBLE));
    j.cb = &cb_tex;
}

// Run when the markup resets this tag. Model defaults are untouched, and the jot itself stays
// invisible.
void xtextbox_reset_tex(jot&, const xtextbox&, const xtextbox&, const xtextbox::split_tag&) {
    def_tex_args = tex_args{nullptr, 0.0f, basic_rect<float>::m_Unit, basic_rect<float>::m_Unit, 1.0f, 1.0f, 0};
}

// Works like the texture tag, with the model taken from the cache. An unknown name keeps the
// previous model.
void xtextbox_parse_model(jot& j, const xtextbox& tb, const xtextbox&, const xtextbox::split_tag& ti) {
    const xtextbox::tag_entry_list list = xtextbox::read_tag(ti.tag);
    if (list.size == 0) return;
    if (list.entries[0].args_size > 0) {
        const substr& name = list.entries[0].args[0];
        if (xModelInstance* m = cachedModel(xStrHash(name.text, name.size))) def_model_args.model = m;
    }
    for (size_t i = 1; i < list.size; ++i) {
        const xtextbox::tag_entry& e = list.entries[i];
        float v[3];
        if (option(e, "rot", 3) && xtextbox::read_list(e, v, 3) == 3) {
            // The markup gives angles in degrees, so 90 is stored as about 1.5708.
            const float toRad = 3.14159265f / 180.0f;
            def_model_args.rot = {v[0] * toRad, v[1] * toRad, v[2] * toRad};
        } else if (option(e, "dst", 4)) {
            def_model_args.dst = readRect(e, def_model_args.dst);
        } else if (option(e, "off", 2)) {
            readOff(e, def_model_args.off_w, def_model_args.off_h);
        } else if (is(e.name, "scale") && e.op == '=' && e.args_size == 1) {
            // Any word other than "screen" selects font size.
            def_model_args.scale = is(e.args[0], "screen") ? 1 : 0;
        }
    }
    const model_args& a = def_model_args;
    if (!a.model) return;
    model_context c{a.model, a.rot, a.dst, xModelGetLocalSBound(a.model)};
    c.dst.y -= a.off_h;
    basic_rect<float> bounds{0.0f, -a.off_h, a.off_w, a.off_h};
    // Screen size needs no step of its own, since the rectangles are then used as given.
    if (a.scale == 0) {
        c.dst.scale(tb.font.width, tb.font.height);
        bounds.scale(tb.font.width, tb.font.height);
    }
    if (!xtextbox_set_context(j, &c, sizeof c)) return;
    j.bounds = bounds;
    j.flags &= static_cast<uint16_t>(~(XJOT_ETHEREAL | XJOT_INVISIBLE));
    j.cb = &cb_model;
}

void xtextbox_reset_model(jot&, const xtextbox&, const xtextbox&, const xtextbox::split_tag&) {
    def_model_args = model_args{nullptr, {0.0f, 0.0f, 0.0f}, basic_rect<float>::m_Unit, 1.0f, 1.0f, 0};
}
