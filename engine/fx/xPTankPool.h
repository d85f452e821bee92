#pragma once
// The pooled particle tanks: blocks of 64 quads in a shared set of tanks,
// handed to producers (sprite systems, snow, decals) through a cursor and
// drawn once a frame sorted by blend and texture.
#include <cstdint>

#include "engine/math/xMath3.h"

struct RpAtomic;
struct RwTexture;

enum ptank_group_type { PGT_COLOR_MAT_UV2 = 0, PGT_POS_COLOR_SIZE_UV2 = 1, MAX_PGT = 2 };

inline constexpr uint32_t kPTankBlock = 64;

enum : uint32_t {
    PTANK_NO_ZTEST = 0x1,
    PTANK_IN_USE = 0x10000,
    PTANK_TEXTURE_CLEARED = 0x20000,
};

struct ptank_context {
    ptank_context* next;  // bucket link
    RpAtomic* ptank;
    uint32_t flags;
    uint32_t src_blend;
    uint32_t dst_blend;
    RwTexture* texture;
};

struct ptank_group {
    uint32_t max;
    uint32_t format;
    ptank_context* ptanks;
    ptank_context** buckets;
    uint32_t size;  // tanks created
    uint32_t used;  // used this frame
    uint32_t buckets_used;
};

struct ptank_pool {
    struct render_state {
        RwTexture* texture = nullptr;
        uint32_t src_blend = 5;
        uint32_t dst_blend = 2;
        uint32_t flags = 0;  // PTANK_NO_ZTEST
    } rs;
    uint32_t used = 0;  // slots used in the current block
    RpAtomic* ptank = nullptr;
    ptank_context* context = nullptr;
    struct {
        uint8_t* data = nullptr;
        int32_t stride = 0;
        uint32_t size = 0;
    } hide;

    void reset();
    bool valid() const { return ptank != nullptr; }
    bool at_block_end() const { return used % kPTankBlock == 0; }
    void grab_block(ptank_group_type type);
    void unlock_block();
    void flush();
};

struct ptank_pool__pos_color_size_uv2 : ptank_pool {
    xVec3* pos = nullptr;
    uint8_t* color = nullptr;
    xVec2* size = nullptr;
    xVec2* uv = nullptr;  // two corners
    int32_t stride = 0;
    void next();
    void flush();
};

struct ptank_pool__color_mat_uv2 : ptank_pool {
    uint8_t* color = nullptr;
    xMat4x3* mat = nullptr;
    xVec2* uv = nullptr;
    int32_t stride = 0;
    void next();
    void flush();
};

void xPTankPoolSceneEnter();
void xPTankPoolSceneExit();
void xPTankPoolRender();
// The pool's groups (for tests and the counters).
const ptank_group& xPTankPoolGroup(ptank_group_type type);
