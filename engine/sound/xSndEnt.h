#pragma once
// What the sound engine reads of the entities its sounds follow.
#include <cstdint>

#include "engine/math/xMath3.h"

struct xEnt;

const xVec3* xEntGetPos(const xEnt* ent);
bool xSndEntEnabled(const xEnt* ent);
// This frame's time step in seconds.
float xSndFrameTime();
