#pragma once
// The two-target camera of the boss fights: it keeps the player and the boss
// in view from behind the player, turning only as far as the boss's
// silhouette needs, with the right stick biasing the heading and height.
#include <cstdint>

#include "engine/math/xMath3.h"

struct xCamera;

struct xBinaryCamera {
    // Distance behind the player, height above the player, extra height of
    // the point looked at.
    struct zone_type {
        float distance;
        float height;
        float height_focus;
    };

    zone_type zone_rest;  // the stick at rest
    zone_type zone_down;  // at full negative stick y
    zone_type zone_up;    // at full positive stick y
    float move_speed;     // decay rates per second: position,
    float turn_speed;     // orientation
    float stick_speed;    // and the stick's smoothing
    float stick_yaw_vel;  // yaw offset per unit of stick x per second
    float max_yaw_vel;    // largest change of heading per second
    float margin_angle;   // radians added to half the field of view around the boss
    xCamera* camera;      // null when stopped
    xQuat cam_dir;
    const xVec3* s1;  // the player's position
    const xVec3* s2;  // the boss's position
    float s2_radius;
    xVec2 stick_offset;  // x the yaw offset, y the raise/lower blend

    void init();
    void start(xCamera& cam);
    void stop();
    // One frame; the right stick of the player's pad biases it.
    void update(float dt);
    void render_debug();
};

// The points where the lines from a viewer, at dist along the horizontal unit
// vector dir from centre, touch the vertical circle of radius around centre.
void bound_sphere_xz(xVec3& out1, xVec3& out2, const xVec3& centre, float radius, const xVec2& dir, float dist);
