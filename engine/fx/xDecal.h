#pragma once
// Decal emitters: short-lived textured quads that lie on a surface or face
// the camera, following a curve of colour and scale over their age, kept
// newest first in a ring and drawn through the pooled decal tanks.
#include <cstdint>

#include "engine/fx/xStaticQueue.h"
#include "engine/math/xMath3.h"
#include "platform/math/iColor.h"

struct RwTexture;

class xDecalEmitter {
public:
    enum : uint32_t { FLAG_NO_ZTEST = 0x1, FLAG_FACE_CAMERA = 0x2 };
    enum texture_mode { TM_DEFAULT = 0, TM_RANDOM = 1, TM_CYCLE = 2 };

    struct config {
        uint32_t flags;
        float life_time;
        uint32_t blend_src;
        uint32_t blend_dst;
        struct {
            xVec2 uv[2];  // minimum and maximum corners
            uint8_t rows;
            uint8_t cols;
            texture_mode t;
        } texture;
    } cfg;

    struct curve_node {
        float time;
        iColor_tag color;
        float scale;
    };

    struct unit_data {
        uint8_t flags;
        uint8_t curve_index;
        uint8_t u;
        uint8_t v;
        float frac;
        float age;
        float cull_size;
        xMat4x3 mat;  // a camera-facing decal keeps its scale in right and its place in pos
        float scaled_size;
    };

    RwTexture* texture;
    uint32_t texture_cells;
    float cell_size[2];
    float inv_cell_size[2];
    uint32_t cycle;
    static_queue<unit_data> units;
    const curve_node* curve;
    uint32_t curve_size;
    uint32_t curve_index;
    float ilife;

    void init(int32_t max_size, const char* name);
    void set_default_config();
    void refresh_config();
    void set_texture(const char* name);
    void set_texture(uint32_t id);
    void set_texture(RwTexture* t);
    void set_curve(const curve_node* nodes, uint32_t size);
    void emit(const xMat4x3& mat, int32_t cell);
    void emit(const xMat4x3& mat, const xVec3& scale, int32_t cell);
    void update(float dt);
    bool need_update() const { return units.size() > 0; }
};

void xDecalInit();
void xDecalUpdate(float dt);
// Decals are drawn by the pooled tanks; nothing of their own to draw.
void xDecalRender();
uint32_t xDecalEmitterCount();
