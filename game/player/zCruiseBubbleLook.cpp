// The bubble missile's look: its trail of bubbles and two wake ribbons, its
// glassy two-pass drawing, and the overlay shown while the camera rides it
// (reticle, target markers, the scrolling wind frame, glow flashes and the
// remaining flight time).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/asset/xstransvc.h"
#include "engine/fx/xFX.h"
#include "engine/fx/xFXMatFX.h"
#include "engine/fx/xFXRibbon.h"
#include "engine/math/basic_rect.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/entity/zEnt.h"
#include "game/font/xFont.h"
#include "game/fx/zFX.h"
#include "game/player/zCruiseBubbleInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/render/zRenderState.h"
#include "platform/camera/iCamera.h"
#include "platform/draw/iDraw.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rp_geometry.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/rw_renderstate.h"

namespace cruise_bubble {
namespace {
// Slot 0 is the reticle's, which leaves 32 for target markers.
constexpr int kMaxGizmos = 33;
constexpr uint32_t kTrailBone = 8;

xFXRibbon wake_ribbon[2];
const xFXRibbon::curve_node wake_ribbon_curve[2] = {{0.0f, {255, 255, 255, 255}, 0.3f},
                                                    {1.0f, {0, 0, 0, 0}, 1.0f}};
const xFXRibbon::curve_node cheat_wake_ribbon_curve[2] = {{0.0f, {255, 255, 255, 255}, 0.5f},
                                                          {1.0f, {0, 0, 0, 0}, 2.0f}};

// uv keeps the texture coordinates as loaded, and refresh rewrites the geometry from them plus the
// offset, so rounding does not build up over frames. The geometry is changed in place, so another
// model sharing it would scroll too.
struct uv_animated_model {
    RpAtomic* atomic = nullptr;
    std::vector<RwTexCoords> uv;
    xVec2 offset = {0.0f, 0.0f}, vel = {0.0f, 0.0f};

    bool init(RpAtomic* a)
    {
        atomic = a;
        uv.clear();
        offset = vel = {0.0f, 0.0f};
        RpGeometry* g = a ? a->geometry : nullptr;
        if (!g || g->numVertices <= 0 || g->texCoords[0].size() < size_t(g->numVertices)) return false;
        uv.assign(g->texCoords[0].begin(), g->texCoords[0].begin() + g->numVertices);
        return true;
    }
    void update(float dt)
    {
        if (uv.empty() || (vel.x == 0.0f && vel.y == 0.0f)) return;
        offset.x = xfmod(offset.x + vel.x * dt, 1.0f);
        offset.y = xfmod(offset.y + vel.y * dt, 1.0f);
        refresh();
    }
    void refresh()
    {
        RpGeometry* g = atomic ? atomic->geometry : nullptr;
        if (!g || !RpGeometryLock(g, rpGEOMETRYLOCKTEXCOORDS)) return;
        const size_t n = std::min(uv.size(), g->texCoords[0].size());
        for (size_t i = 0; i < n; ++i) {
            g->texCoords[0][i].u = uv[i].u + offset.x;
            g->texCoords[0][i].v = uv[i].v + offset.y;
        }
        RpGeometryUnlock(g);
    }
};

// Bit 0 of flags marks a target seen since the last update_hud. target is compared as an address
// to find the marker again; it is null for the reticle.
struct hud_gizmo {
    int32_t flags;
    basic_rect<float> bound;
    float alpha, alpha_vel, glow, glow_vel, strength;
    const xVec3* target;
    xModelInstance* model;
};

// gizmos_size is also the on switch: at 0 neither update_hud nor render_hud does anything.
struct hud_type {
    float alpha, alpha_vel, glow, glow_vel;
    xModelInstance *reticle, *target, *wind;
    hud_gizmo gizmos[kMaxGizmos];
    int32_t gizmos_size;
    uv_animated_model wind_uv;
} hud;

const tweak_group& tw() { return *current_tweak; }

// Uses the trail bone when the model has that many, else the missile's own matrix, so the trail
// still has a start on a simpler model.
void bone_frame(xMat4x3& m, xQuat& q)
{
    xModelInstance* mi = shared.missle_model;
    if (mi && mi->mat && mi->boneCount >= kTrailBone) xModelGetBoneMat(m, *mi, kTrailBone);
    else m = get_missle_mat();
    xQuatFromMat(&q, reinterpret_cast<const xMat3x3*>(&m));
}

void add_trail_sample(const xVec3& p0, const xVec3& r0, const xVec3& p1, const xVec3& r1, float t)
{
    const tweak_group& c = tw();
    // Parts of a bubble carry over: at a rate of 30 a step of 0.05 s adds 1.5, so one bubble per
    // line is spawned and 0.5 stays.
    shared.trail_bubble_time += t * c.trail_bubble_rate;
    const uint32_t n = shared.trail_bubble_time > 0.0f ? uint32_t(shared.trail_bubble_time) : 0;
    if (n > 0) {
        shared.trail_bubble_time -= float(n);
        const xVec3 w0 = r0 * c.trail_bubble_emit_radius, w1 = r1 * c.trail_bubble_emit_radius;
        // Three lines of n bubbles: along the path and offset to both sides along the right axis,
        // each end using its own axis so that the outer lines follow a roll.
        const xVec3 a0 = p0 + w0, a1 = p1 + w1, b0 = p0 - w0, b1 = p1 - w1;
        zFX_SpawnBubbleTrail(&p0, &p1, n, nullptr, nullptr);
        zFX_SpawnBubbleTrail(&a0, &a1, n, nullptr, nullptr);
        zFX_SpawnBubbleTrail(&b0, &b1, n, nullptr, nullptr);
    }
    const xVec3 w = r1 * c.trail_wake_emit_radius;
    const bool restart = (shared.flags & FLAG_TRAIL_RESTART) != 0;
    wake_ribbon[0].insert(p1 + w, r1, 1.0f, 1.0f, restart);
    wake_ribbon[1].insert(p1 - w, r1 * -1.0f, 1.0f, 1.0f, restart);
}

// alpha has to stay within 0 to 1, as the byte conversion would wrap outside it; 0.5 gives 128.
// The first matrix is overwritten, so these models cannot also serve as objects placed in the
// world.
void render_model_2d(xModelInstance* model, const basic_rect<float>& r, float alpha)
{
    for (xModelInstance* m = model; m; m = m->next) {
        if (!m->mat) continue;
        xModelSetMaterialAlpha(m, uint8_t(int(255.0f * alpha + 0.5f)));
        xMat4x3& f = m->mat[0];
        f = {};
        f.right.x = 1.01f;
        f.up.y = 1.01f;
        f.at.z = 0.01f;
        xModelRender2D(*m, r, xVec3{0.0f, 0.0f, 1.0f}, xVec3{0.0f, 0.0f, -0.01f});
    }
}

void render_glow(xModelInstance* model, basic_rect<float> r, float alpha, float glow)
{
    const float a = alpha * glow;
    const float grow = alpha * tw().hud_glow_size / 3.0f;
    const float shares[3] = {1.0f, 0.75f, 0.5f};
    for (float s : shares) {
        render_model_2d(model, r, a * s);
        // The centre is taken before the resize so each larger copy stays on it. With
        // hud_glow_size 0.3 and alpha 1 the copies are the original size, 0.1 larger and 0.2
        // larger.
        const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        r.set_size(r.w + grow, r.h + grow).center(cx, cy);
    }
}

uint8_t lerp(uint8_t a, uint8_t b, float t) { return uint8_t(int(float(a) + t * (float(b) - float(a)) + 0.5f)); }

void render_timer(float alpha, float glow)
{
    // fly_life belongs to the flying state, so nothing is drawn before the missile flies or after
    // it has burst.
    if (!in_state(THREAD_MISSLE, MISSLE_FLY)) return;
    char text[16];
    format_timer(text, fly_life());
    const tweak_group& c = tw();
    iColor_tag col = {lerp(128, 255, glow), lerp(0, 20, glow), lerp(0, 20, glow), 255};
    col.a = uint8_t(int(255.0f * alpha + 0.5f));
    const xfont f = xfont::create(uint32_t(c.hud_timer_font), c.hud_timer_font_width + glow * c.hud_timer_glow_size,
                                  c.hud_timer_font_height + glow * c.hud_timer_glow_size, 0.0f, col, screen_bounds);
    const basic_rect<float> b = f.bounds(text);
    f.render(text, c.hud_timer_x - b.w / 2 - b.x, c.hud_timer_y - b.h / 2 - b.y);
}

void show_gizmo(hud_gizmo& g, const basic_rect<float>& r, xModelInstance* m)
{
    g.flags = 1;
    g.bound = r;
    g.alpha = 0.0f;
    // Rates per second: a fade time of 0.5 gives 2, so full alpha after half a second. Both times
    // must be non-zero.
    g.alpha_vel = 1.0f / tw().hud_time_fade;
    g.glow = 1.0f;
    g.glow_vel = -1.0f / tw().hud_time_glow;
    g.strength = 1.0f;
    g.target = nullptr;
    g.model = m;
}

// Starts at 1 because the reticle has no target. A result of -1 tells lock_target to add a marker.
int32_t find_locked_target(const xVec3* p)
{
    for (int32_t i = 1; i < hud.gizmos_size; ++i)
        if (hud.gizmos[i].target == p) return i;
    return -1;
}

xVec3 world_to_screen(const xVec3& p)
{
    iCameraUpdatePos(globals.camera.lo_cam, &globals.camera.mat);
    // The view's space: x across, y down, z into the screen.
    const xMat4x3& c = globals.camera.mat;
    const xVec3 d = p - c.pos;
    const float z = d.dot(c.at);
    // A point level with the camera has no projection, so the screen's centre is returned instead
    // of dividing by zero.
    if (z == 0.0f) return {0.5f, 0.5f, 1.0f};
    const float x = -d.dot(c.right) / z, y = -d.dot(c.up) / z;
    // The camera's view window: half-widths tan(fov / 2) across and three
    // quarters of it down, mapped onto the overlay's 0 to 1.
    const float w = std::tan(xCameraGetFOV(&globals.camera) * 0.5f * 0.0174532924f);
    if (!(w > 0.0f)) return {0.5f, 0.5f, 1.0f};
    return {0.5f + 0.5f * x / w, 0.5f + 0.5f * y / (0.75f * w), 1.0f};
}

void lock_target(int32_t i, const xVec3* p, float strength)
{
    if (i < 0) {
        // With the list full a new target is dropped for now; a later check can still add it once
        // a slot is free.
        if (hud.gizmos_size >= kMaxGizmos) return;
        i = hud.gizmos_size++;
        show_gizmo(hud.gizmos[i], {}, hud.target);
    }
    hud_gizmo& g = hud.gizmos[i];
    const xVec3 s = world_to_screen(*p);
    g.bound.set_size(tw().hud_target_size).center(s.x, s.y);
    g.flags = 1;
    g.alpha_vel = 1.0f / tw().hud_time_fade;
    g.model = hud.target;
    g.target = p;
    g.strength = strength;
}

float clamp01(float v) { return std::fmin(1.0f, std::fmax(0.0f, v)); }
}  // namespace

void format_timer(char (&out)[16], float life)
{
    // Written as a negated test so that NaN becomes 0 too. The cap at 99 keeps the seconds within
    // two digits; 12.5 gives 12:50.
    if (!(life > 0.0f)) life = 0.0f;
    if (life > 99.0f) life = 99.0f;
    const int whole = int(life);
    const int hundredths = int(100.0f * life) - 100 * whole;
    std::snprintf(out, sizeof out, "%02d:%02d", whole, hundredths);
}

void start_trail()
{
    // A repeated call while the trail runs must not reset the carried times or the start frame.
    if (shared.flags & FLAG_TRAIL) return;
    shared.flags |= FLAG_TRAIL | FLAG_TRAIL_RESTART;
    shared.trail_sample_time = shared.trail_bubble_time = 0.0f;
    bone_frame(shared.trail_mat, shared.trail_rot);
}

void stop_trail() { shared.flags &= ~FLAG_TRAIL; }

void update_trail(float dt)
{
    if (!(shared.flags & FLAG_TRAIL)) return;
    shared.trail_sample_time += dt * tw().trail_sample_rate;
    int32_t n = int32_t(shared.trail_sample_time);
    // A frame with less than one sample due takes one all the same and drops the remainder, so the
    // trail reaches the missile on each update. With 2.5 due it takes 2 and carries 0.5.
    if (n < 1) {
        n = 1;
        shared.trail_sample_time = 0.0f;
    } else {
        // A frame long enough for more samples than the rate allows in a
        // second still takes them all; the count is capped only against a
        // runaway clock.
        if (n > 10000) n = 10000;
        shared.trail_sample_time -= float(n);
    }
    xMat4x3 M;
    xQuat Q;
    bone_frame(M, Q);
    const float step = 1.0f / float(n);
    const xVec3 pstep = (M.pos - shared.trail_mat.pos) * step;
    xVec3 prev_pos = shared.trail_mat.pos, prev_right = shared.trail_mat.right;
    for (int32_t k = 1; k <= n; ++k) {
        xQuat q;
        // Each turn is taken from the frame's start by k / n, not from the previous sample, so the
        // last one lands on Q.
        xQuatSlerp(&q, &shared.trail_rot, &Q, float(k) * step);
        xMat3x3 r;
        xQuatToMat(&q, &r);
        const xVec3 next_pos = prev_pos + pstep;
        // Each sample gets an equal share of dt, so the number of bubbles does not hang on n.
        add_trail_sample(prev_pos, prev_right, next_pos, r.right, dt * step);
        prev_pos = next_pos;
        prev_right = r.right;
    }
    shared.trail_mat = M;
    shared.trail_rot = Q;
    shared.flags &= ~FLAG_TRAIL_RESTART;
}

void init_wake_ribbons()
{
    wake_ribbon[0].init("Wake Ribbon 0", "Player|Cruise Bubble|Wake Ribbon 0|");
    wake_ribbon[1].init("Wake Ribbon 1", "Player|Cruise Bubble|Wake Ribbon 1|");
    reset_wake_ribbons();
}

// Has to run again after FLAG_CHEAT changes, since the curve is chosen here. The second ribbon
// copies the first's settings and raster so the two match, and refresh_config comes after the last
// setting.
void reset_wake_ribbons()
{
    xFXRibbon& r = wake_ribbon[0];
    r.set_default_config();
    r.life_time = 3.0f;
    r.blend_src = 5;
    r.blend_dst = 2;
    r.pivot = 1.0f;
    r.set_texture("lightning");
    r.set_curve((shared.flags & FLAG_CHEAT) ? cheat_wake_ribbon_curve : wake_ribbon_curve, 2);
    wake_ribbon[1].set_default_config();
    wake_ribbon[1].life_time = r.life_time;
    wake_ribbon[1].blend_src = r.blend_src;
    wake_ribbon[1].blend_dst = r.blend_dst;
    wake_ribbon[1].pivot = r.pivot;
    wake_ribbon[1].raster = r.raster;
    wake_ribbon[1].set_curve(r.curve, r.curve_size);
    r.refresh_config();
    wake_ribbon[1].refresh_config();
}

uint32_t wake_joints() { return wake_ribbon[0].joints.size(); }

RpAtomic* custom_bubble_render(RpAtomic* atomic)
{
    if (!atomic) return atomic;
    const xModelInstance* m = shared.missle_model;
    const float a = m ? m->alpha : 1.0f;
    const tweak_group& c = tw();
    void* cull = nullptr;
    // The old cull mode is put back at the end, so drawing both sides does not leak into what
    // follows.
    RwRenderStateGet(rwRENDERSTATECULLMODE, &cull);
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t(rwCULLMODECULLNONE)));
    // With the mask full this draw leaves the colours alone and fills in depth, so the blended
    // passes below show the nearest surface rather than the layers behind it.
    iDrawSetFBMSK(0xFFFFFFFFu);
    AtomicDisableMatFX(atomic);
    RpSkinAtomicSetType(atomic, RpSkinType(2));
    AtomicDefaultRenderCallBack(atomic);
    iDrawSetFBMSK(0);
    xModelInstance* mi = shared.missle_model;
    if (c.fresnel_texture) {
        if (mi) xModelSetMaterialAlpha(mi, uint8_t(int(255.0f * c.fresnel_alpha * a + 0.5f)));
        gFXSurfaceFlags = 0x10;
        xFXAtomicEnvMapSetup(atomic, c.fresnel_texture, c.fresnel_coeff * a);
        AtomicDefaultRenderCallBack(atomic);
        gFXSurfaceFlags = 0;
    }
    if (c.env_texture) {
        if (mi) xModelSetMaterialAlpha(mi, uint8_t(int(255.0f * c.env_alpha * a + 0.5f)));
        // Takes off the effect the fresnel pass may have set before the other map is set up.
        AtomicDisableMatFX(atomic);
        gFXSurfaceFlags = 0x10;
        xFXAtomicEnvMapSetup(atomic, c.env_texture, c.env_coeff * a);
        AtomicDefaultRenderCallBack(atomic);
        gFXSurfaceFlags = 0;
    }
    RwRenderStateSet(rwRENDERSTATECULLMODE, cull);
    return atomic;
}

// Tries the model info first, then the bare id, then the .dff name; null when none is found, which
// callers have to allow for.
xModelInstance* load_model(uint32_t id)
{
    uint32_t size = 0;
    if (const void* info = xSTFindAsset(xStrHashCat(id, ".minf"), &size)) return zEntRecurseModelInfo(info, nullptr);
    void* a = xSTFindAsset(id, &size);
    if (!a) a = xSTFindAsset(xStrHashCat(id, ".dff"), &size);
    return a ? xModelInstanceAlloc(static_cast<RpAtomic*>(a), nullptr, 0, 0, nullptr) : nullptr;
}

void init_hud()
{
    hud.alpha = hud.alpha_vel = hud.glow = 0.0f;
    hud.gizmos_size = 0;
    hud.reticle = load_model(xStrHash("ui_3dicon_reticle"));
    hud.target = load_model(xStrHash("ui_3dicon_target_lock"));
    hud.wind = load_model(xStrHash("ui_3dicon_missile_frame02"));
    hud.wind_uv.init(hud.wind ? hud.wind->data : nullptr);
    // Set after init, which zeroes the velocity; update_hud replaces it with one scaled by speed.
    hud.wind_uv.vel = {tw().hud_wind_du, tw().hud_wind_dv};
}

void show_hud()
{
    hud.gizmos_size = 1;
    basic_rect<float> r = {};
    r.set_size(tw().hud_reticle_size).center(0.5f, 0.5f);
    show_gizmo(hud.gizmos[0], r, hud.reticle);
    if (hud.wind) hud.wind->alpha = 0.0f;
    hud.alpha = 0.0f;
    hud.alpha_vel = 1.0f / tw().hud_time_fade;
    flash_hud();
}

// Takes effect at once, without a fade, as a size of 0 stops both update and drawing.
void hide_hud()
{
    hud.gizmos_size = 0;
    if (hud.wind) hud.wind->alpha = 0.0f;
}

void flash_hud()
{
    hud.glow = 1.0f;
    hud.glow_vel = -1.0f / tw().hud_time_glow;
}

int32_t hud_gizmos() { return hud.gizmos_size; }
float hud_alpha() { return hud.alpha; }
float hud_gizmo_strength(int32_t i) { return i >= 0 && i < hud.gizmos_size ? hud.gizmos[i].strength : 0.0f; }

// Works on the marks lock_target left since the last call: unmarked targets begin to fade, entries
// that reach alpha 0 go, and the marks are cleared for the next round. The lock checks must
// therefore run between two calls, or the markers fade.
void update_hud(float dt)
{
    if (hud.gizmos_size == 0) return;
    hud.alpha = clamp01(hud.alpha + hud.alpha_vel * dt);
    hud.glow = clamp01(hud.glow + hud.glow_vel * dt);
    // Half of top speed scrolls the wind at half rate and shows it at alpha 0.5; a top speed of
    // zero counts as no wind.
    const float f = tw().fly_max_vel > 0.0f ? fly_speed() / tw().fly_max_vel : 0.0f;
    hud.wind_uv.vel = {tw().hud_wind_du * f, tw().hud_wind_dv * f};
    if (hud.wind) hud.wind->alpha = f;
    hud.wind_uv.update(dt);
    for (int32_t i = 1; i < hud.gizmos_size; ++i)
        if (!(hud.gizmos[i].flags & 1)) hud.gizmos[i].alpha_vel = -1.0f / tw().hud_time_fade;
    for (int32_t i = 0; i < hud.gizmos_size;) {
        hud_gizmo& g = hud.gizmos[i];
        g.alpha = clamp01(g.alpha + g.alpha_vel * dt);
        g.glow = clamp01(g.glow + g.glow_vel * dt);
        // The last entry fills the gap and i stays, so the moved one still gets its step. A new
        // entry starts at alpha 0 and survives because its alpha is raised before this test, which
        // needs dt above zero.
        if (g.alpha <= 0.0f) {
            g = hud.gizmos[--hud.gizmos_size];
            continue;
        }
        ++i;
    }
    for (int32_t i = 1; i < hud.gizmos_size; ++i) hud.gizmos[i].flags &= ~1;
}

void render_hud()
{
    if (hud.gizmos_size == 0) return;
    zRenderState(SDRS_CruiseHUD);
    auto blend = [](uint32_t src, uint32_t dst) {
        RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t(src)));
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(dst)));
    };
    if (hud.wind && hud.wind->alpha > 0.0f) {
        blend(5, 2);
        basic_rect<float> r = {};
        r.set_size(tw().hud_wind_size).center(0.5f, 0.5f);
        render_model_2d(hud.wind, r, hud.wind->alpha);
    }
    // Gizmos use a different blend from the wind and the glows, so they are drawn in one pass and
    // their glows in a second over them.
    blend(5, 6);
    for (int32_t i = 0; i < hud.gizmos_size; ++i) {
        const hud_gizmo& g = hud.gizmos[i];
        const float a = hud.alpha * g.alpha * g.strength;
        if (a > 0.0f) render_model_2d(g.model, g.bound, a);
    }
    blend(5, 2);
    for (int32_t i = 0; i < hud.gizmos_size; ++i) {
        const hud_gizmo& g = hud.gizmos[i];
        const float a = hud.alpha * g.alpha * g.strength;
        // Capped because render_glow multiplies it into an alpha that becomes a byte.
        const float gl = std::fmin(1.0f, g.glow + hud.glow);
        if (gl > 0.0f && a > 0.0f) render_glow(g.model, g.bound, a, gl);
    }
    render_timer(hud.alpha, hud.glow);
}

void check_lock_target(const xVec3* p)
{
    if (!p) return;
    const tweak_group& c = tw();
    const xMat4x3& cam = globals.camera.mat;
    const xVec3 d = *p - cam.pos;
    const float depth = d.dot(cam.at);
    // With a positive minimum this also drops targets behind the camera, which world_to_screen
    // would mirror into view.
    if (depth < c.reticle_dist_min || depth > c.reticle_dist_max) return;
    const float len = d.length();
    const float angle = std::fabs(len) <= 0.00001f ? 0.0f : std::acos(std::fmax(-1.0f, std::fmin(1.0f, depth / len)));
    if (angle >= c.reticle_ang_hide) return;
    const int32_t i = find_locked_target(p);
    // A new marker needs the narrower show angle, while one already up lasts to the hide angle and
    // weakens on the way, which stops flicker at the edge. With show 0.1 and hide 0.2, an angle of
    // 0.15 gives a strength of 0.5. The order of the tests also keeps that divisor above zero.
    if (angle < c.reticle_ang_show) {
        lock_target(i, p, 1.0f);
    } else if (i >= 0) {
        lock_target(i, p, (c.reticle_ang_hide - angle) / (c.reticle_ang_hide - c.reticle_ang_show));
    }
}

// The screen distortion at the camera's changes does nothing.
void distort_screen(float) {}

}  // namespace cruise_bubble
