#pragma once
// Game entities: the parts the rendering relies on so far.
#include <cstdint>

#include "engine/math/xMath3.h"

struct xEnt;

// The centre and radius of an entity's shadow; which = 0 or 1 picks the
// shadow record's first or second radius.
void zEntGetShadowParams(xEnt* ent, xVec3* center, float* radius, int32_t which);
