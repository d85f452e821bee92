// The zapper: a floating fodder with a death ray, and the dance all zappers
// of a scene join from time to time under their disco lights.
#include "game/enemies/zNPCTypeFodder.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/behave/xPsyche.h"
#include "engine/math/xMath.h"
#include "game/enemies/zNPCGoalFodder.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/shell/zGlobals.h"

NPCLaser zNPCFodBzzt::laser{};
float zNPCFodBzzt::tmr_hokeypokey = -1.0f;
float zNPCFodBzzt::tmr_nexthokey = -1.0f;
int32_t zNPCFodBzzt::cnt_alerthokey = 0;
RwRaster* zNPCFodBzzt::rast_discoLight = nullptr;
const float zNPCFodBzzt::uv_scroll_discoLight[2] = {-0.2f, -0.2f};
const float zNPCFodBzzt::uv_slice_discoLight[2] = {1.0f, 1.0f};
int32_t g_needMusician = 1;

namespace {

// Set once a dance has asked for its musician, and cleared while waiting or when a new dance
// starts, so that one dance asks only once.
int32_t g_somebodyplay = 0;

bool coin() { return (xrand() & 0x800000) != 0; }

// 16 s plus or minus 12.5 %.
float nextDance() { return 16.0f * (1.0f + 0.25f * (xurand() - 0.5f)); }

}  // namespace

float RANGEWRAP(float* x, float low, float high) {
    const float w = std::fabs(high - low);
    // Steps by whole widths, so 1.3 in the range 0 to 1 becomes 0.3, and a value on either bound
    // stays. Equal bounds skip the loops, since a step of zero would never end them.
    if (w > 0.0f) {
        while (*x > high) *x -= w;
        while (*x < low) *x += w;
    }
    return *x;
}

void zNPCFodBzzt::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    FODR_InitKind(this, true);
    laser.Prepare();
    ++g_cnt_fodbzzt;
    // Shared by all zappers, so each Init puts the dance back to neither running nor counted down.
    tmr_hokeypokey = -1.0f;
    tmr_nexthokey = -1.0f;
    g_needMusician = 0;
    rast_discoLight = nullptr;
}

void zNPCFodBzzt::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_FodBzzt);
    config->soundTables[0] = g_sndTrax_FodBzzt;
}

void zNPCFodBzzt::Setup() {
    zNPCRobot::Setup();
    // The ray's animation loops for as long as the ray burns.
    if (xAnimTable* t = AnimGetTable())
        if (xAnimState* s = xAnimTableGetState(t, "Attack01")) s->flags = (s->flags & ~0x20u) | 0x10u;
    // Entered only while the shared ray has no texture, so one zapper's settings serve them all.
    // The colours run from opaque green to a darker green with no alpha.
    if (!laser.TextureGet()) {
        laser.TextureSet(NPCC_FindRWRaster("fx_fodbzzt_deathray"));
        const RwRGBA start{0, 255, 0, 255}, end{0, 204, 0, 0};
        laser.ColorSet(&start, &end);
        laser.UVScrollSet(0.0f, 10.0f);
        laser.RadiusSet(0.01f, 0.3f);
    }
    if (!rast_discoLight) rast_discoLight = NPCC_FindRWRaster("fx_fodbzzt_disco");
}

void zNPCFodBzzt::Reset() { zNPCRobot::Reset(); }

void zNPCFodBzzt::SelfSetup() {
    zNPCRobot::SelfSetup();
    static const int32_t kOwn[] = {NPC_GOAL_ALERTFODBZZT, NPC_GOAL_HOKEYPOKEY};
    FODR_BrainKind(this, BZZT_grul_alert, kOwn, 2);
}

void zNPCFodBzzt::Stun(float) { FODR_StunKind(this); }

void zNPCFodBzzt::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = -1;
    *second = -1;
}

void zNPCFodBzzt::Process(xScene* scene, float dt) {
    zNPCRobot::Process(scene, dt);
    // One zapper a frame scrolls the shared ray.
    if (g_needuvincr_bzzt) {
        // Taking the flag down keeps the others out: were five zappers to scroll the ray, it would
        // run five times too fast. It has to be raised again for the next frame.
        g_needuvincr_bzzt = 0;
        laser.UVScrollUpdate(dt);
    }
}

uint32_t zNPCFodBzzt::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == NPC_GOAL_ALERT || goalId == NPC_GOAL_ALERTFODBZZT) return g_hash_roboanim[ROBO_ANIM_ATTACK01];
    if (goalId == NPC_GOAL_HOKEYPOKEY) {
        int32_t idx = ROBO_ANIM_DANCELOOP01;
        if (spot == NPC_GSPOT_START) idx = ROBO_ANIM_DANCEBEGIN01;
        else if (spot == NPC_GSPOT_FINISH) idx = ROBO_ANIM_DANCEEND01;
        return g_hash_roboanim[idx];
    }
    return zNPCRobot::AnimPick(goalId, spot, goal);
}

void zNPCFodBzzt::RenderExtra() {
    const int32_t cur = CurGoalId();
    if (cur == NPC_GOAL_ALERTFODBZZT) {
        if (auto* g = dynamic_cast<zNPCGoalAlertFodBzzt*>(brain->GetCurGoal())) g->DeathRayRender();
    } else if (cur == NPC_GOAL_HOKEYPOKEY) {
        DiscoRender();
    }
    zNPCRobot::RenderExtra();
}

void zNPCFodBzzt::DiscoUpdate(float dt) {
    // A light lives 0.75 s. Once the timer is below zero, the next call starts another with a new
    // colour and a new place above the zapper.
    if (discoTimer < 0.0f) {
        discoTimer = 0.75f;
        discoColor.red = coin() ? 255 : 0;
        discoColor.green = coin() ? 255 : 0;
        // Never black.
        discoColor.blue = (discoColor.red == 0 && discoColor.green == 0) ? 255 : (coin() ? 255 : 0);
        discoColor.alpha = 255;
        const float r1 = xurand(), r2 = xurand();
        discoPos = *xEntGetPos(this) + xVec3{r1 - 0.5f, 1.75f, r2 - 0.5f};
    } else {
        discoTimer = std::max(-1.0f, discoTimer - dt);
    }
    // Fades with the time left: 0.75 gives 255, 0.375 gives 127. The clamp matters on the frame
    // where the timer has passed zero, as a negative value must not reach the unsigned cast.
    discoColor.alpha = uint8_t(int32_t(255.0f * std::max(0.0f, discoTimer) / 0.75f));
    for (int32_t i = 0; i < 2; ++i) {
        discoUV[i] += dt * uv_scroll_discoLight[i];
        RANGEWRAP(&discoUV[i], 0.0f, 1.0f);
    }
    renderRequests |= NPC_RENDER_EXTRA;
}

void zNPCFodBzzt::DiscoRender() {
    NPCCone cone{};
    cone.RadiusSet(0.2f);
    RwRGBA ring = discoColor;
    // The same colour without alpha, so that the cone fades out instead of ending in a hard edge.
    ring.alpha = 0;
    cone.ColorSet(discoColor, ring);
    cone.UVBaseSet(discoUV[0], discoUV[1]);
    cone.UVSliceSet(uv_slice_discoLight[0], uv_slice_discoLight[1]);
    cone.TextureSet(rast_discoLight);
    xVec3 centre = *xEntGetPos(this);
    centre.y += 1.0f;
    cone.RenderCone(&discoPos, &centre);
}

void zNPCFodBzzt_ResetDanceParty() { zNPCFodBzzt::cnt_alerthokey = 0; }

void zNPCFodBzzt_DoTheHokeyPokey(float dt) {
    float& dance = zNPCFodBzzt::tmr_hokeypokey;
    float& next = zNPCFodBzzt::tmr_nexthokey;
    // Any of these stops the dance and draws a full new wait. Bits 0x4000 and 0x100 of the control
    // mask are let through: a mask of 0x100 does not stop it, 0x101 does.
    if (globals.health < 1 || globals.hurtTimer > 0.25f || (globals.controlOffMask & ~0x4100u) != 0 ||
        zNPCFodBzzt::cnt_alerthokey < 1) {
        dance = -1.0f;
        next = nextDance();
        return;
    }
    if (dance >= 0.0f) {
        dance = std::max(-1.0f, dance - dt);
        // Drawn anew on every frame of the dance, so the wait is counted from its end.
        next = nextDance();
        if (dance < 1.0f) {
            // The first frame below one second raises the request. Later frames find
            // g_somebodyplay set and leave it up until less than half a second remains, when it is
            // taken down for good in this dance.
            if (g_needMusician == 0 && g_somebodyplay == 0) {
                g_needMusician = 1;
                g_somebodyplay = 1;
            } else if (dance < 0.5f) {
                g_needMusician = 0;
            }
        }
        return;
    }
    if (next >= 0.0f) {
        // On the call where the wait runs out, control falls through and the dance starts at once,
        // lasting about 4.4 to 5.6 s.
        next = std::max(-1.0f, next - dt);
        g_somebodyplay = 0;
        if (next >= 0.0f) return;
    }
    dance = 5.0f * (1.0f + 0.25f * (xurand() - 0.5f));
    g_somebodyplay = 0;
}
