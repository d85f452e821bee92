/*
 * Ages decals and submits them as quads to a pooled tank, one pass per emitter per frame. An
 * emitter's init puts it on a global list that xDecalUpdate walks; emit adds a decal at the front
 * of the emitter's queue, and update ages, colours, scales and finally erases them. Derived values
 * such as ilife and the cell sizes come from refresh_config, which must run after any change to
 * cfg. The list holds bare pointers and is emptied by xDecalInit alone, so a listed emitter must
 * stay alive until then.
 */
#include "engine/fx/xDecal.h"

#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/camera/xCamera.h"
#include "engine/fx/xPTankPool.h"
#include "engine/game_services.h"
#include "engine/util/xString.h"

namespace {

constexpr uint32_t kMaxEmitters = 32;
xDecalEmitter* active_emitters[kMaxEmitters];
uint32_t active_emitters_size = 0;

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float axisLength(const xVec3& v) { return xVec3Length(&v); }

}  // namespace

void xDecalInit() { active_emitters_size = 0; }

uint32_t xDecalEmitterCount() { return active_emitters_size; }

void xDecalUpdate(float dt) {
    for (uint32_t i = 0; i < active_emitters_size; ++i)
        if (active_emitters[i]->need_update()) active_emitters[i]->update(dt);
}

void xDecalRender() {}

void xDecalEmitter::init(int32_t max_size, const char*) {
    // With 32 emitters listed, a further one is still set up but not listed, so xDecalUpdate does
    // not reach it.
    if (active_emitters_size < kMaxEmitters) active_emitters[active_emitters_size++] = this;
    texture = nullptr;
    curve = nullptr;
    curve_size = 0;
    cycle = 0;
    units.init(max_size > 0 ? uint32_t(max_size) : 0);
    set_default_config();
}

void xDecalEmitter::set_default_config() {
    cfg.flags = 0;
    cfg.life_time = 1.0f;
    cfg.blend_src = 5;
    cfg.blend_dst = 2;
    cfg.texture.uv[0] = {0, 0};
    cfg.texture.uv[1] = {1, 1};
    cfg.texture.rows = cfg.texture.cols = 1;
    cfg.texture.t = TM_DEFAULT;
    refresh_config();
}

void xDecalEmitter::refresh_config() {
    // The negated test also catches NaN, and the floor keeps the division below finite.
    if (!(cfg.life_time >= 0.001f)) cfg.life_time = 0.001f;
    ilife = 1.0f / cfg.life_time;
    if (!cfg.texture.rows) cfg.texture.rows = 1;
    if (!cfg.texture.cols) cfg.texture.cols = 1;
    xVec2& lo = cfg.texture.uv[0];
    xVec2& hi = cfg.texture.uv[1];
    // The low corner stops at 0.99 so that the high corner can always lie 0.01 beyond it; cells
    // then never have zero size and their inverses stay finite.
    lo.x = clampf(lo.x, 0.0f, 0.99f), lo.y = clampf(lo.y, 0.0f, 0.99f);
    hi.x = clampf(hi.x, lo.x + 0.01f, 1.0f), hi.y = clampf(hi.y, lo.y + 0.01f, 1.0f);
    texture_cells = uint32_t(cfg.texture.rows) * cfg.texture.cols;
    // Corners 0 and 1 with 4 columns and 2 rows give 8 cells of 0.25 by 0.5.
    cell_size[0] = (hi.x - lo.x) / cfg.texture.cols;
    cell_size[1] = (hi.y - lo.y) / cfg.texture.rows;
    inv_cell_size[0] = 1.0f / cell_size[0];
    inv_cell_size[1] = 1.0f / cell_size[1];
}

void xDecalEmitter::set_texture(const char* name) { set_texture(name ? xStrHash(name) : 0u); }
void xDecalEmitter::set_texture(uint32_t id) { set_texture(static_cast<RwTexture*>(id ? xSTFindAsset(id, nullptr) : nullptr)); }
void xDecalEmitter::set_texture(RwTexture* t) {
    texture = t;
    cycle = 0;
}

// Keeps the caller's pointer without copying, so the nodes must outlive their use here. Node times
// are compared with age as a fraction of life, so they run from 0 to 1 in rising order.
void xDecalEmitter::set_curve(const curve_node* nodes, uint32_t size) {
    curve = nodes;
    curve_size = nodes ? size : 0;
}

void xDecalEmitter::emit(const xMat4x3& mat, int32_t cell) { emit(mat, xVec3{1, 1, 1}, cell); }

void xDecalEmitter::emit(const xMat4x3& mat, const xVec3& scale, int32_t cell) {
    // The back holds the oldest decal, which gives way to the new one.
    if (units.full()) units.pop_back();
    unit_data* u = units.push_front();
    if (!u) return;
    std::memset(u, 0, sizeof(*u));
    if (cfg.flags & FLAG_FACE_CAMERA) {
        // The three scale factors are parked in right, since the axes are taken from the camera
        // anew on each update.
        u->mat.right = scale;
        u->mat.pos = mat.pos;
        u->cull_size = 0.5f * std::fmax(scale.x, std::fmax(scale.y, scale.z));
    } else {
        u->mat = mat;
        u->mat.right *= scale.x;
        u->mat.up *= scale.y;
        u->mat.at *= scale.z;
        // The axes already carry the scale, so their lengths are the decal's full extents and half
        // the longest is the cull size.
        u->cull_size =
            0.5f * std::fmax(axisLength(u->mat.right), std::fmax(axisLength(u->mat.up), axisLength(u->mat.at)));
    }
    // A negative or too large cell asks the texture mode to choose. Cycling steps before use: with
    // 4 cells a fresh texture yields 1, 2, 3, 0.
    if (cell < 0 || uint32_t(cell) >= texture_cells) {
        if (cfg.texture.t == TM_RANDOM)
            cell = int32_t((xrand() / 8192) % texture_cells);
        else if (cfg.texture.t == TM_CYCLE)
            cell = int32_t(cycle = (cycle + 1) % texture_cells);
        else
            cell = 0;
    }
    // Cells run along a row first: with 4 columns, cell 6 is column 2, row 1.
    u->u = static_cast<uint8_t>(uint32_t(cell) % cfg.texture.cols);
    u->v = static_cast<uint8_t>(uint32_t(cell) / cfg.texture.cols);
}

void xDecalEmitter::update(float dt) {
    ptank_pool__color_mat_uv2 pool;
    pool.rs.texture = texture;
    pool.rs.src_blend = cfg.blend_src;
    pool.rs.dst_blend = cfg.blend_dst;
    pool.rs.flags = (cfg.flags & FLAG_NO_ZTEST) ? uint32_t(PTANK_NO_ZTEST) : 0u;
    pool.reset();
    // Decals are visited from newest to oldest, so ages never fall along the loop and the segment
    // search can resume where the previous decal left off.
    curve_index = 0;
    const xCamera* cam = zGlobalsMainCamera();
    // Without two nodes there is no curve to follow: white at scale 1.
    const bool hasCurve = curve && curve_size >= 2;
    uint32_t i = 0;
    for (; i < units.size(); ++i) {
        unit_data& u = units[i];
        // Age is a fraction of life: with a life of 2 seconds, a dt of 0.1 adds 0.05. Every decal
        // gets the same step, which preserves the age order.
        u.age += dt * ilife;
        // Everything behind the first expired decal is at least as old, so i marks the cut for
        // erase_from after the loop.
        if (u.age >= 1.0f) break;
        float s = 1.0f;
        iColor_tag c = {255, 255, 255, 255};
        if (hasCurve) {
            // The search stops at the second to last node at the latest, so k + 1 stays in range.
            // With times 0, 0.2 and 1, age 0.6 moves k to 1 and gives a frac of 0.4 / 0.8 = 0.5.
            uint32_t k = curve_index;
            while (k + 2 < curve_size && !(u.age >= curve[k].time && u.age <= curve[k + 1].time)) ++k;
            curve_index = k;
            const float span = curve[k + 1].time - curve[k].time;
            // Two nodes at the same time would divide by zero, so frac is 0 there; the clamp holds
            // the end values for ages outside the curve.
            u.frac = span > 0.0f ? clampf((u.age - curve[k].time) / span, 0.0f, 1.0f) : 0.0f;
            u.curve_index = static_cast<uint8_t>(k);
            s = curve[k].scale + (curve[k + 1].scale - curve[k].scale) * u.frac;
            const iColor_tag& a = curve[k].color;
            const iColor_tag& b = curve[k + 1].color;
            auto mix = [&](uint8_t x, uint8_t y) {
                // The difference is taken in float so a falling channel works: 255 to 0 at frac
                // 0.5 is 127.5, stored as 128.
                return static_cast<uint8_t>(std::lround(x + (float(y) - float(x)) * u.frac));
            };
            c = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
        }
        u.scaled_size = u.cull_size * s;
        pool.next();
        if (!pool.valid()) break;
        std::memcpy(pool.color, &c, 4);
        if ((cfg.flags & FLAG_FACE_CAMERA) && cam) {
            // Works on a copy of the camera's matrix, scaling its axes by the factors emit stored
            // in right.
            xMat4x3 m = cam->mat;
            m.right *= s * u.mat.right.x;
            m.up *= s * u.mat.right.y;
            m.at *= s * u.mat.right.z;
            m.pos = u.mat.pos;
            *pool.mat = m;
        } else {
            xMat4x3 m = u.mat;
            m.right *= s;
            m.up *= s;
            m.at *= s;
            *pool.mat = m;
        }
        const xVec2& lo = cfg.texture.uv[0];
        // With cells of 0.25 by 0.5 and a low corner of 0, column 2, row 1 spans (0.5, 0.5) to
        // (0.75, 1).
        pool.uv[0] = {u.u * cell_size[0] + lo.x, u.v * cell_size[1] + lo.y};
        pool.uv[1] = {pool.uv[0].x + cell_size[0], pool.uv[0].y + cell_size[1]};
    }
    pool.flush();
    units.erase_from(i);
}
