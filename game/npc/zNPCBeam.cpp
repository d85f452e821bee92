/*
 * Builds small textured shapes as vertices on the CPU and draws them at once: two crossed strips
 * for the beam and the blinking sprite, a fan for the cone. Strip vertices go into static arrays
 * shared by all instances, so a later draw overwrites an earlier one, while the cone borrows
 * temporary memory. Owners set texture, colours and sizes beforehand and advance the scroll or
 * blink timer apart from drawing. Each draw sits inside a PresetScope that puts the earlier render
 * state back.
 */
#include "game/npc/zNPCBeam.h"

#include <algorithm>
#include <cmath>

#include "engine/fx/xFXIm.h"
#include "engine/memory/xMemMgr.h"
#include "game/render/zRenderState.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rw_renderstate.h"

namespace {

constexpr int32_t kStations = 7;
// Two vertices at each of 7 stations make 14 per strip, and each array holds two strips, 28 in
// all.
constexpr int32_t kStripVerts = 2 * kStations;
constexpr int32_t kConeVerts = 10;
// The square of 25 units, compared without taking a root.
constexpr float kBlinkCullSq = 625.0f;

RwIm3DVertex sLaserVerts[2 * kStripVerts];
RwIm3DVertex sBlinkVerts[2 * kStripVerts];

void* iv(intptr_t v) { return reinterpret_cast<void*>(v); }

// The NPC drawing state around a draw; the previous state comes back after.
struct PresetScope {
    // Member initialisers run before the constructor body, so this reads the state before the body
    // replaces it.
    _SDRenderState kept = zRenderStateCurrent();
    PresetScope() { zRenderState(SDRS_NPCVisual); }
    // An unknown state can't be set again, so the default stands in for it.
    ~PresetScope() { zRenderState(kept == SDRS_Unknown ? SDRS_Default : kept); }
};

xVec3 lerp3(const xVec3& a, const xVec3& b, float t) { return a + (b - a) * t; }

xVec3 unit(const xVec3& v) {
    const float len = v.length();
    // A length near zero gives the zero vector instead of a division by zero; NPCLaser::Render
    // counts on this when both ends coincide.
    return len > 1e-6f ? v * (1.0f / len) : xVec3{0.0f, 0.0f, 0.0f};
}

// 1.25 becomes 0.25 and -0.25 becomes 0.75, while exactly 1 stays 1.
void wrapUnit(float& x) {
    while (x > 1.0f) x -= 1.0f;
    while (x < 0.0f) x += 1.0f;
}

}  // namespace

// Clears the texture and the scroll offsets but not radii, scroll speeds or colours. TextureSet
// therefore has to come after this call.
void NPCLaser::Prepare() {
    rast_laser = nullptr;
    uv_base[0] = uv_base[1] = 0.0f;
}

void NPCLaser::UVScrollUpdate(float dt) {
    for (int32_t i = 0; i < 2; ++i) {
        uv_base[i] += dt * uvscroll[i];
        wrapUnit(uv_base[i]);
    }
}

const RwIm3DVertex* NPCLaser::LastVerts() { return sLaserVerts; }

void NPCLaser::Render(const xVec3* from, const xVec3* to) {
    const xVec3 dir = unit(*to - *from);
    // Square to both view direction and beam, so the first strip turns its face to the camera. For
    // a beam along the view the product vanishes and the x axis replaces it.
    xVec3 side = globals.camera.mat.at.cross(dir);
    if (side.x * side.x + side.y * side.y + side.z * side.z < 0.00001f)
        side = {1.0f, 0.0f, 0.0f};
    else
        side = unit(side);
    // Square to side and beam, which sets the second strip at a right angle to the first.
    const xVec3 up = side.cross(dir);
    RwIm3DVertex* a = sLaserVerts;
    RwIm3DVertex* b = sLaserVerts + kStripVerts;
    for (int32_t i = 0; i < kStations; ++i) {
        const float t = float(i) / float(kStations - 1);
        const xVec3 c = lerp3(*from, *to, t);
        const float r = radius[0] + t * (radius[1] - radius[0]);
        // The difference is taken as a signed int, so channels can fall too: from 200 to 100 at t
        // = 0.5 gives 200 - 50 = 150.
        const uint8_t cr = uint8_t(rgba[0].red + int32_t(t * float(rgba[1].red - rgba[0].red)));
        const uint8_t cg = uint8_t(rgba[0].green + int32_t(t * float(rgba[1].green - rgba[0].green)));
        const uint8_t cb = uint8_t(rgba[0].blue + int32_t(t * float(rgba[1].blue - rgba[0].blue)));
        const uint8_t ca = uint8_t(rgba[0].alpha + int32_t(t * float(rgba[1].alpha - rgba[0].alpha)));
        float v = uv_base[1] + (1.0f - t);
        while (v > 1.0f) v -= 1.0f;
        xFXImSet(a[2 * i], c + side * r, cr, cg, cb, ca, 0.0f, v);
        xFXImSet(a[2 * i + 1], c - side * r, cr, cg, cb, ca, 1.0f, v);
        xFXImSet(b[2 * i], c + up * r, cr, cg, cb, ca, 0.0f, v);
        xFXImSet(b[2 * i + 1], c - up * r, cr, cg, cb, ca, 1.0f, v);
    }
    PresetScope scope;
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, rast_laser);
    xFXImFlush(a, kStripVerts, rwPRIMTYPETRISTRIP);
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, rast_laser);
    xFXImFlush(b, kStripVerts, rwPRIMTYPETRISTRIP);
}

void NPCCone::BuildCone(const xVec3* tip, const xVec3* ringCentre, RwIm3DVertex* v) const {
    xFXImSet(v[0], *tip, rgba_top.red, rgba_top.green, rgba_top.blue, rgba_top.alpha, uv_tip[0] + 0.5f * uv_slice[0],
             uv_tip[1]);
    for (int32_t k = 0; k < 8; ++k) {
        // Steps of 45 degrees starting at +z, with k = 2 at +x. All points share the centre's y,
        // so the ring stays level wherever the tip is.
        const float ang = float(k) * 3.14159265f / 4.0f;
        const xVec3 p{ringCentre->x + rad_cone * std::sin(ang), ringCentre->y, ringCentre->z + rad_cone * std::cos(ang)};
        xFXImSet(v[1 + k], p, rgba_bot.red, rgba_bot.green, rgba_bot.blue, rgba_bot.alpha,
                 uv_tip[0] + uv_slice[0] + 0.125f * float(k), uv_tip[1] + uv_slice[1]);
    }
    // Closes the fan at the first ring point but with its own U. For a tip U of 0 and a slice of 1
    // the ring runs from 1 to 1.875 and ends at 2; a plain copy would jump back to 1 across the
    // last triangle.
    v[9] = v[1];
    RwIm3DVertexSetU(&v[9], uv_tip[0] + 2.0f * uv_slice[0]);
}

void NPCCone::RenderCone(const xVec3* tip, const xVec3* ringCentre) {
    RwIm3DVertex* v = static_cast<RwIm3DVertex*>(xMemPushTemp(kConeVerts * sizeof(RwIm3DVertex)));
    // Without temporary memory the cone is left out for this draw.
    if (!v) return;
    BuildCone(tip, ringCentre, v);
    {
        PresetScope scope;
        RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(1));
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, rast_cone);
        xFXImFlush(v, kConeVerts, rwPRIMTYPETRIFAN);
    }
    xMemPopTemp(v);
}

void NPCBlinker::Reset() {
    // A negative timer makes the next Update step straight to cell 1.
    tmr_uvcell = -1.0f;
    idx_uvcell = 0;
}

void NPCBlinker::Update(float dt, float t, float slowInterval, float fastInterval) {
    if (tmr_uvcell < 0.0f) {
        idx_uvcell = (idx_uvcell + 1) % 4;
        // Squaring t holds the pace slow for longer: with intervals 1 and 0.2, t = 0.5 gives 1 -
        // 0.25 * 0.8 = 0.8. The formula expects t between 0 and 1.
        tmr_uvcell = slowInterval + t * t * (fastInterval - slowInterval);
    }
    tmr_uvcell = std::max(tmr_uvcell - dt, -1.0f);
}

void NPCBlinker::IndexToUVCoord(int32_t frame, float* uvMin, float* uvMax) {
    // Cells count along the rows, so frame 3 is column 1, row 1 and covers 0.5 to 1 both ways.
    // Frames must be 0 to 3.
    const int32_t col = frame % 2, row = frame / 2;
    uvMin[0] = 0.5f * float(col);
    uvMin[1] = 0.5f * float(row);
    uvMax[0] = uvMin[0] + 0.5f;
    uvMax[1] = uvMin[1] + 0.5f;
}

bool NPCBlinker::Render(const xVec3* pos, float size, const RwRaster* raster) {
    const xVec3 cam = globals.camera.mat.pos;
    const xVec3 d = cam - *pos;
    if (d.x * d.x + d.y * d.y + d.z * d.z > kBlinkCullSq) return false;
    xMat3x3 look{};
    xMat3x3LookAt(&look, pos, &cam);
    // The two diagonals between the view line and its right make planes that cross at a right
    // angle, each turned 45 degrees to the camera.
    const xVec3 d1 = unit(look.at + look.right);
    const xVec3 d2 = unit(look.at - look.right);
    const xVec3 top = *pos + look.up * size;
    const xVec3 bottom = *pos - look.up * size;
    float uvMin[2], uvMax[2];
    IndexToUVCoord(idx_uvcell, uvMin, uvMax);
    RwIm3DVertex* a = sBlinkVerts;
    RwIm3DVertex* b = sBlinkVerts + kStripVerts;
    for (int32_t i = 0; i < kStations; ++i) {
        const float t = float(i) / float(kStations - 1);
        const xVec3 c = lerp3(top, bottom, t);
        const float v = uvMin[1] + t * (uvMax[1] - uvMin[1]);
        xFXImSet(a[2 * i], c + d1 * size, 255, 255, 255, 255, uvMin[0], v);
        xFXImSet(a[2 * i + 1], c - d1 * size, 255, 255, 255, 255, uvMax[0], v);
        // The signs are swapped against the first strip because -d2, like +d1, points to the
        // right; both strips then show the cell the same way round.
        xFXImSet(b[2 * i], c - d2 * size, 255, 255, 255, 255, uvMin[0], v);
        xFXImSet(b[2 * i + 1], c + d2 * size, 255, 255, 255, 255, uvMax[0], v);
    }
    PresetScope scope;
    // A destination factor of one keeps the background in full, so the sprite can only brighten
    // it.
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, const_cast<RwRaster*>(raster));
    xFXImFlush(a, kStripVerts, rwPRIMTYPETRISTRIP);
    xFXImFlush(b, kStripVerts, rwPRIMTYPETRISTRIP);
    return true;
}
