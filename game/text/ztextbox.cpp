// Text box objects: level data shows and hides them and changes their text;
// the scene draws the active ones after the scene and before the interface.

#include "game/text/ztextbox.h"

#include <cstring>
#include <new>

#include "engine/asset/xstransvc.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/package/xpkrformat.h"
#include "sdk/rw/rw.h"

namespace {

// Shows level text on screen: eventCB() turns events into changes of text, visibility and
// backdrop, and render_all() draws the boxes on the active list. That list runs through next and
// prev from head_active and is relinked by activate() and deactivate(). Text is kept as pointers
// to segments with their sizes; changing it only sets DIRTY, and the next refresh() rebuilds the
// xtextbox from the asset and the segments. assetLayout() has to bring the asset to host order
// before load() reads it.
constexpr uint32_t kAssetSize = 100;
constexpr uint8_t kBaseType = 51;
// The size given to C strings, whose end is found by their NUL instead.
constexpr size_t kUnbounded = size_t(1) << 30;

enum : uint32_t {
    EVENT_VISIBLE = 3,
    EVENT_INVISIBLE = 4,
    EVENT_RESET = 10,
    EVENT_BACKDROP_ON = 77,
    EVENT_BACKDROP_OFF = 78,
    EVENT_SCENE_FINISH = 88,
    EVENT_SET_TEXT = 334,
    EVENT_ADD_TEXT = 338,
    EVENT_CLEAR_TEXT = 339,
};

ztextbox* head_active = nullptr;

uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// A text asset's characters and their count, no more than the asset holds.
bool textAsset(uint32_t id, const char*& text, size_t& size) {
    uint32_t bytes = 0;
    const uint8_t* a = static_cast<const uint8_t*>(xSTFindAsset(id, &bytes));
    if (!a || bytes < 4) return false;
    uint32_t n = be32(a);
    // A stored length of 20 in an asset of 10 bytes becomes 6, so readers that keep to the size
    // stay inside the asset.
    if (n > bytes - 4) n = bytes - 4;
    text = reinterpret_cast<const char*>(a + 4);
    size = n;
    return true;
}

// The asset is big-endian on the disc; its own part is brought to host order
// once, with the links after it.
int32_t assetLayout(uint8_t* data, uint32_t size) {
    // Widths and counts of the members after the header: 4, 40, 4, 32, 4 and 4 bytes, 88 in all.
    // The colours are entries of width 1, so their bytes keep their order.
    static const xSwapField fields[] = {{2, 2}, {4, 10}, {1, 4}, {4, 8}, {1, 4}, {4, 1}};
    if (size < kAssetSize) return -1;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - sizeof(xDynAsset), fields, 6)) return -1;
    return static_cast<int32_t>(kAssetSize);
}

// The parameter's bits are the id itself and are copied unchanged; converting the float's value
// would give another number. No parameter gives 0.
uint32_t param_id(const float* p) {
    uint32_t id = 0;
    if (p) std::memcpy(&id, p, sizeof id);
    return id;
}

int32_t eventCB(xBase*, xBase* to, uint32_t event, const float* param, xBase*) {
    ztextbox& e = *reinterpret_cast<ztextbox*>(to);
    switch (event) {
        case EVENT_VISIBLE: {
            const uint32_t id = param_id(param);
            if (id) e.set_text(id);
            e.activate();
            break;
        }
        case EVENT_INVISIBLE: e.deactivate(); break;
        case EVENT_RESET:
        case EVENT_SCENE_FINISH: e.reset(); break;
        case EVENT_BACKDROP_ON: e.flags |= ztextbox::BACKDROP; break;
        case EVENT_BACKDROP_OFF: e.flags &= static_cast<uint8_t>(~ztextbox::BACKDROP); break;
        case EVENT_SET_TEXT: e.set_text(param_id(param)); break;
        case EVENT_ADD_TEXT: e.add_text(param_id(param)); break;
        case EVENT_CLEAR_TEXT: e.clear_text(); break;
        default: break;
    }
    return 1;
}

RwRaster* findRaster(uint32_t id) {
    if (id == 0) return nullptr;
    st_PKR_ASSET_TOCINFO info{};
    // The type is checked first because the asset comes back as an untyped pointer, and the cast
    // below is right only for a texture.
    if (!xSTGetAssetInfo(id, &info) || !info.typeref || info.typeref->typetag != xPkrCode("RWTX")) return nullptr;
    RwTexture* t = static_cast<RwTexture*>(xSTFindAsset(id, nullptr));
    return t ? RwTextureGetRaster(t) : nullptr;
}

uint32_t justifyFlag(uint32_t v) {
    switch (v) {
        case 1: return XTB_XJUSTIFY_CENTER;
        case 2: return XTB_XJUSTIFY_RIGHT;
        default: return XTB_XJUSTIFY_LEFT;
    }
}

// tb.bounds is the text area inside the insets, so adding them back gives the full box, including
// any height that rebuild() has added.
basic_rect<float> outerRect(const ztextbox& e) {
    const ztextbox::asset_type& a = *e.asset;
    basic_rect<float> r = e.tb.bounds;
    return r.expand(a.inset_left, a.inset_top, a.inset_right, a.inset_bottom);
}

}  // namespace

void ztextbox::init() {
    xObjAssetSetDynaLayout(xStrHash("game_object:text_box"), assetLayout);
    static const xtextbox::tag_type tags[] = {{substr{"blahblah", 8}, nullptr, nullptr, nullptr}};
    xtextbox::register_tags(tags, 1);
    head_active = nullptr;
}

void ztextbox::load(xBase& data, xDynAsset& asset, size_t assetSize) {
    // The empty parentheses zero the members, so the reset() below finds no ACTIVE flag and leaves
    // the list alone.
    ztextbox& e = *new (&data) ztextbox();
    xBaseInit(&e.base, &asset.base);
    e.base.baseType = kBaseType;
    e.base.eventHandler = eventCB;
    e.asset = reinterpret_cast<const asset_type*>(&asset);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&asset);
    e.base.links = e.base.linkCount && assetSize >= kAssetSize ? reinterpret_cast<const xLinkAsset*>(bytes + kAssetSize)
                                                               : nullptr;
    if (assetSize < kAssetSize) {
        // Too short to show anything: it stays an inactive object.
        e.base.linkCount = 0;
        e.asset = nullptr;
        return;
    }
    e.bgtex = findRaster(e.asset->backdrop_texture);
    e.reset();
}

ztextbox* ztextbox::head() { return head_active; }

void ztextbox::update_all(xScene& scene, float dt) {
    // next is read after the call, so a box must not be deactivated during its own update:
    // deactivate() clears next, and the walk would end there.
    for (ztextbox* e = head_active; e; e = e->next) e->update(scene, dt);
}

void ztextbox::render_all() {
    for (ztextbox* e = head_active; e; e = e->next) e->render();
}

// Puts the box at the head, so the one activated last is drawn first and lies under the others.
// The early return matters: linking the head a second time would make it its own successor.
void ztextbox::activate() {
    if (flags & ACTIVE) return;
    flags |= ACTIVE | VISIBLE;
    prev = nullptr;
    next = head_active;
    if (head_active) head_active->prev = this;
    head_active = this;
}

void ztextbox::deactivate() {
    if (!(flags & ACTIVE)) return;
    flags &= static_cast<uint8_t>(~(ACTIVE | VISIBLE));
    if (prev) prev->next = next;
    else head_active = next;
    if (next) next->prev = prev;
    next = prev = nullptr;
}

void ztextbox::add_segment(const char* text, size_t size) {
    if (segments_size >= MAX_SEGMENTS) return;  // a box holds 16 segments; more are dropped
    // Only the pointer is kept, so the characters must stay in place for as long as the segment is
    // in use.
    segments[segments_size] = text;
    segment_sizes[segments_size] = size;
    ++segments_size;
    flags |= DIRTY;
}

void ztextbox::set_text(const char* text) {
    clear_text();
    add_text(text);
}

// An id of 0 leaves the text alone, but an id without a text asset empties the box, because the
// clearing comes before the lookup.
void ztextbox::set_text(uint32_t id) {
    if (id == 0) return;
    clear_text();
    add_text(id);
}

void ztextbox::add_text(const char* text) {
    if (text) add_segment(text, kUnbounded);
}

void ztextbox::add_text(uint32_t id) {
    const char* text;
    size_t size;
    if (id && textAsset(id, text, size)) add_segment(text, size);
}

void ztextbox::clear_text() {
    segments_size = 0;
    flags |= DIRTY;
}

void ztextbox::get_text(char* buffer, size_t size) const {
    if (!buffer || size == 0) return;
    size_t used = 0;
    for (size_t i = 0; i < segments_size && used + 1 < size; ++i) {
        const char* s = segments[i];
        // The size is tested before s[k] is read, since a text from an asset is bounded by its
        // size and need not end in a NUL. With a buffer of 4, the segments ab and cd give abc.
        for (size_t k = 0; k < segment_sizes[i] && s[k] && used + 1 < size; ++k) buffer[used++] = s[k];
    }
    buffer[used] = 0;
}

void ztextbox::reset() {
    deactivate();
    // Needed for an asset whose default text is 0, as set_text() then returns without clearing
    // anything.
    clear_text();
    flags |= DIRTY | BACKDROP;
    if (asset) set_text(asset->text);
}

void ztextbox::rebuild() {
    const asset_type& a = *asset;
    const iColor_tag color{a.color.r, a.color.g, a.color.b, a.color.a};
    tb = xtextbox::create(xfont::create(a.font, a.char_width, a.char_height, a.char_space, color, screen_bounds),
                          basic_rect<float>{a.bounds.x + a.inset_left, a.bounds.y + a.inset_top,
                                            a.bounds.w - a.inset_left - a.inset_right,
                                            a.bounds.h - a.inset_top - a.inset_bottom},
                          justifyFlag(a.xjustify), a.line_space, 0.0f, 0.0f, 0.0f);
    tb.owner = this;
    tb.set_text(segments, segment_sizes, segments_size);
    const float inner = a.bounds.h - a.inset_top - a.inset_bottom;
    if (a.expand < 3 && a.max_height > a.bounds.h) {
        // The text is measured at the largest height allowed, and the box then takes what it
        // needs. With a height of 60, insets of 10 and 10 and a maximum of 120, inner is 40 and
        // the trial height 100. A text measuring 70 grows the box by 30, which moves its top up by
        // 30 for expand 0, by 15 for 1 and not at all for 2.
        tb.bounds.h = a.max_height - a.inset_top - a.inset_bottom;
        int32_t jots = 0;
        const float measured = tb.yextent(tb.bounds.h, jots, true);
        if (measured > inner) {
            const float growth = measured - inner;
            tb.bounds.h = measured;
            if (a.expand == 0) tb.bounds.y -= growth;
            else if (a.expand == 1) tb.bounds.y -= growth * 0.5f;
        } else {
            tb.bounds.h = inner;
        }
    }
    // Comes after the height is settled, since the clip is worked out from tb.bounds.
    tb.font.clip = outerRect(*this);
    flags &= static_cast<uint8_t>(~DIRTY);
}

void ztextbox::refresh() {
    if ((flags & DIRTY) && asset) rebuild();
}

void ztextbox::render_backdrop() {
    if (!asset) return;
    const basic_rect<float> outer = outerRect(*this);
    const iColor_tag c{asset->backdrop_color.r, asset->backdrop_color.g, asset->backdrop_color.b,
                       asset->backdrop_color.a};
    switch (asset->backdrop_type) {
        case 0: render_fill_rect(outer, c); break;
        case 1:
            if (bgtex) render_texture_rect(bgtex, outer, c);
            break;
        default: break;  // tiled texture and none draw nothing
    }
}

void ztextbox::render() {
    if (!asset) return;
    // Comes before the backdrop, whose rectangle is taken from the rebuilt bounds.
    refresh();
    if (flags & BACKDROP) render_backdrop();
    tb.render(true);
}

void ztextbox::update(xScene&, float) {}

bool ztext_asset_text(uint32_t id, const char*& text, size_t& size) { return textAsset(id, text, size); }
