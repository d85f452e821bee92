#include "engine/fx/xFXRibbon.h"

#include <algorithm>
#include <cmath>

#include "engine/asset/xstransvc.h"
#include "engine/fx/xFX.h"
#include "engine/fx/xFXIm.h"
#include "engine/memory/xMemMgr.h"
#include "engine/util/xString.h"
#include "sdk/rw/rw.h"

tier_queue_allocator xFXRibbon::joint_alloc;

namespace {
constexpr uint32_t kMaxActive = 64;
xFXRibbon* active_ribbons[kMaxActive];
uint32_t active_ribbons_size = 0;
bool ribbons_dirty = false;

uint32_t log2_ceil(uint32_t v) {
    uint32_t s = 0;
    while ((1u << s) < v) ++s;
    return s;
}

uint8_t lerpByte(uint8_t a, uint8_t b, float t) { return uint8_t(a + (float(b) - float(a)) * t + 0.5f); }
}  // namespace

void tier_queue_allocator::init(uint32_t unitSize, uint32_t blockSize, uint32_t blockCount) {
    unit_size = (unitSize + 3) & ~3u;
    block_size_shift = log2_ceil(blockSize);
    block_size = 1u << block_size_shift;
    max_blocks_shift = log2_ceil(std::min<uint32_t>(blockCount, 256));
    max_blocks = 1u << max_blocks_shift;
    blocks = static_cast<block_data*>(xMemAlloc(gActiveHeap, max_blocks * sizeof(block_data), 0));
    if (!blocks) {
        max_blocks = 0;
        return;
    }
    for (uint32_t i = 0; i < max_blocks; ++i) blocks[i].data = nullptr;
    clear();
}

void tier_queue_allocator::clear() {
    for (uint32_t i = 0; i < max_blocks; ++i) {
        blocks[i].prev = uint8_t((i + max_blocks - 1) % max_blocks);
        blocks[i].next = uint8_t((i + 1) % max_blocks);
    }
    head = 0;
}

uint8_t tier_queue_allocator::alloc_block() {
    const uint8_t b = head;
    const uint8_t n = blocks[b].next, p = blocks[b].prev;
    head = n;
    blocks[p].next = n;
    blocks[n].prev = p;
    if (!blocks[b].data) blocks[b].data = xMemAlloc(gActiveHeap, unit_size * block_size, 0);
    return b;
}

void tier_queue_allocator::free_block(uint8_t b) {
    const uint8_t h = head, p = blocks[h].prev;
    blocks[b].next = h;
    blocks[b].prev = p;
    blocks[p].next = b;
    blocks[h].prev = b;
    head = b;
}

xVec3 xFXRibbonGetNormal(const xVec3& d, float th) {
    const float s = std::sin(th), c = std::cos(th);
    const float x = d.x, y = d.y, z = d.z;
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    xVec3 r;
    float l;
    if (ax < ay && ax < az) {
        r = {-s * (y * y + z * z), s * x * y + c * z, s * x * z - c * y};
        l = y * y + z * z;
    } else if (ay < az) {
        r = {s * x * y - c * z, -s * (x * x + z * z), s * y * z + c * x};
        l = x * x + z * z;
    } else {
        r = {s * x * z + c * y, s * y * z - c * x, -s * (x * x + y * y)};
        l = x * x + y * y;
    }
    l = std::sqrt(l);
    return l > 0.0f ? r / l : xVec3{c, s, 0};
}

void xFXRibbon::set_default_config() {
    life_time = 1.0f;
    blend_src = 5;
    blend_dst = 6;
    pivot = 0.5f;
    refresh_config();
}

void xFXRibbon::refresh_config() {
    ilife = 1.0f / life_time;
    mlife = uint32_t(life_time * 1000.0f);
    if (activated) ribbons_dirty = true;
}

void xFXRibbon::init(const char*, const char*) {
    activated = 0;
    mtime = 0;
    joints.init(&joint_alloc);
    if (life_time <= 0.0f) set_default_config();
}

void xFXRibbon::set_curve(const curve_node* nodes, uint32_t count) {
    curve = nodes;
    curve_size = count;
}

void xFXRibbon::set_texture(RwTexture* t) { set_raster(t ? RwTextureGetRaster(t) : nullptr); }
void xFXRibbon::set_texture(uint32_t id) {
    set_texture(id ? static_cast<RwTexture*>(xSTFindAsset(id, nullptr)) : static_cast<RwTexture*>(nullptr));
}
void xFXRibbon::set_texture(const char* name) { set_texture(name ? xStrHash(name) : 0u); }
void xFXRibbon::set_raster(RwRaster* r) {
    raster = r;
    if (activated) ribbons_dirty = true;
}

void xFXRibbon::insert_joint(const joint_data& j) {
    if (!joints.alloc || !joints.alloc->blocks || joints.alloc->max_blocks < 2) return;
    while (joints.front_full() && !joints.empty()) joints.pop_back();
    if (joints.front_full()) return;
    joints.push_front();
    joint_data& f = joints.front();
    f = j;
    f.born = mtime;
    activate();
}

void xFXRibbon::insert(const xVec3& loc, const xVec3& norm, float size, float alpha, uint32_t flags) {
    insert_joint({flags & 1u, 0, loc, norm, 0.0f, size, alpha});
}

void xFXRibbon::insert(const xVec3& loc, float orient, float size, float alpha, uint32_t flags) {
    insert_joint({(flags & 1u) | 0x30000u, 0, loc, {0, 0, 0}, orient, size, alpha});
}

void xFXRibbon::activate() {
    if (activated) return;
    if (active_ribbons_size < kMaxActive) active_ribbons[active_ribbons_size++] = this;
    ribbons_dirty = true;
    activated = 1;
}

void xFXRibbon::deactivate() {
    if (!activated) return;
    for (uint32_t i = 0; i < active_ribbons_size; ++i)
        if (active_ribbons[i] == this) {
            std::copy(active_ribbons + i + 1, active_ribbons + active_ribbons_size, active_ribbons + i);
            --active_ribbons_size;
            break;
        }
    activated = 0;
}

void xFXRibbon::update(float dt) {
    mtime += uint32_t(dt * 1000.0f);
    while (!joints.empty()) {
        joint_data& old = joints.back();
        if (mtime - old.born < mlife) break;
        old.born = mtime - mlife;
        if (joints.size() == 1) {
            joints.clear();
            break;
        }
        if (mtime - joints[joints.size() - 2].born < mlife) break;
        joints.pop_back();
    }
    if (!visible()) deactivate();
}

int xFXRibbon::render_compare(const xFXRibbon& o) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(raster), b = reinterpret_cast<uintptr_t>(o.raster);
    if (a != b) return a < b ? -1 : 1;
    if (blend_src != o.blend_src) return blend_src < o.blend_src ? -1 : 1;
    if (blend_dst != o.blend_dst) return blend_dst < o.blend_dst ? -1 : 1;
    return 0;
}

void xFXRibbon::eval_joint(const joint_data& j, iColor_tag* colour, float* width) {
    // A ribbon without a usable curve is white at scale 1.
    if (!curve || curve_size < 2) {
        *colour = {255, 255, 255, uint8_t(std::clamp(255.0f * j.alpha + 0.5f, 0.0f, 255.0f))};
        *width = j.size;
        return;
    }
    const float a = std::min(1.0f, ilife * get_age(j));
    int32_t i = std::clamp<int32_t>(curve_index, 0, int32_t(curve_size) - 2);
    while (i > 0 && !(a >= curve[i].time && a <= curve[i + 1].time)) --i;
    curve_index = i;
    const curve_node& n0 = curve[i];
    const curve_node& n1 = curve[i + 1];
    const float span = n1.time - n0.time;
    const float t = span != 0.0f ? (a - n0.time) / span : 0.0f;
    colour->r = lerpByte(n0.color.r, n1.color.r, t);
    colour->g = lerpByte(n0.color.g, n1.color.g, t);
    colour->b = lerpByte(n0.color.b, n1.color.b, t);
    const float al = (n0.color.a + (float(n1.color.a) - n0.color.a) * t) * j.alpha + 0.5f;
    colour->a = uint8_t(std::clamp(al, 0.0f, 255.0f));
    *width = (n0.scale + (n1.scale - n0.scale) * t) * j.size;
}

void xFXRibbon::refresh_joint(uint32_t pos) {
    joint_data& j = joints[pos];
    if (!(j.flags & 0x20000)) return;
    j.flags &= ~0x20000u;
    const xVec3& A = joints[pos == 0 ? 0 : pos - 1].loc;
    const xVec3& B = joints[pos + 1 < joints.size() ? pos + 1 : pos].loc;
    xVec3 d = A - B;
    const float l2 = xVec3Length2(&d);
    if (l2 <= 0.00001f && l2 >= -0.00001f) {
        j.norm = {std::cos(j.orient), std::sin(j.orient), 0.0f};
        return;
    }
    xVec3Normalize(&d, &d);
    j.norm = xFXRibbonGetNormal(d, j.orient);
}

void xFXRibbon::render_strip(uint32_t from, uint32_t count) {
    RwIm3DVertex* v = xFXImVerts();
    int n = 0;
    // From the oldest (position `from`) to the newest.
    for (uint32_t k = 0; k < count && n + 2 <= kFXImMax; ++k) {
        const uint32_t pos = from - k;
        refresh_joint(pos);
        joint_data& j = joints[pos];
        iColor_tag c;
        float w;
        eval_joint(j, &c, &w);
        const uint32_t global = (joints.begin_index() + pos) & joints.wrap_mask;
        const float u = (global & 1) ? 0.0f : 1.0f;
        xFXImSet(v[n++], j.loc + j.norm * (pivot * w), c.r, c.g, c.b, c.a, u, 0.0f);
        xFXImSet(v[n++], j.loc + j.norm * ((pivot - 1.0f) * w), c.r, c.g, c.b, c.a, u, 1.0f);
    }
    xFXImFlush(v, n, rwPRIMTYPETRISTRIP);
}

void xFXRibbon::render() {
    // Without two nodes there is no curve to search (the joints are white).
    curve_index = curve_size >= 2 ? int32_t(curve_size) - 2 : 0;
    uint32_t b = joints.size();
    while (b > 1) {
        uint32_t c = std::min<uint32_t>(b, 240);
        bool cut = false;
        for (int32_t k = int32_t(b) - 2; k >= int32_t(b) - int32_t(c); --k)
            if (joints[uint32_t(k)].flags & 1u) {
                c = b - 1 - uint32_t(k);
                cut = true;
                break;
            }
        if (c >= 2) render_strip(b - 1, c);
        // A cut leaves the flagged joint as the oldest of the next strip;
        // otherwise consecutive strips share one joint.
        b = cut ? b - c : b - c + 1;
    }
}

void xFXRibbon::start_render() {
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t(blend_src)));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(blend_dst)));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
}

void xFXRibbonSceneEnter() {
    xFXRibbon::joint_alloc.init(sizeof(xFXRibbon::joint_data), 32, 128);
    active_ribbons_size = 0;
    ribbons_dirty = false;
}

uint32_t xFXRibbonActiveCount() { return active_ribbons_size; }

void xFXRibbonUpdate(float dt) {
    xFXRibbon* list[kMaxActive];
    const uint32_t n = active_ribbons_size;
    std::copy(active_ribbons, active_ribbons + n, list);
    for (uint32_t i = 0; i < n; ++i) list[i]->update(dt);
}

void xFXRibbonRender() {
    if (ribbons_dirty) {
        std::sort(active_ribbons, active_ribbons + active_ribbons_size,
                  [](const xFXRibbon* a, const xFXRibbon* b) { return a->render_compare(*b) < 0; });
        ribbons_dirty = false;
    }
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(0));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(1));
    RwRenderStateSet(rwRENDERSTATESHADEMODE, reinterpret_cast<void*>(rwSHADEMODEGOURAUD));
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(rwCULLMODECULLNONE));
    const xFXRibbon* last = nullptr;
    for (uint32_t i = 0; i < active_ribbons_size; ++i) {
        xFXRibbon* r = active_ribbons[i];
        if (!r->visible()) continue;
        if (!last || r->render_compare(*last) != 0) {
            r->start_render();
            last = r;
        }
        r->render();
    }
}
