#pragma once
// The surface objects (the engine half of "SURF" objects), one array of them
// per scene, and the property record the game half keeps for each, of which
// the entity render reads the texture and texture-coordinate animation.

#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

#include <cstdint>

struct xEnt;
struct xGroup;
class xSerial;

// One texture-frame animation of a surface.
struct zSurfTextureAnim {
    uint16_t mode;      // 0 forward, 1 backward, 2 random
    float speed;        // frames per second
    float frame;        // frame accumulator
    uint32_t group_id;  // a group of texture objects
    uint32_t group_idx; // the group's current item
    xGroup* group;
};

// One texture-coordinate animation layer of a surface.
struct zSurfUVFX {
    uint32_t mode;  // 0 scroll, 1 wobble, 2 pulse
    float rot;      // degrees, kept in [0, 360)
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
    const uint8_t* asset;  // the surface asset, in host order
    uint32_t texanim_flags;
    zSurfTextureAnim texanim[2];
    uint32_t uvfx_flags;
    zSurfUVFX uvfx[2];
};

struct xSurface {
    xBase base;
    uint32_t idx;    // its place in the scene's array
    uint32_t type;   // 1 when an entity's set-up attached it to itself
    xEnt* ent;       // that entity
    float friction;
    uint8_t state;   // 0 on, 1 off
    zSurfaceProps* props;  // null when it has none
};

// Makes the scene's array of count surfaces from its memory (none for 0),
// each numbered by its place.
void xSurfaceInit(uint16_t count);
uint16_t xSurfaceGetNumSurfaces();
// The surface at index n, or null past the array.
xSurface* xSurfaceGetByIdx(uint16_t n);
// The base enabled bit.
void xSurfaceSave(xSurface* s, xSerial* serial);
void xSurfaceLoad(xSurface* s, xSerial* serial);
void xSurfaceReset(xSurface* s);
// The array lives in the scene's memory and goes with it.
void xSurfaceExit();
