#pragma once
// Small immediate-mode drawings enemies embed and draw from their own render
// hooks: a textured beam between two points, a textured cone from a tip to a
// horizontal ring, and a light sprite blinking through the four cells of a
// 2 x 2 texture faster and faster.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "sdk/rw/rw_types.h"

struct RwRaster;
struct RwIm3DVertex;

struct NPCLaser {
    RwRaster* rast_laser;
    float radius[2];  // half widths at the start and the end
    float uvscroll[2];
    RwRGBA rgba[2];
    float uv_base[2];  // scroll offsets, kept in [0, 1]

    void Prepare();
    void RadiusSet(float start, float end) { radius[0] = start, radius[1] = end; }
    void UVScrollSet(float u, float v) { uvscroll[0] = u, uvscroll[1] = v; }
    void ColorSet(const RwRGBA* start, const RwRGBA* end) { rgba[0] = *start, rgba[1] = *end; }
    void TextureSet(RwRaster* r) { rast_laser = r; }
    RwRaster* TextureGet() const { return rast_laser; }
    void UVScrollUpdate(float dt);
    void Render(const xVec3* from, const xVec3* to);
    // The 28 vertices of the last draw (for the tests).
    static const RwIm3DVertex* LastVerts();
};

struct NPCCone {
    float rad_cone;
    RwRGBA rgba_top;
    RwRGBA rgba_bot;
    RwRaster* rast_cone;
    float uv_tip[2];
    float uv_slice[2];

    void RadiusSet(float r) { rad_cone = r; }
    void ColorSet(RwRGBA tip, RwRGBA ring) { rgba_top = tip, rgba_bot = ring; }
    void TextureSet(RwRaster* r) { rast_cone = r; }
    void UVBaseSet(float u, float v) { uv_tip[0] = u, uv_tip[1] = v; }
    void UVSliceSet(float u, float v) { uv_slice[0] = u, uv_slice[1] = v; }
    // Fills the 10 vertices of the fan (the tip, the ring, the ring's first
    // again); drawn at once.
    void BuildCone(const xVec3* tip, const xVec3* ringCentre, RwIm3DVertex* out) const;
    void RenderCone(const xVec3* tip, const xVec3* ringCentre);
};

struct NPCBlinker {
    float tmr_uvcell = -1.0f;
    int32_t idx_uvcell = 0;

    void Reset();
    void Update(float dt, float t, float slowInterval, float fastInterval);
    static void IndexToUVCoord(int32_t frame, float* uvMin, float* uvMax);
    // False when culled (beyond 25 units of the camera).
    bool Render(const xVec3* pos, float size, const RwRaster* raster);
};
