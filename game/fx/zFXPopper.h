#pragma once
// Pop-in and pop-out: an object grows from nothing along an S-curve, or
// fades away, while bubbles stream off its surface (sampled by triangle
// area). Eight pops at once, models of at most 768 triangles.
#include <cstdint>

#include "engine/math/xMath3.h"

struct RpAtomic;
struct xEnt;
struct zScene;

struct popper_data {
    uint32_t state;  // 0 idle, 1 popping out, 2 popping in
    xEnt* ent;
    RpAtomic* atomics[4];
    uint32_t atomics_size;
    float time, duration;
    xVec3 saved_scale;     // popping in
    uint32_t saved_blend;  // popping out
    float density, vel_scale, rand_pos_scale, rand_vel_scale, emitted;
    uint32_t faces;
    float radius, area;
    float weight[768];
};
inline constexpr int kPoppers = 8;
inline constexpr uint32_t kPopperMaxFaces = 768;
extern popper_data poppers[kPoppers];

void zFXPopOn(xEnt& ent, float density, float duration);
void zFXPopOff(xEnt& ent, float density, float duration);
void init_poppers();
void reset_poppers();
void update_poppers(float dt);

// Bubble entrails of platform wheels and supports.
void setup_entrails(zScene* scene);
void reset_entrails();
void update_entrails(float dt);
void clear_entrails();
uint32_t entrails_count();
