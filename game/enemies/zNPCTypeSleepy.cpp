/*
 * Runs a robot that dozes under a bobbing light, wakes when the player enters the light's cone,
 * and beams a bowling ball away. Process lets the base robot act, then gathers signs of anger,
 * tints the cone and snores only if it found none. Drawing comes later: Process leaves a tint, a
 * render request and a one-shot beam flag, which RenderExtra uses. The light's height, texture
 * scroll and ball counters are shared by the sleepy robots. RendConeRange and SLEP_InLightCone use
 * the same light point and detect radius, so what is drawn and what detects must change together.
 */
#include "game/enemies/zNPCTypeSleepy.h"

#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "engine/fx/xFXIm.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCRobotKind.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/render/zRenderState.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zEntTeleportBox.h"
#include "sdk/rw/rw_renderstate.h"

RwRaster* zNPCSleepy::rast_killcone = nullptr;
RwRaster* zNPCSleepy::rast_detectcone = nullptr;
float zNPCSleepy::hyt_NightLightCurrent = 4.0f;
float zNPCSleepy::tmr_nightlight = 0.0f;
float zNPCSleepy::uv_nightlight[2] = {0.0f, 0.0f};
float zNPCSleepy::uv_deathcone[2] = {0.0f, 0.0f};

namespace {

constexpr float kPi = 3.14159265358979f;
// Floor for the configured radius, and the radius of a robot without a config. It also keeps
// ConeOfRange from dividing by zero.
constexpr float kMinDetectRadius = 5.0f;
// The texture slices the cones' rings step over.
const float uv_slice_nightlight[2] = {0.25f, 0.25f};
const float uv_slice_deathcone[2] = {0.25f, 0.25f};
// Sixteen segments need 17 vertices: the last lies on the first, at angle 2 pi, but with u one
// higher, so the texture does not run backward across the seam.
constexpr int32_t kRing = 17;

// The closing 0 ends the walk in Process. CurGoalId gives 0 for a robot without a goal, so such a
// robot matches nothing here.
const int32_t g_sleepy_angryStates[] = {NPC_GOAL_ALERT, NPC_GOAL_NOTICE, NPC_GOAL_WOUND, zNPCGoalRoboId('='), 0};
const float rgb_peace[3] = {1.0f, 1.0f, 0.63f};
const float rgb_anger[3] = {0.5f, 0.0f, 0.0f};
const RwRGBA rgba_beg{0, 200, 240, 0};
const RwRGBA rgba_end{80, 204, 204, 255};

// One scratch strip for both kinds of cone: buildTube overwrites it, so flushTube has to follow
// before the next tube is built.
RwIm3DVertex g_vert_list[2 * kRing];
int32_t next_los_check = 0;
int32_t los_said_ok = 0;
// Frames of pushing left once the ball is already flying off. One counter serves the sleepy robots
// together.
int32_t keepgoing = 0;

void* iv(intptr_t v) { return reinterpret_cast<void*>(v); }

void wrap01(float& x) {
    x -= std::floor(x);
    // A tiny negative such as -1e-9 becomes exactly 1.0 in the subtraction above through rounding,
    // so it is folded to 0 to keep the range below 1.
    if (x >= 1.0f) x = 0.0f;
}

// Null without a player or without its model; callers test for that before they use the point.
const xVec3* playerPos() {
    xEnt* p = zEntPlayer_Entity();
    return p && p->model ? xEntGetPos(p) : nullptr;
}

float groundDist(const xVec3& a, const xVec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// A local point of a bone carried into the world through the model's frame.
bool boneWorld(zNPCCommon* npc, int32_t bone, xVec3* out) {
    const xMat4x3* b = npc->BoneMat(bone);
    if (!b || !npc->model || !npc->model->mat) return false;
    const xMat4x3& w = npc->model->mat[0];
    const xVec3& p = b->pos;
    *out = w.right * p.x + w.up * p.y + w.at * p.z + w.pos;
    return true;
}

// Two rings of 17 vertices, one triangle strip: start ring then end ring.
void buildTube(const xVec3& start, float r0, const RwRGBA& c0, const xVec3& end, float r1, const RwRGBA& c1,
               const float* uv, const float* slice) {
    for (int32_t k = 0; k < kRing; ++k) {
        const float a = float(k) * kPi / 8.0f;
        const float s = std::sin(a), c = std::cos(a);
        const float u = uv[0] + 0.0625f * float(k);
        xFXImSet(g_vert_list[2 * k], start + xVec3{r0 * s, 0.0f, r0 * c}, c0.red, c0.green, c0.blue, c0.alpha, u,
                 uv[1]);
        xFXImSet(g_vert_list[2 * k + 1], end + xVec3{r1 * s, 0.0f, r1 * c}, c1.red, c1.green, c1.blue, c1.alpha, u,
                 uv[1] + slice[1]);
    }
}

void flushTube(RwRaster* raster) {
    // The state is kept so the caller gets it back after the draw. SDRS_Unknown names nothing to
    // go back to, so the default is set instead.
    const _SDRenderState kept = zRenderStateCurrent();
    zRenderState(SDRS_NPCVisual);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(1));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
    xFXImFlush(g_vert_list, 2 * kRing, rwPRIMTYPETRISTRIP);
    zRenderState(kept == SDRS_Unknown ? SDRS_Default : kept);
}

}  // namespace

void zNPCSleepy_Timestep(float dt) {
    const float phase = NPCC_TmrCycle(&zNPCSleepy::tmr_nightlight, dt, 2.63f);
    // The sine adds at most 0.35 either way, so the light hangs 3.65 to 4.35 above the robot.
    // Timer and height are static: a call per robot instead of per step would speed up the bob.
    zNPCSleepy::hyt_NightLightCurrent = 4.0f + 0.35f * std::sin(kPi * phase);
}

void zNPCSleepy::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    moveFlags |= NPC_MOVE_GRAVITY;
    vulnerability &= ~0x70000000u;
    headBone = -1;
    // Reset looks a raster up only while its pointer is null, so clearing both here forces a new
    // lookup.
    rast_killcone = nullptr;
    rast_detectcone = nullptr;
    ++g_cnt_sleepy;
    NPAR_PartySetup(NPAR_TYP_SLEEPYZEEZ, nullptr, nullptr);
}

void zNPCSleepy::Reset() {
    zNPCRobot::Reset();
    ModelAtomicShow(0, nullptr);
    ModelAtomicHide(1, nullptr);
    // Part 4 is the light that NewTime moves; parts 2 and 3 are the lasso guides.
    ModelAtomicShow(4, nullptr);
    if (!rast_killcone) rast_killcone = NPCC_FindRWRaster("fx_sleepy_beamodeath");
    if (!rast_detectcone) rast_detectcone = NPCC_FindRWRaster("fx_sleepy_nightlight");
}

void zNPCSleepy::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Sleepy);
    config->soundTables[0] = g_sndTrax_Sleepy;
    config->detectRadius = std::max(config->detectRadius, kMinDetectRadius);
}

void zNPCSleepy::SelfSetup() {
    zNPCRobot::SelfSetup();
    zNPCRobot_KindBrain(this, SLEP_grul_goAlert, SLEP_grul_alert, {zNPCGoalRoboId('='), NPC_GOAL_WOUND});
}

uint32_t zNPCSleepy::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == NPC_GOAL_ALERT) return g_hash_roboanim[ROBO_ANIM_ALERTIDLE01];
    if (goalId == zNPCGoalRoboId('=')) return g_hash_roboanim[ROBO_ANIM_ATTACK01];
    return zNPCRobot::AnimPick(goalId, spot, goal);
}

void zNPCSleepy::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = 2;
    *second = 3;
}

void zNPCSleepy::NightLightPos(xVec3* out) {
    *out = *xEntGetPos(this);
    out->y += hyt_NightLightCurrent;
}

void zNPCSleepy::Process(xScene* scene, float dt) {
    zNPCRobot::Process(scene, dt);
    // Tested after the base step, which may have changed the state. Only state 1 of IsDying counts
    // as dead, so a dying robot (2) still runs what follows.
    if (IsDead()) return;
    int32_t anger = 0;
    if (globals.bowlBall) anger = RepelBowlBall(dt);
    anger += RepelMissile(dt);
    const int32_t cur = CurGoalId();
    for (const int32_t* g = g_sleepy_angryStates; *g; ++g)
        if (*g == cur) {
            ++anger;
            break;
        }
    ConeOfRange(dt, anger);
    if (anger == 0) SnoreNZeez(dt);
    // The first live robot to get here clears the request, so the shared offsets advance once per
    // request however many robots there are.
    if (g_needuvincr_nightlight) {
        g_needuvincr_nightlight = 0;
        NightLightUVStep(dt);
    }
}

void zNPCSleepy::NewTime(xScene* scene, float dt) {
    if (!IsDead()) {
        xModelInstance* light = ModelAtomicFind(4, -1, nullptr);
        // Without its light part the robot skips its time step this frame.
        if (!light || !light->mat) return;
        // Writes only the translation of the light part's matrix; its rotation stays. A dead
        // robot's light is no longer moved.
        NightLightPos(&light->mat->pos);
    }
    zNPCRobot::NewTime(scene, dt);
}

void zNPCSleepy::NightLightUVStep(float dt) {
    // Only v is scrolled: the light's texture comes round in 5 seconds, the beam's in about 0.65.
    uv_nightlight[1] += dt * -0.2f;
    uv_deathcone[1] += dt * -1.55f;
    for (float* f : {&uv_nightlight[0], &uv_nightlight[1], &uv_deathcone[0], &uv_deathcone[1]}) wrap01(*f);
}

void zNPCSleepy::ConeOfRange(float, int32_t) {
    const float r = config ? config->detectRadius : kMinDetectRadius;
    const float d2 = XZDstSqToPlayer(nullptr, nullptr);
    // Tint by squared distance: with radius 5 it is fully angry up to 2.2 units (1.2 - 5/25 = 1)
    // and fully peaceful from about 5.5 units (1.2 - 30/25 = 0).
    const float s = std::clamp(1.2f - d2 / (r * r), 0.0f, 1.0f);
    uint8_t c[3];
    for (int32_t i = 0; i < 3; ++i) c[i] = uint8_t(255.0f * SMOOTH(s, rgb_peace[i], rgb_anger[i]));
    // Alpha is left 0 because RendConeRange sets its own for the tip and the ring.
    coneColor = {c[0], c[1], c[2], 0};
    renderRequests |= NPC_RENDER_EXTRA;
}

void zNPCSleepy::SnoreNZeez(float dt) {
    // Leaving before the timer is touched also freezes the rhythm, which goes on from the same
    // place when the camera returns.
    if (NPCC_ds2_toCam(xEntGetPos(this), nullptr) > 30.0f * 30.0f) return;
    snoreTimer = std::max(snoreTimer - dt, -1.0f);
    if (snoreTimer >= 0.0f) return;
    // The count gives groups of four symbols: 2, 1 and 0 each wait 0.4 seconds, then -1 is reset
    // to 3 and a 3 second pause follows. A symbol leaves on each of these steps, the reset
    // included.
    zeeCount -= 1.0f;
    if (zeeCount < 0.0f) {
        zeeCount = 3.0f;
        snoreTimer = 3.0f;
    } else {
        snoreTimer = 0.4f;
    }
    xVec3 at{};
    if (!boneWorld(this, 6, &at)) at = *xEntGetCenter(this);
    at.y += 0.5f;
    // Up minus facing sends the symbols up and backward over the robot, scaled to speed 1.5.
    // Facing straight up would leave no direction, hence the fallback.
    xVec3 v = xVec3{0.0f, 1.0f, 0.0f} - *NPCC_faceDir(this);
    const float len = v.length();
    v = len > 0.00001f ? v * (1.5f / len) : xVec3{0.0f, 1.5f, 0.0f};
    NPAR_EmitSleepyZeez(&at, &v);
}

// Applies two forces to a ball within 12 units: one straight away from the robot and one sideways
// off its course. Returns 1 on a frame with a push, which Process counts as anger.
int32_t zNPCSleepy::RepelBowlBall(float) {
    xEnt* ball = globals.bowlBall;
    if (!ball || !xEntIsVisible(ball)) return 0;
    const xVec3 me = *xEntGetPos(this);
    const xVec3 bp = *xEntGetPos(ball);
    xVec3 to = bp - me;
    const float dist = to.length();
    if (dist > 12.0f) return 0;
    to = dist > 0.00001f ? to * (1.0f / dist) : *NPCC_faceDir(this);
    // Blind spot: a ball within about 30 degrees of straight behind is ignored.
    if (NPCC_faceDir(this)->dot(to) < -0.86f) return 0;
    const xVec3 vel = reinterpret_cast<xEntBoulder*>(ball)->vel;
    const float speed = vel.length();
    const xVec3 vu = speed > 0.00001f ? vel * (1.0f / speed) : xVec3{0.0f, 0.0f, 0.0f};
    // Once the ball moves away faster than 4, the push lasts 15 more frames and then stops; a slow
    // or approaching ball refills the count.
    if (vu.dot(to) > 0.0f && speed > 4.0f) {
        if (--keepgoing < 0) return 0;
    } else {
        keepgoing = 15;
    }
    if (--next_los_check < 0) {
        next_los_check = int32_t(10.0f * (1.0f + 0.25f * (xurand() - 0.5f)));
        los_said_ok = HaveLOSToPos(&bp, dist, globals.sceneCur,
                                   &ball->base, nullptr);
        if (los_said_ok) next_los_check /= 2;
    }
    // Strength falls with distance but not below a quarter: at 6 units f is 0.5 and the push 30,
    // from 9 units on f is 0.25 and the push 15.
    const float f = std::max(0.25f, 1.0f - dist / 12.0f);
    xVec3 push = to * (60.0f * f);
    xEntBoulder_AddForce(ball, &push);
    // The point of the ball's course nearest the robot: push the ball off it.
    xVec3 nearest = bp - vu * (bp - me).dot(vu);
    xVec3 off = nearest - me;
    const float ol = off.length();
    // A ball heading straight at the robot has no sideways offset, so only the first push acts.
    if (ol > 0.00001f) {
        off = off * (15.0f * f / ol);
        xEntBoulder_AddForce(ball, &off);
    }
    // RenderExtra draws the beam for this flag and clears it, so the beam shows only after a push.
    sleepyFlags |= 0x1;
    return 1;
}

int32_t zNPCSleepy::RepelMissile(float dt) {
    missileTimer = std::max(missileTimer - dt, -1.0f);
    if (missileFlag && missileTimer >= 0.0f) return 1;
    missileFlag = 0;
    return 0;
}

void zNPCSleepy::RenderExtra() {
    if (!(SomethingWonderful() & 0x1) && brain && model && !(model->flags & kModelHidden)) {
        const int32_t cur = CurGoalId();
        if (cur == zNPCGoalRoboId('=')) RendConeOfDeath(0);
        if (cur != NPC_GOAL_RESPAWN) RendConeRange();
    }
    if (sleepyFlags & 0x1) {
        RendConeOfDeath(1);
        sleepyFlags &= ~0x1u;
    }
    zNPCRobot::RenderExtra();
}

void zNPCSleepy::RendConeOfDeath(int32_t atBall) {
    xVec3 start{};
    // Without an attack vertex the beam leaves from the robot's centre.
    if (!GetVertPos(NPC_MDLVERT_ATTACK, &start)) start = *xEntGetCenter(this);
    xVec3 end{};
    if (atBall) {
        if (!globals.bowlBall) return;
        end = *xEntGetCenter(globals.bowlBall);
    } else {
        const xVec3* p = playerPos();
        if (!p) return;
        end = *p;
    }
    buildTube(start, 0.1f, rgba_beg, end, 0.5f, rgba_end, uv_deathcone, uv_slice_deathcone);
    flushTube(rast_killcone);
}

void zNPCSleepy::ConeAlphas(float d, int32_t* tip, int32_t* ring) {
    if (d < 20.0f) {
        *tip = 128, *ring = 32;
    } else if (d > 30.0f) {
        *tip = 0, *ring = 0;
    } else {
        // Both alphas fade between 20 and 30 units; at 25 f is 0.5.
        const float f = std::clamp(1.0f - (d - 20.0f) / 10.0f, 0.0f, 1.0f);
        *tip = int32_t(SMOOTH(f, 0.0f, 128.0f));
        *ring = int32_t(SMOOTH(f, 0.0f, 32.0f));
    }
}

void zNPCSleepy::RendConeRange() {
    const xVec3* p = playerPos();
    const xVec3 me = *xEntGetPos(this);
    int32_t a1 = 0, a2 = 0;
    // A missing player counts as a billion units away, so both alphas come out 0 and nothing is
    // drawn.
    ConeAlphas(p ? groundDist(*p, me) : 1e9f, &a1, &a2);
    if (a1 == 0 && a2 == 0) return;
    xVec3 tip{};
    NightLightPos(&tip);
    RwRGBA c0 = coneColor, c1 = coneColor;
    c0.alpha = uint8_t(a1);
    c1.alpha = uint8_t(a2);
    // The tip is one point: a ring of radius 0 there.
    buildTube(tip, 0.0f, c0, me, config ? config->detectRadius : kMinDetectRadius, c1, uv_nightlight,
              uv_slice_nightlight);
    flushTube(rast_detectcone);
}

// Compares cosines of the angle from straight down. With the light 4 up and radius 5, the rim
// gives 4/6.4 = 0.62; a ground point 3 units out gives 4/5 = 0.8 and is inside. The cone has no
// lower end, so callers limit distance themselves.
bool SLEP_InLightCone(zNPCSleepy* npc, const xVec3* point) {
    xVec3 light{};
    npc->NightLightPos(&light);
    xVec3 rim = *xEntGetPos(npc);
    rim.x += npc->config ? npc->config->detectRadius : kMinDetectRadius;
    xVec3 a = rim - light, b = *point - light;
    const float la = a.length(), lb = b.length();
    if (la < 0.00001f) return false;
    // A point at the light itself has no direction and counts as inside.
    if (lb < 0.00001f) return true;
    return -b.y / lb >= -a.y / la;
}

// Returns 0 to stay calm; trantype is written only when the robot goes alert.
int32_t SLEP_grul_goAlert(xGoal* goal, void*, en_trantype* trantype, float, void*) {
    auto* g = zNPCGoalCommon_Cast(goal);
    auto* npc = g ? dynamic_cast<zNPCSleepy*>(g->NPC()) : nullptr;
    if (!npc || globals.health < 1) return 0;
    if (!npc->settings.allowDetect) return 0;
    if (zEntTeleportBox_playerIn()) return 0;
    // The arena is cycled before IsReady is asked, so a stale one gets its chance to change first.
    const int32_t need = npc->arena.NeedToCycle(npc);
    if (need == 2) npc->arena.Cycle(npc, 1);
    else if (need) npc->arena.Cycle(npc, 0);
    if (!npc->arena.IsReady()) return 0;
    if (!npc->arena.IncludesNPC(npc, 0.0f, nullptr) || !npc->arena.IncludesPlayer(0.0f, nullptr)) return 0;
    const xVec3* p = playerPos();
    if (!p) return 0;
    const float r = npc->config ? npc->config->detectRadius : kMinDetectRadius;
    float dy = 0.0f;
    // The radius test on the ground comes first, since the cone test alone would accept points far
    // below.
    if (npc->XZDstSqToPos(p, nullptr, &dy) > r * r) return 0;
    if (xEntGetPos(npc)->y - p->y > 3.0f) return 0;
    if (!SLEP_InLightCone(npc, p)) return 0;
    if (gCurrentPlayer == ePlayer_Wexley && (zEntPlayer_MoveInfo() & 0x40)) return 0;
    *trantype = GOAL_TRAN_SET;
    return NPC_GOAL_ALERT;
}
