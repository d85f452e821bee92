// How each hazard kind is configured and drawn.
#include <algorithm>
#include <cmath>

#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/util/xUtil.h"
#include "game/fx/zShrapnel.h"
#include "game/npc/zNPCHazardInternal.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCShadow.h"
#include "game/npc/zNPCSupport.h"
#include "game/npc/zNPCUVAnim.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rw_renderstate.h"

namespace {

// Sets up a hazard for its kind and draws it with the shape and opacity that kind has at the
// moment. ConfigHelper copies a row of kKinds into the flags, life and radii, grabs a model and
// scroll info, then adds what differs by kind, such as starting velocity or spin. Render turns
// pam_interp, tmr_remain and radCur into alpha and scale, so configuration has to come first. The
// storm cloud takes a longer path that also projects a shadow, with one refill counter shared by
// all clouds.
struct KindRow {
    uint32_t flags;
    int32_t model;  // -1: none
    int32_t uvModel;  // -1: no scrolling
    float uvU, uvV;
    float life;
    float r0, r1;
    bool curIsEnd;
};

// Indexed by kind; row 0 is never used.
const KindRow kKinds[NPC_HAZ_NOMORE] = {
    {0, -1, -1, 0, 0, 0, 0, 0, false},
    {0x89180, NPC_HAZMDL_BOOMSMOKE, NPC_HAZMDL_BOOMBUBBLE, 0, -5, 2.5f, 0.1f, 2.0f, false},
    {0x89180, NPC_HAZMDL_BOOMBUBBLE, NPC_HAZMDL_BOOMBUBBLE, 0, -5, 2.0f, 0.0f, 1.5f, false},
    {0x8B180, NPC_HAZMDL_FODBOMB, NPC_HAZMDL_FODBOMB, 0, -5, 0.4f, 0.3f, 2.75f, false},
    {0x8B180, NPC_HAZMDL_CATTLEPROD, NPC_HAZMDL_CATTLEPROD, 5, -5, 0.2f, 0.15f, 0.5f, false},
    {0x8B180, NPC_HAZMDL_PIPSYBLAST, NPC_HAZMDL_PIPSYBLAST, 0, -5, 1.0f, 0.25f, 7.0f, false},
    {0x8B180, NPC_HAZMDL_PUPPYNUKE, NPC_HAZMDL_PUPPYNUKE, 5, -5, 0.3f, 0.5f, 2.5f, false},
    {0xB180, NPC_HAZMDL_VROONBLAST, -1, 0, 0, 0.75f, 1.0f, 5.0f, false},
    {0x9180, -1, -1, 0, 0, 5.0f, 0, 0, false},
    {0x201180, -1, -1, 0, 0, 5.0f, 0, 0, false},
    {0x21A380, NPC_HAZMDL_VVPROJ, -1, 0, 0, 0.25f, 0.2f, 0.25f, false},
    {0xB380, NPC_HAZMDL_VVSPLAT, -1, 0, 0, 4.0f, 0.2f, 1.0f, true},
    {0x89180, NPC_HAZMDL_STEAM, NPC_HAZMDL_STEAM, 0, 1, 3.75f, 0.2f, 1.0f, true},
    {0x21A380, NPC_HAZMDL_CHUCKMISSILE, -1, 0, 0, 0.25f, 1.0f, 1.0f, false},
    {0x8B980, NPC_HAZMDL_CHUCKSPLASH, NPC_HAZMDL_CHUCKSPLASH, 0, -1, 1.0f, 0.0f, 3.0f, false},
    {0x99180, NPC_HAZMDL_CHUCKSPLISH, NPC_HAZMDL_CHUCKSPLISH, 0, -1, 1.6f, 0.2f, 1.0f, false},
    {0x21A380, NPC_HAZMDL_BONE, -1, 0, 0, 0.25f, 0.0f, 1.0f, false},
    {0xB180, -1, -1, 0, 0, 1.0f, 0.5f, 0.5f, false},
    {0x29A180, NPC_HAZMDL_OILBUBBLE, NPC_HAZMDL_OILBUBBLE, 0, -2, 0.25f, 0.0f, 1.0f, false},
    {0x8B180, NPC_HAZMDL_OILPUDDLE, NPC_HAZMDL_OILPUDDLE, 0, -0.25f, 10.0f, 0.2f, 1.5f, false},
    {0x8B180, NPC_HAZMDL_OILBURST, NPC_HAZMDL_OILBURST, 0, -0.25f, 0.75f, 0.0f, 1.75f, false},
    {0x8B180, NPC_HAZMDL_OILGLOB, NPC_HAZMDL_OILGLOB, -1, -2, 1.2f, 0.1f, 0.55f, false},
    {0x9180, NPC_HAZMDL_MONCLOUD, -1, 0, 0, 7.5f, 0.0f, 1.0f, false},
    {0x19380, NPC_HAZMDL_FRAG_WRENCH, -1, 0, 0, 2.5f, 1.0f, 1.0f, false},
    {0xB180, NPC_HAZMDL_TIKIBLAST, -1, 0, 0, 0.25f, 0.1f, 5.0f, false},
    {0x19380, NPC_HAZMDL_ROBOBITS, -1, 0, 0, 0.25f, 0.00001f, 1.0f, false},
    {0x89980, NPC_HAZMDL_VISSPLASH, NPC_HAZMDL_CHUCKSPLASH, 0, -1, 0.25f, 0.0f, 1.0f, false},
};

// PickFunFrag collects its candidates in an array of eight, so that array must grow with this
// table.
const int32_t g_funfrag_choices[8] = {NPC_HAZMDL_FRAG_WRENCH,   NPC_HAZMDL_FRAG_JOYSTICK, NPC_HAZMDL_FRAG_SINK,
                                      NPC_HAZMDL_FRAG_DUCK,     NPC_HAZMDL_FRAG_BRA,      NPC_HAZMDL_FRAG_HEADPHONES,
                                      NPC_HAZMDL_FRAG_CELLPHONE, NPC_HAZMDL_FRAG_SHOE};

// A coin toss between two values, used to give a spin one of two directions.
float either(float a, float b) { return xurand() < 0.5f ? a : b; }

// Draws the model once at the scale s (per axis).
void drawScaled(xModelInstance* m, const xVec3& s)
{
    // The scale stays on the model after the draw, so a kind that draws twice has to set it again
    // for the second pass.
    m->scale = s;
    xModelRender(m);
}

// The storm cloud's shadow refill turn, shared by every cloud.
int32_t sCloudShadowTurn = 0;

}  // namespace

// x is not clamped here, so a value outside 0 to 1 carries on past a or b.
void LERP(float x, xVec3* out, const xVec3* a, const xVec3* b) { *out = *a + (*b - *a) * x; }
void SMOOTH(float x, xVec3* out, const xVec3* a, const xVec3* b) { LERP(EASE(x), out, a, b); }

void HazShrapnelStart(void* asset, xModelInstance* model, xVec3* vel)
{
    if (!asset || !model) return;
    if (zShrapnelInitCallback cb = zShrapnel_AssetInitCB(asset)) cb(asset, model, vel, nullptr);
}

// The speed is written into the info looked up for the model, not into the hazard. Rows of kKinds
// that name the same uvModel carry the same speeds, so configuring one kind does not change the
// scroll of another; keep it so when adding rows.
UVAModelInfo* NPCHazard::GetUVAInfo(en_hazmodel model, float u, float v)
{
    UVAModelInfo* info = zNPCHazard_UVAInfo(model);
    if (!info) return nullptr;
    info->UVVelSet(u, v);
    return info;
}

// Gathers the choices whose raw model is loaded and lets xUtil_choose take one of them. With none
// loaded it falls back to the bubble model, which GrabModel may still refuse.
en_hazmodel NPCHazard::PickFunFrag()
{
    int32_t found[8];
    int32_t n = 0;
    for (int32_t m : g_funfrag_choices)
        if (g_hazard_rawModel[m]) found[n++] = m;
    if (n == 0) return NPC_HAZMDL_BOOMBUBBLE;
    return en_hazmodel(xUtil_choose(found, n, nullptr));
}

// Returns false when the kind is out of range or its model can't be grabbed, and has then already
// marked the hazard for recycling. Callers that took a fresh record from the pool discard it on
// false.
bool NPCHazard::ConfigHelper(en_npchaz kind)
{
    typ_hazard = kind;
    if (kind < 1 || kind >= NPC_HAZ_NOMORE) {
        MarkForRecycle();
        return false;
    }
    const KindRow& row = kKinds[kind];
    // The row's flags are added to those already set; nothing is cleared here.
    flg_hazard |= row.flags;
    bool ok = true;
    if (kind == NPC_HAZ_FUNFRAG)
        ok = GrabModel(PickFunFrag());
    else if (row.model >= 0)
        ok = GrabModel(en_hazmodel(row.model));
    // Scrolling is optional. Without valid info the pointer and the flag are dropped together, so
    // the flag never stays set beside a null uva_info, and the hazard still counts as configured.
    if (row.uvModel >= 0) {
        uva_info = GetUVAInfo(en_hazmodel(row.uvModel), row.uvU, row.uvV);
        if (!uva_info || !uva_info->Valid()) {
            uva_info = nullptr;
            flg_hazard &= ~HAZ_FLG_UVANIM;
        }
    }
    tmr_remain = row.life;
    typdata.radStart = row.r0;
    typdata.radEnd = row.r1;
    // Kinds that shrink over their life start at the end radius, so radCur is right even before
    // their first step.
    typdata.radCur = row.curIsEnd ? row.r1 : row.r0;
    xVec3 spin;
    switch (kind) {
    case NPC_HAZ_VROONBOOM:
    case NPC_HAZ_TIKITHUNDER:
        spin = {0.02f * either(kHazPi, -kHazPi / 4.0f), 0.0f, 0.0f};
        TypData_RotMatStore(&spin);
        break;
    case NPC_HAZ_MUSHROOM:
        typdata.mush.vel = {0.0f, 1.0f, 0.0f};
        typdata.mush.acc = {0.0f, 1.0f, 0.0f};
        TypData_RotMatStore(nullptr);
        break;
    case NPC_HAZ_PATRIOT:
        typdata.patriot.vec = {0.0f, 0.0f, 0.0f};
        typdata.patriot.a = 10.0f;
        typdata.patriot.b = 0.0f;
        typdata.patriot.c = 5.0f;
        break;
    case NPC_HAZ_CHUCKBLOOSH:
        // Replaces the row's life with a random one within an eighth of 1.6, so between 1.4 and
        // 1.8, which keeps blobs thrown together from ending together.
        tmr_remain = 1.6f * (1.0f + 0.25f * (xurand() - 0.5f));
        typdata.proj.vel = {0.0f, 1.0f, 0.0f};
        break;
    case NPC_HAZ_BONEFLIGHT:
        // 0.02 times 4 pi is about 0.25 radians, turning either way with equal chance.
        spin = {0.02f * either(4.0f * kHazPi, -4.0f * kHazPi), 0.0f, 0.0f};
        TypData_RotMatStore(&spin);
        break;
    case NPC_HAZ_OILGLOB:
        // The same spread of an eighth around 1.2 gives a life between 1.05 and 1.35.
        tmr_remain = 1.2f * (1.0f + 0.25f * (xurand() - 0.5f));
        typdata.mush.vel = {0.0f, 0.0f, 0.0f};
        typdata.mush.acc = {0.0f, 1.2f, 0.0f};
        break;
    case NPC_HAZ_MONCLOUD:
        // The reservation may leave this null; RenderMonCloud then draws the cloud without its
        // shadow.
        shadowCache = NPCC_ShadowCacheReserve();
        typdata.cloud.speed = 3.0f;
        typdata.cloud.home = {0.0f, 0.0f, 0.0f};
        typdata.cloud.leash = 10.0f;
        spin = {0.02f * either(kHazPi / 4.0f, -kHazPi / 4.0f), 0.0f, 0.0f};
        TypData_RotMatStore(&spin);
        break;
    case NPC_HAZ_FUNFRAG:
        TypData_RotMatStore(nullptr);
        break;
    case NPC_HAZ_ROBOBITS: {
        // The first angle lies within a full turn either way and the other two within an eighth of
        // a turn. After the factor 0.02 that is at most about 0.126 and 0.016 radians, so the bits
        // tumble mainly about one axis.
        const float a = (2.0f * xurand() - 1.0f) * 2.0f * kHazPi;
        const float b = (2.0f * xurand() - 1.0f) * kHazPi / 4.0f;
        const float c = (2.0f * xurand() - 1.0f) * kHazPi / 4.0f;
        spin = xVec3{a, b, c} * 0.02f;
        TypData_RotMatStore(&spin);
        break;
    }
    default:
        break;
    }
    switch (kind) {
    case NPC_HAZ_VVFLIGHT:
    case NPC_HAZ_CHUCKBOMB:
    case NPC_HAZ_BONEFLIGHT:
    case NPC_HAZ_OILBUBBLE:
        // 7 is 1 + 2 + 4, the three classes StaggeredCollide goes through. The streak id is set to
        // none so that StreakUpdate does nothing until a streak has been created.
        typdata.proj.colClasses |= 7;
        typdata.proj.streakID = kHazNoStreak;
        break;
    default:
        break;
    }
    if (!ok) MarkForRecycle();
    return ok;
}

// Does nothing without a model, so the cases below and RenderMonCloud can use it unchecked. Alpha
// is set before each draw because the draw uses the model's state at that moment.
void NPCHazard::Render()
{
    xModelInstance* m = mdl_hazard;
    if (!m) return;
    const float p = pam_interp, t = tmr_remain, r = typdata.radCur;
    const float d = 2.0f * r;
    // Fades out a shot that will run out of time in the air; one that is due to hit something
    // stays solid until it lands. Each caller's rate is 1 / window, so alpha starts from 1 without
    // a jump: with a window of 0.25 and a rate of 4, a remaining time of 0.1 gives 0.4.
    auto fadeFlight = [&](float window, float rate) {
        if (!(flg_hazard & HAZ_FLG_WILLHIT) && t < window) {
            flg_hazard &= ~HAZ_FLG_OPAQUE;
            SetAlpha(rate * t);
        }
    };
    switch (typ_hazard) {
    case NPC_HAZ_BOOMSMOKE:
    case NPC_HAZ_BOOMBUBBLE:
        SetAlpha(0.25f * ARCH(p));
        drawScaled(m, {d, d, d});
        break;
    case NPC_HAZ_FODBOMB:
        SetAlpha(0.35f * (1.0f - p));
        drawScaled(m, {d, 1.5f * d, d});
        break;
    case NPC_HAZ_CATTLEPROD:
        SetAlpha(0.6f);
        drawScaled(m, {d, d, d});
        break;
    case NPC_HAZ_PIPSYBLAST:
        SetAlpha(1.0f - p);
        drawScaled(m, {d, 2.0f * d, d});
        break;
    case NPC_HAZ_PUPPYNUKE:
        SetAlpha(0.2f * ARCH(p));
        // Two passes of one model: a wide, low dome, then a column half as wide and twice as tall
        // as the diameter.
        drawScaled(m, {d, 0.7f * d, d});
        drawScaled(m, {0.5f * d, 2.0f * d, 0.5f * d});
        break;
    case NPC_HAZ_VROONBOOM:
        SetAlpha(0.2f * (1.0f - p));
        drawScaled(m, {d, 2.0f * d, d});
        break;
    case NPC_HAZ_MUSHROOM:
    case NPC_HAZ_PATRIOT:
        xModelRender(m);
        break;
    case NPC_HAZ_VVFLIGHT:
        fadeFlight(0.25f, 4.0f);
        drawScaled(m, {6.0f * r, 6.0f * r, 6.0f * r});
        break;
    case NPC_HAZ_VVSPILL:
        // Solid until the last 1.0 of its life, then alpha equals the time left, so 0.4 left gives
        // 0.4.
        if (t > 1.0f) {
            SetAlpha(1.0f);
        } else {
            flg_hazard &= ~HAZ_FLG_OPAQUE;
            SetAlpha(t);
        }
        drawScaled(m, {d, d, d});
        break;
    case NPC_HAZ_VVSTINK:
        drawScaled(m, {0.75f * d, 0.5f * d, 0.75f * d});
        break;
    case NPC_HAZ_CHUCKBOMB:
        fadeFlight(0.25f, 4.0f);
        drawScaled(m, {r, r, r});
        break;
    case NPC_HAZ_CHUCKBLAST:
    case NPC_HAZ_VISSPLASH: {
        // s rises and falls over the whole life with its peak at p = 0.5, and shapes the wide
        // ring. e shapes the narrow jet: it shoots up in the first 15% and sinks over the rest.
        // Both halves of e meet at EASE(1) when p = 0.15, so the jet does not jump.
        const float s = std::clamp(std::fabs(std::sin(kHazPi * p)), 0.0f, 1.0f);
        const float e = p <= 0.15f ? EASE(p / 0.15f) : EASE(1.0f - (p - 0.15f) / 0.85f);
        SetAlpha(s);
        drawScaled(m, {2.0f * r, 1.2f * s * r, 2.0f * r});
        drawScaled(m, {r, 3.75f * e * r, r});
        break;
    }
    case NPC_HAZ_CHUCKBLOOSH:
        // Holds 0.25 until 0.8 is left, then falls in step with the time: 0.4 left gives 0.125.
        // The max keeps alpha from going negative once the timer has passed zero.
        SetAlpha(t > 0.8f ? 0.25f : 0.25f * std::max(0.0f, t / 0.8f));
        drawScaled(m, {2.0f * d, 3.5f * d, 2.0f * d});
        break;
    case NPC_HAZ_BONEFLIGHT:
        fadeFlight(0.2f, 5.0f);
        drawScaled(m, {6.0f * r, 6.0f * r, 6.0f * r});
        break;
    case NPC_HAZ_BONEBLAST:
        break;
    case NPC_HAZ_OILBUBBLE:
        SetAlpha(0.75f);
        drawScaled(m, {d, d, d});
        break;
    case NPC_HAZ_OILOOZE:
        SetAlpha(t > 0.5f ? 0.75f : 0.75f * std::max(0.0f, t / 0.5f));
        drawScaled(m, {r, r, r});
        break;
    case NPC_HAZ_OILBURST:
        SetAlpha(0.75f * (1.0f - p));
        drawScaled(m, {d, d, d});
        break;
    case NPC_HAZ_OILGLOB: {
        SetAlpha(t > 0.35f ? 0.75f : 0.75f * std::max(0.0f, t / 0.35f));
        // Proportions of the glob at birth, at a quarter of its life and at the end: flat, then
        // tall and thin, then broad. Both blends use b at p = 0.25, so the shape is continuous
        // there.
        static const xVec3 a = {0.75f, 0.1f, 0.5f}, b = {0.25f, 1.5f, 0.25f}, c = {1.5f, 0.75f, 1.5f};
        xVec3 v;
        if (p <= 0.25f)
            SMOOTH(p / 0.25f, &v, &a, &b);
        else
            SMOOTH((p - 0.25f) / 0.75f, &v, &b, &c);
        drawScaled(m, v * d);
        break;
    }
    case NPC_HAZ_MONCLOUD:
        RenderMonCloud();
        break;
    case NPC_HAZ_FUNFRAG:
        drawScaled(m, {d, d, d});
        break;
    case NPC_HAZ_TIKITHUNDER:
        SetAlpha(0.5f * (1.0f - p));
        drawScaled(m, {d, 1.75f * d, d});
        break;
    case NPC_HAZ_ROBOBITS:
        SetAlpha(1.0f);
        drawScaled(m, {r, r, r});
        break;
    default:
        break;
    }
}

// Fades the cloud where it would hide the player, draws it in two passes and projects its shadow
// onto the scene.
void NPCHazard::RenderMonCloud()
{
    xModelInstance* m = mdl_hazard;
    // A squared distance, so the limits 16, 36 and 400 below stand for 4, 6 and 20 units.
    const float d2 = NPCC_ds2_toCam(&pos_hazard, nullptr);
    const xVec3& cam = globals.camera.mat.pos;
    float f = 1.0f;
    if (d2 >= 16.0f) {
        const xVec3 toPlayer = *xEntGetPos(&globals.player) - cam;
        const xVec3 toHaz = pos_hazard - cam;
        const float la = toPlayer.length(), lb = toHaz.length();
        if (la > kHazTiny && lb > kHazTiny) {
            const float ab = toPlayer.dot(toHaz) / (la * lb);
            // ab is the cosine of the angle at the camera between player and cloud. Above 0.86,
            // about 31 degrees, the cloud thins toward 0.7 as the two line up: 0.93 is halfway
            // through that range.
            if (ab > 0.86f) f = SMOOTH(std::clamp(1.0f - (ab - 0.86f) / 0.14f, 0.0f, 1.0f), 0.7f, 1.0f);
        }
    }
    // Close to the camera the cloud is held at 0.7. From 4 to 6 units it eases to the value found
    // above, so crossing either limit causes no pop.
    if (d2 < 16.0f)
        f = 0.7f;
    else if (d2 < 36.0f)
        f = SMOOTH((d2 - 16.0f) / 20.0f, 0.7f, f);
    const float p = pam_interp;
    // Fades in over the first 15% of life and out over the last 15%.
    const float g = p < 0.15f ? p / 0.15f : (p < 0.85f ? 1.0f : (1.0f - p) / 0.15f);
    SetAlpha(SMOOTH(g, 0.0f, f));
    const float s = 2.0f * typdata.radCur;
    m->scale = {s, s, s};
    // Draws the far inner faces first and the near outer faces over them, so the see-through shell
    // blends in the right order. The second call also leaves back-face culling set for whatever is
    // drawn next.
    RwRenderStateSet(rwRENDERSTATECULLMODE, (void*)rwCULLMODECULLFRONT);
    xModelRender(m);
    RwRenderStateSet(rwRENDERSTATECULLMODE, (void*)rwCULLMODECULLBACK);
    xModelRender(m);

    // The turn advances on each cloud draw, even when the shadow is skipped below, and comes round
    // every 13 draws. With two clouds drawn in alternation the refills fall on draws 0, 13 and 26,
    // so both clouds get their turn.
    const bool refill = sCloudShadowTurn == 0;
    sCloudShadowTurn = (sCloudShadowTurn + 1) % 13;
    RwRaster* raster = g_rast_hazshad[NPC_HAZMDL_MONCLOUD];
    if (!raster || !shadowCache || d2 >= 400.0f) return;
    // Full strength up to a squared distance of 120, about 11 units, then weaker, reaching 0.3 at
    // the 20 unit limit.
    const float strength = std::clamp(1.3f - d2 / 400.0f, 0.0f, 1.0f);
    xMat4x3 frame = {};
    // The cloud's own right and at axes make the shadow turn with it, while up is forced straight
    // down.
    frame.right = *Right();
    frame.up = {0.0f, -1.0f, 0.0f};
    frame.at = *At();
    frame.pos = pos_hazard;
    NPCC_RenderProjTexture(raster, strength, &frame, 1.2f, 10.0f, shadowCache, refill ? 1 : 0, nullptr);
}
