#pragma once
// Texture scrolling on a shared model asset: a copy of the geometry's own
// texture coordinates, rewritten as copy + offset whenever the record is
// advanced. Every instance of the model scrolls together, so a record is
// advanced at most once a frame.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "platform/math/iColor.h"

struct RpAtomic;

struct UVAModelInfo {
    xVec2 uv_vel;         // texture units a second
    uint32_t flags;       // 0x1: tint the model white at Init
    RpAtomic* model;      // not owned
    float* uv_orig;       // pairs of base coordinates, scene memory
    int32_t uv_count;     // coordinate pairs
    xVec2 uv_offset;      // each component kept strictly inside (-1, 1)

    void Clear();
    bool Init(RpAtomic* model, uint32_t flags);
    void UVVelSet(float u, float v);
    bool Valid() const { return model && uv_orig; }
    // A given offset replaces the running one; without one the offset moves
    // by the velocity, and a record without velocity is left alone.
    void Update(float dt, const xVec2* offset);
    void Refresh();
    void SetColor(iColor_tag colour);
    void Hemorrage();

    static bool GetUV(float** coords, int32_t* count, RpAtomic* model);
    static bool CloneUV(float** coords, int32_t* count, RpAtomic* model);
};
