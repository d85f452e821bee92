#pragma once
// Action lines: up to eight textured quads with a life time.
#include <cstdint>

#include "engine/math/xMath3.h"

struct RwRaster;

struct _tagActionLine {
    uint32_t flags;  // 0x1 active
    xVec3 pos[4];
    float time_left;
};

inline constexpr int kActionLineSlots = 8;
extern _tagActionLine* sActionLine[kActionLineSlots];
extern RwRaster* sActionLineRaster;

// Empties the slots and finds the "ACTIONLINES" texture (none without the asset).
void zActionLineInit();
void zActionLineUpdate(float seconds);
void zActionLineRender();
