#pragma once
// The surface object (the engine half of a "SURF" object) and the property
// record its owner keeps, of which the entity render reads the texture and
// texture-coordinate animation.

#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

#include <cstdint>

struct xEnt;
struct xGroup;

// One texture-frame animation of a surface.
struct zSurfTextureAnim {
    uint16_t mode;
    float speed;        // frames per second
    float frame;        // frame accumulator
    uint32_t group_id;  // a group of texture objects
    uint32_t group_idx; // the group's current item
    xGroup* group;
};

// One texture-coordinate animation layer of a surface.
struct zSurfUVFX {
    uint32_t mode;
    float rot;  // degrees, kept in [0, 360)
    float rot_spd;
    float uPulseTimer;
    float vPulseTimer;
    xVec3 trans;  // x and y used
    xVec3 trans_spd;
    xVec3 scale;  // x and y used
    xVec3 scale_spd;
    xVec3 pulse_start;
    xVec3 pulse_end;
    xVec3 pulse_freq;
};

struct zSurfaceProps {
    const uint8_t* asset;  // the surface asset
    uint32_t texanim_flags;
    zSurfTextureAnim texanim[2];
    uint32_t uvfx_flags;
    zSurfUVFX uvfx[2];
};

struct xSurface {
    xBase base;
    uint32_t state;
    uint32_t type;   // 1 when an entity's set-up attached it to itself
    xEnt* ent;       // that entity
    zSurfaceProps* props;  // null when it has none
};
