#pragma once
// Lightning bolts between two points: a pool of 48, four shapes (0 line,
// 1 rotating, 2 zig-zag, 3 smooth curve from shared noise), drawn additively
// with the texture "LIGHTNING".
#include <cstdint>

#include "engine/math/xMath3.h"
#include "platform/math/iColor.h"

enum : uint32_t {
    ZLIGHTNING_LIVE = 0x1,
    ZLIGHTNING_SPARKS = 0x2,
    ZLIGHTNING_ROT_SCALE = 0x8,
    ZLIGHTNING_PERSIST = 0x10,
    ZLIGHTNING_ARC = 0x20,
    ZLIGHTNING_VISIBLE = 0x40,
    ZLIGHTNING_POINT_LISTS = 0x80,
    ZLIGHTNING_HOLD = 0x100,
    ZLIGHTNING_VERTICAL = 0x200,
    ZLIGHTNING_TAPER_END = 0x400,
    ZLIGHTNING_TAPER_START = 0x800,
    ZLIGHTNING_NO_FADE = 0x1000,
};

// What a new lightning bolt is: its kind, its endpoints, points, life, look
// and flags.
struct _tagLightningAdd {
    uint32_t type;
    float setup_degrees;
    float move_degrees;
    float rot_radius;
    xVec3* start;
    xVec3* end;
    int16_t total_points;
    int16_t end_points;
    float time;
    float arc_height;
    float thickness;
    uint8_t color[4];  // red, green, blue, alpha
    float rand_radius;
    uint32_t flags;
    float zeus_normal_offset;
    float zeus_back_offset;
    float zeus_side_offset;
};

inline constexpr int kLightningPoints = 16, kLightningSlots = 48;

struct zLightning {
    uint32_t type;
    uint32_t flags;
    // Line, rotating and zig-zag bolts.
    xVec3 point[kLightningPoints];
    xVec3 base_point[kLightningPoints];
    int16_t total_points;
    int16_t end_points;
    float arc_height;
    xVec3 arc_normal;
    float thickness[kLightningPoints];
    float rot_degrees[kLightningPoints];  // zig-zag: its three offsets
    float move_degrees;
    float rot_radius;
    float rand_radius;
    iColor_tag color;
    float time_left;
    float time_total;
    // Smooth-curve bolts.
    struct {
        xVec3 start, end, dir;
        float length, scale, phase1, phase2, speed1, speed2, span;
        xVec3 up;
        float width, arc;
    } func;
};

void zLightningInit();
zLightning* zLightningAdd(const _tagLightningAdd* add);
void zLightningShow(zLightning* bolt, int32_t on);
void zLightningKill(zLightning* bolt);
void zLightningModifyEndpoints(zLightning* bolt, xVec3* start, xVec3* end);
void zLightningUpdate(float dt);
void zLightningRender();
zLightning* FindFreeLightning();
