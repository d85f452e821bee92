/*
 * Lends particle tanks (RenderWare PTank atomics) to pools that fill them, then draws the lent
 * tanks and takes them back. A pool's next moves on by one particle and, at the end of a block,
 * closes it and grabs another tank; flush must follow the last particle so that the tank's active
 * count is set. Free tanks wait in buckets by texture, blend modes and depth test, so that one
 * already set up for the wanted state is found first. Tanks can be grabbed only between scene
 * enter and exit, and a pool must not keep its context past xPTankPoolRender, which reorders them.
 */
#include "engine/fx/xPTankPool.h"

#include <algorithm>
#include <cstring>

#include "sdk/rw/rw.h"

namespace {

constexpr uint32_t kMaxTanks[MAX_PGT] = {4, 24};
constexpr uint32_t kFormat[MAX_PGT] = {0x8A, 0x87};

ptank_context sContexts0[4], sContexts1[24];
ptank_context* sBuckets0[4 + 2];
ptank_context* sBuckets1[24 + 2];
ptank_group sGroups[MAX_PGT];
bool sStarted = false;

RpAtomic* createTank(uint32_t format) {
    RpAtomic* a = RpPTankAtomicCreate(kPTankBlock, format | rpPTANKDFLAGARRAY, 0);
    if (!a) return nullptr;
    RwFrame* f = RwFrameCreate();
    if (!f) {
        RpAtomicDestroy(a);
        return nullptr;
    }
    RpAtomicSetFrame(a, f);
    RpPTankAtomicSetVertexAlpha(a, 1);
    return a;
}

void destroyTank(RpAtomic* a) {
    if (!a) return;
    RwFrame* f = RpAtomicGetFrame(a);
    // The frame is detached first, so the atomic never points at a destroyed frame.
    RpAtomicSetFrame(a, nullptr);
    if (f) RwFrameDestroy(f);
    RpAtomicDestroy(a);
}

// Only the depth-test bit of the flags counts here; the bookkeeping bits may differ.
bool matches(const ptank_context& c, const ptank_pool::render_state& rs) {
    return c.texture == rs.texture && c.src_blend == rs.src_blend && c.dst_blend == rs.dst_blend &&
           (c.flags & PTANK_NO_ZTEST) == (rs.flags & PTANK_NO_ZTEST);
}

bool sameBucket(const ptank_context& a, const ptank_context& b) {
    return a.texture == b.texture && a.src_blend == b.src_blend && a.dst_blend == b.dst_blend &&
           (a.flags & PTANK_NO_ZTEST) == (b.flags & PTANK_NO_ZTEST);
}

void pushBucket(ptank_context*& head, ptank_context* c) {
    c->next = head;
    head = c;
}

// Rebuilds the free lists from the whole array, lent tanks included, so it may run only when none
// is lent. The first two buckets hold tanks without a texture, and each later one holds a single
// state. Two more buckets than tanks are enough even if no two tanks share a state.
void sort_buckets(ptank_group& g) {
    for (uint32_t i = 0; i < g.max + 2; ++i) g.buckets[i] = nullptr;
    g.buckets_used = 2;
    // In array order, each bucket keeps that order.
    for (uint32_t i = g.size; i-- > 0;) {
        ptank_context* c = &g.ptanks[i];
        if (!c->texture) {
            pushBucket(g.buckets[c->flags & PTANK_NO_ZTEST], c);
            continue;
        }
        uint32_t b = 2;
        for (; b < g.buckets_used; ++b)
            if (g.buckets[b] && sameBucket(*g.buckets[b], *c)) break;
        if (b == g.buckets_used) ++g.buckets_used;
        pushBucket(g.buckets[b], c);
    }
}

// The contexts sit in a fixed array, so growing the group leaves pointers to contexts already lent
// intact.
bool addTank(ptank_group& g) {
    if (g.size >= g.max) return false;
    RpAtomic* a = createTank(g.format);
    if (!a) return false;
    ptank_context& c = g.ptanks[g.size++];
    c = ptank_context{};
    c.ptank = a;
    c.flags = PTANK_NO_ZTEST;
    c.src_blend = rwBLENDSRCALPHA;
    c.dst_blend = rwBLENDINVSRCALPHA;
    pushBucket(g.buckets[0], &c);
    return true;
}

void setTexture(ptank_context& c, RwTexture* t) {
    c.texture = t;
    if (RpMaterial* m = RpPTankAtomicGetMaterial(c.ptank)) m->texture = t;
}

}  // namespace

void xPTankPoolSceneEnter() {
    if (sStarted) xPTankPoolSceneExit();  // a scene entered twice keeps no tanks of the first
    sStarted = true;
    sGroups[0] = ptank_group{kMaxTanks[0], kFormat[0], sContexts0, sBuckets0, 0, 0, 2};
    sGroups[1] = ptank_group{kMaxTanks[1], kFormat[1], sContexts1, sBuckets1, 0, 0, 2};
    for (ptank_group& g : sGroups) {
        sort_buckets(g);
        // A quarter of the limit is made up front, 1 of 4 and 6 of 24; grab_block adds others on
        // demand.
        const uint32_t n = static_cast<uint32_t>(0.25f * float(g.max) + 0.5f);
        for (uint32_t i = 0; i < n; ++i) addTank(g);
    }
}

void xPTankPoolSceneExit() {
    sStarted = false;
    for (ptank_group& g : sGroups) {
        for (uint32_t i = 0; i < g.size; ++i) destroyTank(g.ptanks[i].ptank);
        g.size = g.used = 0;
        // The bucket pointer is null until a scene has been entered once.
        if (g.buckets) sort_buckets(g);
    }
}

const ptank_group& xPTankPoolGroup(ptank_group_type type) { return sGroups[type]; }

void ptank_pool::reset() {
    ptank = nullptr;
    context = nullptr;
    used = 0;
}

// Prefers a tank already in the wanted state, then takes the first free one and changes it; the
// search starts at the untextured buckets, so set-up tanks are spared while blank ones last. When
// no tank can be had, ptank and context stay null.
void ptank_pool::grab_block(ptank_group_type type) {
    ptank = nullptr;
    context = nullptr;
    if (!sStarted) return;
    ptank_group& g = sGroups[type];
    if (g.used >= g.size && !addTank(g)) return;
    for (uint32_t b = 2; b < g.buckets_used; ++b) {
        ptank_context* c = g.buckets[b];
        if (c && matches(*c, rs)) {
            g.buckets[b] = c->next;
            c->flags |= PTANK_IN_USE;
            ++g.used;
            ptank = c->ptank;
            context = c;
            return;
        }
    }
    ptank_context* c = nullptr;
    for (uint32_t b = 0; b < g.buckets_used && !c; ++b)
        if (g.buckets[b]) {
            c = g.buckets[b];
            g.buckets[b] = c->next;
        }
    if (!c) return;
    if ((rs.flags & PTANK_NO_ZTEST) && !(c->flags & PTANK_NO_ZTEST)) {
        // The old tank is destroyed only once its replacement exists, so a failed creation still
        // leaves the context with a tank.
        if (RpAtomic* fresh = createTank(g.format)) {
            destroyTank(c->ptank);
            c->ptank = fresh;
        }
    }
    setTexture(*c, rs.texture);
    RpPTankAtomicSetBlendModes(c->ptank, rs.src_blend, rs.dst_blend);
    c->src_blend = rs.src_blend;
    c->dst_blend = rs.dst_blend;
    // Plain assignment also drops PTANK_TEXTURE_CLEARED, so render can clear the new texture once
    // the tank falls idle.
    c->flags = rs.flags | PTANK_IN_USE;
    ++g.used;
    ptank = c->ptank;
    context = c;
}

void ptank_pool::unlock_block() {
    if (!ptank) return;
    RpPTankAtomicUnlock(ptank);
    RpPTankAtomicSetActiveParticlesCount(ptank, static_cast<int32_t>(used));
    // The count starts again for the next block.
    used = 0;
}

void ptank_pool::flush() {
    if (!valid()) return;
    RpPTankAtomicUnlock(ptank);
    const int32_t u = static_cast<int32_t>(used);
    const int32_t p = RpPTankAtomicGetActiveParticlesCount(ptank);
    // Particles left from the tank's previous use are hidden, with ten to spare. With 30 used now
    // and 50 active before, 20 + 10 are blanked and the active count becomes 60; the next line
    // keeps the total within the block.
    int32_t c = std::max(p - u, 0) + 10;
    c = std::min(c, int32_t(kPTankBlock) - u);
    uint8_t* at = hide.data;
    for (int32_t i = 0; i < c && at; ++i, at += hide.stride) std::memset(at, 0, hide.size);
    RpPTankAtomicSetActiveParticlesCount(ptank, u + c);
    used = 0;
}

namespace {

// Returns the field's first element, or null with the stride unchanged if the lock fails.
template <typename T>
T* lockField(RpAtomic* a, uint32_t field, int32_t* stride) {
    RpPTankLockStruct l = {nullptr, 0};
    if (!RpPTankAtomicLock(a, &l, field, rpPTANKLOCKWRITE)) return nullptr;
    *stride = l.stride;
    return reinterpret_cast<T*>(l.data);
}

template <typename T>
void step(T*& p, int32_t stride) {
    p = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(p) + stride);
}

}  // namespace

// A fresh block already points at its first particle, so the pointers step only inside a block.
// One stride serves all the fields, as each lock overwrites it. The count rises even when no tank
// was had, so check for one before writing.
void ptank_pool__pos_color_size_uv2::next() {
    if (at_block_end()) {
        if (ptank) unlock_block();
        grab_block(PGT_POS_COLOR_SIZE_UV2);
        if (ptank) {
            pos = lockField<xVec3>(ptank, rpPTANKDFLAGPOSITION, &stride);
            color = lockField<uint8_t>(ptank, rpPTANKDFLAGCOLOR, &stride);
            size = lockField<xVec2>(ptank, rpPTANKDFLAGSIZE, &stride);
            uv = lockField<xVec2>(ptank, rpPTANKDFLAGVTX2TEXCOORDS, &stride);
        }
    } else {
        step(pos, stride);
        step(color, stride);
        step(size, stride);
        step(uv, stride);
    }
    ++used;
}

void ptank_pool__pos_color_size_uv2::flush() {
    if (!valid()) return;
    // Zeroing the first float of the size hides a leftover sprite; the blanking starts one past
    // the last particle written.
    hide.data = reinterpret_cast<uint8_t*>(size) + stride;
    hide.stride = stride;
    hide.size = 4;
    ptank_pool::flush();
}

void ptank_pool__color_mat_uv2::next() {
    if (at_block_end()) {
        if (ptank) unlock_block();
        grab_block(PGT_COLOR_MAT_UV2);
        if (ptank) {
            color = lockField<uint8_t>(ptank, rpPTANKDFLAGCOLOR, &stride);
            mat = lockField<xMat4x3>(ptank, rpPTANKDFLAGMATRIX, &stride);
            uv = lockField<xVec2>(ptank, rpPTANKDFLAGVTX2TEXCOORDS, &stride);
        }
    } else {
        step(color, stride);
        step(mat, stride);
        step(uv, stride);
    }
    ++used;
}

void ptank_pool__color_mat_uv2::flush() {
    if (!valid()) return;
    // This layout has no size field, so leftovers are hidden by zeroing their four colour bytes,
    // alpha included.
    hide.data = color + stride;
    hide.stride = stride;
    hide.size = 4;
    ptank_pool::flush();
}

void xPTankPoolRender() {
    if (!sGroups[0].used && !sGroups[1].used) return;
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t(rwCULLMODECULLNONE)));
    // Only the depth test is set back on at the end; culling and depth writing stay off for
    // whatever draws next.
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, nullptr);
    for (ptank_group& g : sGroups) {
        if (!g.used || !g.ptanks) continue;
        // Sorting moves the contexts within the array, so the bucket lists no longer hold until
        // sort_buckets rebuilds them below.
        std::sort(g.ptanks, g.ptanks + g.size, [](const ptank_context& a, const ptank_context& b) {
            if (a.dst_blend != b.dst_blend) return a.dst_blend > b.dst_blend;
            if (a.src_blend != b.src_blend) return a.src_blend < b.src_blend;
            return reinterpret_cast<uintptr_t>(a.texture) < reinterpret_cast<uintptr_t>(b.texture);
        });
        for (uint32_t i = 0; i < g.size; ++i) {
            ptank_context& c = g.ptanks[i];
            if (c.flags & PTANK_IN_USE) {
                RwRenderStateSet(rwRENDERSTATEZTESTENABLE,
                                 reinterpret_cast<void*>(uintptr_t((c.flags & PTANK_NO_ZTEST) ? 0 : 1)));
                RpAtomicRender(c.ptank);
                c.flags &= ~PTANK_IN_USE;
            } else if (!(c.flags & PTANK_TEXTURE_CLEARED)) {
                setTexture(c, nullptr);
                c.flags |= PTANK_TEXTURE_CLEARED;
            }
        }
        g.used = 0;
        sort_buckets(g);
    }
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(uintptr_t(1)));
}
