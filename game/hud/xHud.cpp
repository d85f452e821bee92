// The HUD widget framework: motives, their pooled storage, the widget base
// with its fly-in and fly-out, and the module passes over the scene's HUD
// objects.
#include <algorithm>
#include <cmath>
#include <vector>
#include <new>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/math/xMath3.h"
#include "engine/package/xpkrformat.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/util/xString.h"
#include "game/entity/zEnt.h"
#include "game/hud/xhud.h"
#include "game/scene/zScene.h"
#include "sdk/rw/rw.h"

namespace xhud {

namespace {

constexpr uint8_t known_types[] = {58, 59, 60, 71};
constexpr uint32_t kBlocksPerReserve = 16;

bool initialized = false;

// The scene records a widget was built in (an asset too short for its
// fields leaves a record without one).
std::vector<const xBase*>& widgetRecords() {
    // The entries are bare addresses into the scene's memory, so destroy() has to clear them when
    // the scene goes.
    static std::vector<const xBase*> records;
    return records;
}

bool knownType(uint8_t t) {
    for (uint8_t k : known_types)
        if (k == t) return true;
    return false;
}

block_allocator& motivePool() {
    static block_allocator pool(sizeof(motive));
    return pool;
}

motive& motiveOf(block_allocator::block* b) { return *static_cast<motive*>(block_allocator::data_of(b)); }

int32_t widgetEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* paramWidget) {
    if (widget* w = widget::of(to)) w->dispatch(from, event, param, paramWidget);
    return 1;
}

// Visits the widget of every HUD object of the current scene, in the
// scene's order.
template <typename F>
void forEachWidget(F f) {
    zScene* s = zSceneGetCurrent();
    if (!s || !s->objects) return;
    for (uint32_t i = 0; i < s->objectCount; ++i)
        if (widget* w = widget::of(s->objects[i])) f(*w);
}

}  // namespace

// ---- motives ----

motive::motive(float* value, float rate, float delta, float accel, motive_update fp, uintptr_t context)
    : value(value), rate(rate), start_rate(rate), delta(delta), offset(0), accel(accel), fp_update(fp),
      context(context) {}

// Lands the value where the motive was heading by adding what is left: with delta 0.4 and offset
// 0.1 it adds 0.3. The update function does not run, so a delay ended this way never makes its
// call.
void motive::finish() {
    if (value) *value += delta - offset;
    offset = delta;
}

namespace {

// Adds one step, or the rest of the change when the step reaches it.
bool applyStep(motive& m, float step) {
    // A step of 0.5 with 0.3 left adds just 0.3 and ends. A step pointing away from the rest
    // passes the test too, so a decelerating motive whose rate has turned round lands on its
    // target instead of running back. False tells the updater to drop the motive.
    const float rest = m.delta - m.offset;
    if ((step >= 0.0f && step >= rest) || (step < 0.0f && step <= rest)) {
        if (m.value) *m.value += rest;
        m.offset = m.delta;
        return false;
    }
    if (m.value) *m.value += step;
    m.offset += step;
    return true;
}

}  // namespace

bool linear_motive_update(widget&, motive& m, float dt) { return applyStep(m, dt * m.rate); }

bool accelerate_motive_update(widget&, motive& m, float dt) {
    // Taken with the rate from before this frame's change, which makes the step exact for a
    // constant acceleration whatever the frame length.
    const float step = m.rate * dt + 0.5f * m.accel * dt * dt;
    m.rate += m.accel * dt;
    return applyStep(m, step);
}

bool shake_motive_update(widget&, motive& m, float) {
    // The context is a call counter here, so a shake that starts at 0 lasts 50 updates whatever dt
    // is. The steps go -rate, +rate, +rate, -rate, with the rate scaled by accel just before each
    // fourth one. Call 51 takes back the summed offset, which returns the value to where it began.
    const uintptr_t count = ++m.context;
    if (count > 50) {
        if (m.value) *m.value -= m.offset;
        m.offset = 0.0f;
        return false;
    }
    static const float kPattern[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    if (count % 4 == 0) m.rate *= m.accel;
    const float step = m.rate * kPattern[count % 4];
    if (m.value) *m.value += step;
    m.offset += step;
    return true;
}

bool delay_motive_update(widget& w, motive& m, float dt) {
    // The offset is the time waited and delta the wait; the call comes on the first update that
    // goes past delta, not on reaching it. The context holds the function's address, or 0 for
    // none.
    m.offset += dt;
    if (m.delta - m.offset < 0.0f) {
        if (m.context) reinterpret_cast<delay_call>(m.context)(w, m);
        return false;
    }
    return true;
}

// ---- block storage ----

block_allocator* block_allocator::head = nullptr;

// The header sits before the data and the sum is rounded up to 8: 20 bytes of data with an 8-byte
// header take 32. Each allocator links itself into head so that flush_all reaches it.
block_allocator::block_allocator(uint32_t size)
    : block_size((size + uint32_t(sizeof(block)) + 7u) & ~7u), next_allocator(head) {
    head = this;
}

void* block_allocator::alloc() {
    // An empty list is refilled with 16 blocks carved from one allocation. The data comes back
    // uninitialised, which is why add_motive constructs the motive in place.
    if (!free_list) {
        auto* bytes = static_cast<uint8_t*>(xMemAlloc(gActiveHeap, block_size * kBlocksPerReserve, 8));
        if (!bytes) return nullptr;
        for (uint32_t i = 0; i < kBlocksPerReserve; ++i) {
            block* b = reinterpret_cast<block*>(bytes + i * block_size);
            b->next = free_list;
            free_list = b;
        }
        reserved_count += kBlocksPerReserve;
    }
    block* b = free_list;
    free_list = b->next;
    b->next = nullptr;
    return data_of(b);
}

void block_allocator::free(void* data) {
    if (!data) return;
    block* b = block_of(data);
    b->next = free_list;
    free_list = b;
}

void block_allocator::flush() {
    // Forgets the blocks without giving them back to the heap. One handed out earlier must not
    // return through free() after this, or it would be handed out again.
    free_list = nullptr;
    reserved_count = 0;
}

void block_allocator::flush_all() {
    for (block_allocator* a = head; a; a = a->next_allocator) a->flush();
}

// ---- widgets ----

widget::widget(const xhud::asset& asset) : a(&asset) {
    rc.loc = asset.loc;
    rc.size = asset.size;
    rc.rot = {0.0f, 0.0f, 0.0f};
    rc.r = rc.g = rc.b = rc.a = 1.0f;
    // The home place: show() flies back to it and hide() works out its direction from it.
    start_rc = rc;
}

uint32_t widget::type() const {
    static const uint32_t t = xStrHash("hud");
    return t;
}

bool widget::is(uint32_t t) const { return t == widget::type(); }

widget* widget::of(xBase* object) {
    if (!object || !knownType(object->baseType)) return nullptr;
    const std::vector<const xBase*>& records = widgetRecords();
    // The base type alone does not prove that a widget was built behind the record, so the cast
    // needs this test as well.
    if (std::find(records.begin(), records.end(), object) == records.end()) return nullptr;
    return reinterpret_cast<widget*>(reinterpret_cast<uint8_t*>(object) + kWidgetOffset);
}

void widget::built_in(xBase& record) {
    std::vector<const xBase*>& records = widgetRecords();
    if (std::find(records.begin(), records.end(), &record) == records.end()) records.push_back(&record);
}

void widget::init_base(xBase& data, const xDynAsset& asset, size_t asset_size, size_t link_offset) {
    xBaseInit(&data, &asset.base);
    data.eventHandler = widgetEventCB;
    data.links = nullptr;
    // The size is compared first because the unsigned subtraction would wrap. It is all or
    // nothing: with room for 2 links and a count of 3 the record gets none. The links stay inside
    // the asset, which must outlive the record.
    if (data.linkCount && asset_size >= link_offset &&
        (asset_size - link_offset) / sizeof(xLinkAsset) >= data.linkCount)
        data.links = reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(&asset) + link_offset);
    else
        data.linkCount = 0;
}

void widget::presetup() { show_state = SHOW_NONE; }

// Puts a copy at the head of the list, so the newest runs first. When the pool gets no memory the
// motive is silently dropped.
void widget::add_motive(const motive& m) {
    void* mem = motivePool().alloc();
    if (!mem) return;
    new (mem) motive(m);
    block_allocator::block* b = block_allocator::block_of(mem);
    // Motives added while the list runs start with the next frame.
    block_allocator::block** list = updating ? &added_list : &motive_list;
    b->next = *list;
    *list = b;
}

// Finishes the motives rather than just dropping them, so their values end on target; the overload
// below leaves values where they are.
void widget::clear_motives() {
    while (block_allocator::block* b = motive_list) {
        motive_list = b->next;
        motiveOf(b).finish();
        motivePool().free(block_allocator::data_of(b));
    }
    show_state = SHOW_NONE;
}

void widget::clear_motives(motive_update fp, uintptr_t context) {
    for (block_allocator::block** link = &motive_list; *link;) {
        block_allocator::block* b = *link;
        const motive& m = motiveOf(b);
        if (m.fp_update == fp && m.context == context) {
            *link = b->next;
            motivePool().free(block_allocator::data_of(b));
        } else {
            link = &b->next;
        }
    }
    if (!motive_list) show_state = SHOW_NONE;
}

size_t widget::motive_count() const {
    size_t n = 0;
    for (const block_allocator::block* b = motive_list; b; b = b->next) ++n;
    return n;
}

void widget::updater(float dt) {
    // Sends new motives to added_list during the walk. If they went to the head of motive_list,
    // one added by the first motive as it ends would be lost when the link is overwritten with
    // that motive's successor.
    updating = true;
    for (block_allocator::block** link = &motive_list; *link;) {
        block_allocator::block* b = *link;
        if (motiveOf(b).update(*this, dt)) {
            link = &b->next;
        } else {
            *link = b->next;
            motivePool().free(block_allocator::data_of(b));
        }
    }
    updating = false;
    if (added_list) {
        block_allocator::block* last = added_list;
        while (last->next) last = last->next;
        last->next = motive_list;
        motive_list = added_list;
        added_list = nullptr;
    }
    // A flight counts as over only when no motive of any kind is left, so a running shake or delay
    // holds the state too.
    if (!motive_list) show_state = SHOW_NONE;
}

void widget::show() {
    // Ends a running hide at its target, so the distances below start from a settled place. It
    // also resets show_state, so SHOWING has to be set after it.
    clear_motives();
    show_state = SHOWING;
    const float dx = start_rc.loc.x - rc.loc.x;
    const float dy = start_rc.loc.y - rc.loc.y;
    const float d2 = dx * dx + dy * dy;
    if (d2 <= 1e-8f) {
        rc.loc = start_rc.loc;
        rc.a = start_rc.a;
        return;
    }
    // Decelerates all the way home: it arrives after 0.2 s.
    add_motive(motive(&rc.loc.x, 10.0f * dx, dx, -50.0f * dx, accelerate_motive_update, 0));
    // After t seconds an axis has covered 10t - 25t*t of its way: at 0.2 that is 2 - 1 = 1, and
    // the speed is down to 10 - 50 * 0.2 = 0.
    add_motive(motive(&rc.loc.y, 10.0f * dy, dy, -50.0f * dy, accelerate_motive_update, 0));
    const float da = start_rc.a - rc.a;
    add_motive(motive(&rc.a, 3.0f * da, da, 0.0f, linear_motive_update, 0));
}

void widget::hide() {
    show_state = HIDING;
    const float hw = 0.5f * start_rc.size.x, hh = 0.5f * start_rc.size.y;
    // Offsets of the widget's centre from the screen's, with the screen 1 wide and 1 high.
    const float h = start_rc.loc.x + hw - 0.5f;
    const float v = start_rc.loc.y + hh - 0.5f;
    if (std::fabs(h) + std::fabs(v) <= 0.0001f) {
        rc.a = 0.0f;
        return;
    }
    // Out towards the nearer edge, along the line from the screen's centre.
    float e, b;
    // The larger offset picks the axis, so after the test above the divisor is not zero. For size
    // 0.2 by 0.1 at (0.7, 0.45), h is 0.3 and v is 0; e becomes 0.7 and b 0, and the target (1.1,
    // 0.45) lies wholly past the right edge.
    if (std::fabs(h) > std::fabs(v)) {
        e = h >= 0.0f ? 0.5f + rc.size.x : -0.5f - rc.size.x;
        b = e * v / h;
    } else {
        b = v >= 0.0f ? 0.5f + rc.size.y : -0.5f - rc.size.y;
        e = b * h / v;
    }
    const float tx = 0.5f + e - hw, ty = 0.5f + b - hh;
    const float dx = tx - rc.loc.x, dy = ty - rc.loc.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Starting from rest, both axes need sqrt(2 / d) seconds, so the path is straight and a longer
    // way takes less time. The fade takes 2.5 seconds.
    add_motive(motive(&rc.loc.x, 0.0f, dx, dx * d, accelerate_motive_update, 0));
    add_motive(motive(&rc.loc.y, 0.0f, dy, dy * d, accelerate_motive_update, 0));
    add_motive(motive(&rc.a, -0.4f * rc.a, -rc.a, 0.0f, linear_motive_update, 0));
}

void widget::dispatch(xBase*, uint32_t event, const float*, xBase*) {
    // 3, 4, 503 and 504 switch visibility at once, while 286 and 287 start the flights and leave
    // m_visible alone.
    switch (event) {
    case 1: enable(); break;
    case 2: disable(); break;
    case 3:
    case 503: m_visible = 1; break;
    case 4:
    case 504: m_visible = 0; break;
    case 286: show(); break;
    case 287: hide(); break;
    default: break;
    }
}

void widget::disable_all(bool destroy) {
    forEachWidget([destroy](widget& w) {
        w.disable();
        if (destroy) w.destroy();
    });
}

void widget::setup_all() {
    forEachWidget([](widget& w) { w.setup(); });
}

void widget::update_all(float dt) {
    forEachWidget([dt](widget& w) {
        // Asks only enabled(), as render_all asks only visible(), so an invisible widget still
        // gets its updates.
        if (w.enabled()) w.update(dt);
    });
}

void widget::render_all() {
    forEachWidget([](widget& w) {
        if (w.visible()) w.render();
    });
}

// ---- the module ----

void init() {
    // The first call only marks the module ready; a later one disables and destroys the current
    // scene's widgets.
    if (!initialized) {
        initialized = true;
        return;
    }
    widget::disable_all(true);
}

void setup() { widget::setup_all(); }

void update(float dt) { widget::update_all(dt); }

void render() {
    if (initialized) widget::render_all();
}

void destroy() {
    // Has to come first: the widgets are found through the records cleared below, and motive
    // blocks must not be freed after the flush.
    widget::disable_all(true);
    block_allocator::flush_all();
    // The records go with the scene.
    widgetRecords().clear();
}

// ---- models ----

xModelInstance* load_model(uint32_t id) {
    if (!id) return nullptr;
    // The model info is tried first, then the id itself, then the id with .dff; a failure at one
    // falls through to the next.
    const uint32_t infoId = xStrHashCat(id, ".minf");
    uint32_t size = 0;
    if (const void* info = xSTFindAsset(infoId, &size))
        if (xModelInstance* m = zEntRecurseModelInfo(info, size, nullptr, 0)) return m;
    for (uint32_t tryId : {id, xStrHashCat(id, ".dff")}) {
        st_PKR_ASSET_TOCINFO toc{};
        // The cast to RpAtomic below holds only for model assets, so an entry of another type, or
        // without a readXForm, is passed over.
        if (!xSTGetAssetInfo(tryId, &toc) || !toc.typeref || toc.typeref->typetag != xPkrCode("MODL") ||
            !toc.typeref->readXForm)
            continue;
        if (auto* atomic = static_cast<RpAtomic*>(xSTFindAsset(tryId, nullptr)))
            if (xModelInstance* m = xModelInstanceAlloc(atomic, nullptr, 0, 0, nullptr)) return m;
    }
    return nullptr;
}

void render_model(xModelInstance& model, const render_context& rc) {
    const basic_rect<float> r = {rc.loc.x, rc.loc.y, rc.size.x, rc.size.y};
    const xVec3 from = {0.0f, 0.0f, 1.0f}, to = {0.0f, 0.0f, -rc.loc.z};
    xMat4x3 frame;
    xMat3x3Euler(&frame, &rc.rot);
    // Depth acts as a scale: a loc.z of 0 keeps the size and -0.5 halves it.
    const float s = 1.0f + rc.loc.z;
    frame.right = frame.right * s;
    frame.up = frame.up * s;
    frame.at = frame.at * 0.01f;
    frame.pos = {0.0f, 0.0f, 0.0f};
    frame.pad3 = 0;
    // Rounded and clamped before the cast, which is undefined outside the byte's range: 0.5 gives
    // 128, and a NaN ends up as 0.
    const uint8_t alpha = uint8_t(std::fmin(255.0f, std::fmax(0.0f, rc.a * 255.0f + 0.5f)));
    for (xModelInstance* m = &model; m; m = m->next) {
        xModelSetFrame(m, &frame);
        xModelSetMaterialAlpha(m, alpha);
        xModelRender2D(*m, r, from, to);
    }
}

}  // namespace xhud

// Every dynamic asset starts with the object asset header.
void xDynLoadBase(xBase& data, const xDynAsset& asset) {
    xBaseInit(&data, reinterpret_cast<const xBaseAsset*>(&asset));
    // Answers 1 to each event and does nothing else, until the caller sets a handler of its own.
    data.eventHandler = [](xBase*, xBase*, uint32_t, const float*, xBase*) -> int32_t { return 1; };
}

xAnimTable* XHUD_AnimTable_Idle() {
    xAnimTable* table = xAnimTableNew("XHUD_AnimTable_Idle", nullptr, 0);
    if (!table) return nullptr;
    xAnimTableNewState(table, "Idle01", kAnimStateLoop, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                       xAnimDefaultBeforeEnter, nullptr, nullptr);
    return table;
}
