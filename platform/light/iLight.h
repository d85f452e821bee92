#pragma once
// Platform lights: single point or spot lights owned by the scene's light objects.
#include <cstdint>

#include "engine/math/xMath3.h"

struct RpLight;
struct RpWorld;

enum : uint32_t { iLight_TYPE_POINT = 1, iLight_TYPE_SPOT = 2, iLight_TYPE_SPOTSOFT = 3 };

struct iLight {
    uint32_t type;  // 0 once destroyed
    RpLight* hw;
    xSphere sph;
    float color[4];  // red, green, blue, alpha
    xVec3 dir;
    float coneangle;
};

// The world that platform lights belong to (the environment's init sets it).
extern RpWorld* gLightWorld;

void iLightInit(RpWorld* world);
// A light that lights models only, with its frame; colour white, direction
// (0, 0, 1), no cone. Null for another type or when creation fails.
iLight* iLightCreate(iLight* light, uint32_t type);
// 0x1 or 0x4: the frame points along dir from the sphere's centre; 0x2: the
// radius from the sphere; 0x8: the colour; 0x10: the cone angle (spots only).
void iLightModify(iLight* light, uint32_t flags);
void iLightSetColor(iLight* light, const float* color);
void iLightSetPos(iLight* light, const xVec3* pos);
void iLightDestroy(iLight* light);
// What the light affects: 0 nothing, 1 the world only, 2 models only, 3 both.
void iLightEnv(iLight* light, int32_t env);
