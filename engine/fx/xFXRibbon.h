#pragma once
// Ribbons: strips of joints a moving owner lays down, fading along a colour
// and width curve. Only their set-up and the joints' count exist yet; the
// strips are not drawn.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "platform/math/iColor.h"

class xFXRibbon {
public:
    struct curve_node {
        float time;
        iColor_tag color;
        float width;
    };
    struct config {
        float life_time;
        uint32_t blend_src, blend_dst;
        uint32_t pivot;
    } cfg = {};

    void init(const char* name, const char* debug_path);
    void set_default_config();
    void set_texture(const char* name);
    void set_curve(const curve_node* nodes, uint32_t size);
    void refresh_config();
    // A joint at loc with the band along dir; restart begins a new strip.
    void insert(const xVec3& loc, const xVec3& dir, float size, float alpha, bool restart);

    const char* name = nullptr;
    uint32_t texture = 0;
    const curve_node* curve = nullptr;
    uint32_t curve_size = 0;
    // Joints laid since the set-up and the strips begun.
    uint32_t joints = 0, strips = 0;
};
