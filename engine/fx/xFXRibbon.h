#pragma once
// Ribbons: textured bands through a trail of joints that age along a
// colour-and-width curve. All ribbons share one block allocator for their
// joints (the tiered queue), so memory is bounded and recycled.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "platform/math/iColor.h"

struct RwRaster;
struct RwTexture;

// Blocks of elements for tiered queues; the last free block is never handed
// out, so `full` means one is left.
struct tier_queue_allocator {
    struct block_data {
        uint8_t prev, next;
        void* data;
    };
    block_data* blocks = nullptr;
    uint32_t unit_size = 0, block_size = 0, block_size_shift = 0, max_blocks = 0, max_blocks_shift = 0;
    uint8_t head = 0;

    void init(uint32_t unitSize, uint32_t blockSize, uint32_t blockCount);
    void clear();
    uint8_t alloc_block();
    void free_block(uint8_t b);
    bool full() const { return blocks[head].next == head; }
    void* block(uint8_t b) const { return blocks[b].data; }
};

// A double-ended queue of T over blocks of the allocator; elements are
// addressed by a global index that wraps with the mask.
template <typename T>
struct tier_queue {
    uint32_t first = 0, _size = 0, wrap_mask = 0;
    tier_queue_allocator* alloc = nullptr;
    uint8_t blocks[256] = {};

    void init(tier_queue_allocator* a) {
        alloc = a;
        first = _size = 0;
        wrap_mask = a ? a->block_size * 256 - 1 : 0;
    }
    uint32_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    uint32_t bshift() const { return alloc->block_size_shift; }
    uint32_t bmask() const { return alloc->block_size - 1; }
    T& at_global(uint32_t g) {
        g &= wrap_mask;
        T* b = static_cast<T*>(alloc->block(blocks[(g >> bshift()) & 255]));
        return b[g & bmask()];
    }
    T& operator[](uint32_t i) { return at_global(first + i); }
    T& front() { return at_global(first); }
    T& back() { return at_global(first + _size - 1); }
    uint32_t begin_index() const { return first; }
    uint32_t end_index() const { return (first + _size) & wrap_mask; }
    bool front_full() const { return alloc->full() && (_size == 0 || (first & bmask()) == 0); }
    void push_front() {
        const uint32_t old = first;
        first = (first - 1) & wrap_mask;
        if (_size == 0 || (old & bmask()) == 0) blocks[(first >> bshift()) & 255] = alloc->alloc_block();
        ++_size;
    }
    void pop_back() {
        if (_size > 1) {
            --_size;
            const uint32_t removed = (first + _size) & wrap_mask;
            if ((removed & bmask()) == 0) alloc->free_block(blocks[(removed >> bshift()) & 255]);
        } else {
            clear();
        }
    }
    void clear() {
        if (_size) {
            const uint32_t a = (first >> bshift()) & 255;
            const uint32_t last = (((first + _size - 1) & wrap_mask) >> bshift()) & 255;
            for (uint32_t b = a;; b = (b + 1) & 255) {
                alloc->free_block(blocks[b]);
                if (b == last) break;
            }
        }
        first = _size = 0;
    }
};

struct xFXRibbon {
    struct joint_data {
        uint32_t flags;  // 0x1 starts a new strip; 0x10000|0x20000 a centre joint still to be oriented
        uint32_t born;
        xVec3 loc;
        xVec3 norm;
        float orient;
        float size;
        float alpha;
    };
    struct curve_node {
        float time;
        iColor_tag color;
        float scale;
    };

    float life_time = 0;
    uint32_t blend_src = 5, blend_dst = 6;
    float pivot = 0.5f;
    uint8_t activated = 0;
    RwRaster* raster = nullptr;
    tier_queue<joint_data> joints;
    const curve_node* curve = nullptr;
    uint32_t curve_size = 0;
    int32_t curve_index = 0;
    float ilife = 1;
    uint32_t mtime = 0, mlife = 1000;

    static tier_queue_allocator joint_alloc;

    void set_default_config();
    void refresh_config();
    void init(const char* name, const char* debugName);
    void set_curve(const curve_node* nodes, uint32_t count);
    void set_texture(RwTexture* texture);
    void set_texture(uint32_t id);
    void set_texture(const char* name);
    void set_raster(RwRaster* r);
    void insert(const xVec3& loc, const xVec3& norm, float size, float alpha, uint32_t flags);
    void insert(const xVec3& loc, float orient, float size, float alpha, uint32_t flags);
    void activate();
    void deactivate();
    void update(float dt);
    void render();
    bool visible() const { return !joints.empty(); }
    bool need_update() const { return visible(); }
    float get_age(const joint_data& j) const { return 0.001f * float(mtime - j.born); }
    // Orders by raster, source blend, destination blend.
    int render_compare(const xFXRibbon& other) const;

    // One joint's colour and width by its age (for drawing and tests).
    void eval_joint(const joint_data& j, iColor_tag* colour, float* width);

private:
    void insert_joint(const joint_data& j);
    void refresh_joint(uint32_t pos);
    void render_strip(uint32_t from, uint32_t count);

public:
    // Sets this ribbon's blend modes and raster.
    void start_render();
};

// A unit vector perpendicular to the unit direction, rolled by the angle.
xVec3 xFXRibbonGetNormal(const xVec3& d, float angle);
// The active list (for tests).
uint32_t xFXRibbonActiveCount();
