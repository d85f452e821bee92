// Hazards that fly on a parabola from a start to a target in a fixed time,
// and what they turn into when they land: spills and steam, water blasts and
// splash blobs, bone blasts, oil puddles, bursts and globs; and the junk and
// bits robots shed.
#include <algorithm>
#include <cmath>

#include "engine/collision/xSweptSphere.h"
#include "engine/fx/xFX.h"
#include "engine/math/xMath.h"
#include "engine/math/xMath3Geom.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCHazardInternal.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSupport.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

namespace {

// Flies hazards along a parabola worked out in advance and turns them into their successors on
// landing. On the first step of an aimed shot Launch finds the velocity that reaches the target,
// and PreCollide traces the arc to fix the landing time and normal. Later steps evaluate that arc,
// while StaggeredCollide looks ahead for objects and characters and may cut the flight short. Once
// the timer is below zero, the kind step uses flags set on the way to choose a splash, a Recon
// change of the same record, or recycling. The Kick methods take further records from the pool.
float u() { return xurand(); }
float sgn() { return xurand() < 0.5f ? -1.0f : 1.0f; }
// Uniform between -1 and 1, for offsets centred on zero.
float spread() { return 2.0f * (xurand() - 0.5f); }

// Every fourth step of a kind, one countdown per kind shared by all of it.
int32_t sEveryFourth[NPC_HAZ_NOMORE] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
// The sauce shot's bubbles come every fifth step.
int32_t sVVBubbleCount = 4;

// Starting from 3, three calls return false and the fourth returns true and rewinds. Since the
// count belongs to the kind, two shots in flight share the same trail budget and each emits less
// often.
bool everyFourth(en_npchaz kind)
{
    if (--sEveryFourth[kind] >= 0) return false;
    sEveryFourth[kind] = 3;
    return true;
}

// Downward pull as a positive number. Launch and PreCollide must both take it from here, or the
// arc would miss the target that the velocity was worked out for. A kind not listed flies
// straight.
float flightGravity(en_npchaz kind)
{
    switch (kind) {
    case NPC_HAZ_VVFLIGHT: return 7.5f;
    case NPC_HAZ_CHUCKBOMB: return 5.0f;
    case NPC_HAZ_CHUCKBLOOSH: return 25.2f;
    case NPC_HAZ_BONEFLIGHT: return 0.5f;
    case NPC_HAZ_OILBUBBLE: return 0.2f;
    case NPC_HAZ_FUNFRAG: return 7.5f;
    case NPC_HAZ_ROBOBITS: return 10.0f;
    default: return 0.0f;
    }
}

// Guards against dividing by a length near zero. The fallback is returned as it is, so a caller
// may pass a zero vector to mean no direction.
xVec3 normalisedOr(const xVec3& v, const xVec3& fallback)
{
    const float len = v.length();
    return len > kHazTiny ? v * (1.0f / len) : fallback;
}

void trailBubble(const xVec3* pos) { zFX_SpawnBubbleTrail(pos, 1); }

xEnt* playerEnt() { return &globals.player; }

}  // namespace

// Flight machinery.

void NPCHazard::Launch()
{
    // Velocity is distance over time plus g * T / 2 upward, which cancels the fall over the
    // flight. With g = 7.5, T = 2 and a target 10 away at the same height, that is 5 across and
    // 7.5 up, and the height is back to zero at t = 2. It must run just once per flight, because
    // PreCollide replaces tym_lifespan, the T used here.
    HAZProjectile& pj = typdata.proj;
    const float g = flightGravity(typ_hazard);
    pj.vel = tym_lifespan > kHazTiny ? (pj.dst_target - pos_hazard) * (1.0f / tym_lifespan) : xVec3{0.0f, 0.0f, 0.0f};
    pj.vel.y += g * 0.5f * tym_lifespan;
    PreCollide();
}

// Needs pos_hazard and proj.vel to be set. Kinds that choose their own velocity call this directly
// instead of Launch, which would overwrite it.
void NPCHazard::PreCollide()
{
    HAZProjectile& pj = typdata.proj;
    xParabola& par = pj.parabinfo;
    par.gravity = flightGravity(typ_hazard);
    // The extra time lets the arc run on past its target until it meets the ground, for example
    // when the target hangs in the air or lies beyond a ledge.
    tmr_remain += 5.0f;
    par.initPos = pos_hazard;
    par.initVel = pj.vel;
    par.minTime = 0.0f;
    par.maxTime = tmr_remain;
    xCollis coll = {};
    zScene* s = globals.sceneCur;
    if (s && s->env && xParabolaHitsEnv(&par, s->env, &coll)) {
        flg_hazard |= HAZ_FLG_WILLHIT;
        pj.norm_impact = coll.normal;
        // The hit's dist is used as a time along the arc. It ends both the parabola and the timer,
        // so the timer runs out at the moment of landing.
        par.maxTime = tmr_remain = coll.dist;
    } else {
        flg_hazard &= ~HAZ_FLG_WILLHIT;
        // With nothing in the way the shot keeps the extended time, and straight up stands in for
        // the normal so that later readers get a usable one.
        pj.norm_impact = {0.0f, 1.0f, 0.0f};
    }
    // The lifespan must match the new timer, since elapsed time and life progress are measured
    // against it.
    tym_lifespan = tmr_remain;
}

// Evaluates the arc at the elapsed time instead of adding up steps, so the path does not depend on
// the step length. The clamp stops the shot at the end of the arc when a step overshoots it.
void NPCHazard::FlightStep()
{
    HAZProjectile& pj = typdata.proj;
    const float t = std::min(Elapsed(), tym_lifespan);
    xParabolaEvalPos(&pj.parabinfo, &pos_hazard, t);
    xParabolaEvalVel(&pj.parabinfo, &pj.vel, t);
}

// Spreads the costly sweeps over time: one class is tested every five or six steps, and the random
// extra step keeps shots fired together from testing on the same step. A given class therefore
// comes round every 15 to 18 steps.
void NPCHazard::StaggeredCollide()
{
    HAZProjectile& pj = typdata.proj;
    if (--pj.cnt_nextcol > 0) return;
    pj.cnt_nextcol = 5 + int32_t(xrand() & 1);
    static const uint8_t kClass[3] = {1, 2, 4};
    const uint8_t cls = kClass[std::clamp(pj.idx_colPhase, 0, 2)];
    if (pj.colClasses & cls) StagColGeneral(cls);
    pj.idx_colPhase = (pj.idx_colPhase + 1) % 3;
}

bool NPCHazard::StagColGeneral(int32_t cls)
{
    HAZProjectile& pj = typdata.proj;
    zScene* s = globals.sceneCur;
    if (!s) return false;
    const float t0 = std::min(Elapsed(), tym_lifespan);
    const float t1 = std::min(t0 + 0.6f, tym_lifespan) + 0.02f;
    xVec3 a, b;
    xParabolaEvalPos(&pj.parabinfo, &a, t0);
    xParabolaEvalPos(&pj.parabinfo, &b, t1);
    xSweptSphere sws;
    xSweptSpherePrepare(&sws, &a, &b, 0.05f);
    const int32_t hit = cls == 4 ? xSweptSphereToNPC(&sws, s, nullptr, 8) : xSweptSphereToStatDyn(&sws, s, nullptr, 8);
    if (!hit) return false;
    xSweptSphereGetResults(&sws);
    // Turns the distance to the hit into time. A hit a quarter of the way along a sweep of 0.62 is
    // 0.155 away; a sweep with no length counts as an immediate hit.
    const float tym_hit = HazDiv(sws.nearest, sws.length, 0.0f) * (t1 - t0);
    ColResp_Default(&sws, tym_hit);
    return true;
}

void NPCHazard::ColResp_Default(const xSweptSphere* sws, float tym_hit)
{
    HAZProjectile& pj = typdata.proj;
    const float elapsed = std::min(Elapsed(), tym_lifespan);
    // A hit can shorten the flight but not lengthen it. Remaining time and lifespan are cut
    // together so that elapsed time stays the same: 1.0 flown, 3.0 left and a hit in 0.4 give a
    // lifespan of 1.4. The shot then flies on and lands through the usual timer check.
    tmr_remain = std::min(tmr_remain, tym_hit);
    pj.parabinfo.maxTime = tym_lifespan = elapsed + tmr_remain;
    xParabolaEvalPos(&pj.parabinfo, &pj.pos_impact, pj.parabinfo.maxTime);
    pj.norm_impact = sws->hitNormal;
    // A simple object leaves the flag unset, so a shot landing on it can still leave a spill or
    // puddle.
    if (!sws->hitObject || sws->hitObject->base.baseType != kHazSimpleObjType) flg_hazard |= HAZ_FLG_STOPPED;
}

// Frames and splashes.

void NPCHazard::AlignToNormal(const xVec3* norm, bool turn)
{
    if (!mdl_hazard || norm->length2() <= 0.0f) return;
    xMat4x3* m = mdl_hazard->mat;
    m->up = *norm;
    NPCC_MakePerp(&m->at, &m->up);
    m->right = m->up.cross(m->at);
    if (!turn) return;
    xMat3x3 r, out;
    // A random turn about the normal, so that repeated marks do not look alike.
    xMat3x3Rot(&r, norm, u() * 2.0f * kHazPi);
    xMat3x3Mul(&out, m, &r);
    // Assigns just the 3x3 part, which keeps the model's position.
    static_cast<xMat3x3&>(*m) = out;
}

namespace {

// Sprays 16 particles in a rough cone around the given direction. Without one it uses the model's
// axes, and without a model the world's, so it works for a hazard that has neither.
template <typename Emit>
void splashScheme(NPCHazard& h, const xVec3* dir, Emit emit)
{
    xVec3 up, at, right;
    if (dir) {
        up = *dir;
        NPCC_MakeArbPlane(&up, &at, &right);
    } else if (h.mdl_hazard) {
        up = *h.Up();
        at = *h.At();
        right = *h.Right();
    } else {
        up = {0.0f, 1.0f, 0.0f};
        at = {0.0f, 0.0f, 1.0f};
        right = {1.0f, 0.0f, 0.0f};
    }
    for (int i = 0; i < 16; ++i) {
        // The random draws are taken in separate statements because C++ does not fix the order of
        // calls inside one expression.
        const float s = sgn(), a = u();
        const float s2 = sgn(), b = u();
        // Each sideways part is a random sign times a value from -0.15 to 0.65, which pushes most
        // particles off the axis. The sum is then brought to a speed of 15, so the tilt changes
        // the direction but not the speed.
        xVec3 v = up + at * (s * (0.4f * 2.0f * (a - 0.5f) + 0.25f)) + right * (s2 * (0.4f * 2.0f * (b - 0.5f) + 0.25f));
        v = normalisedOr(v, up) * 15.0f;
        emit(&h.pos_hazard, &v);
    }
}

}  // namespace

void NPCHazard::VoshVoshSplash(const xVec3* dir) { splashScheme(*this, dir, NPAR_EmitVoshVoshSplash); }
void NPCHazard::OilSplash(const xVec3* dir) { splashScheme(*this, dir, NPAR_EmitOilSplash); }

// Emits on every eleventh call, counting cnt_scratch from 10 down past zero. The point lies in the
// plane of the surface within 0.75 of the radius along each axis, raised by 0.1 to clear it.
void NPCHazard::VoshVoshLinger()
{
    if (--cnt_scratch >= 0 || !mdl_hazard) return;
    cnt_scratch = 10;
    const float r = typdata.radCur;
    const float a = spread(), b = spread();
    const xVec3 at = pos_hazard + *At() * (0.75f * r * a) + *Right() * (0.75f * r * b) + *Up() * 0.1f;
    const xVec3 vel = {0.0f, 1.0f, 0.0f};
    NPAR_EmitVoshVoshSpoil(&at, &vel);
}

void NPCHazard::OilVapors()
{
    if (--cnt_scratch >= 0 || !mdl_hazard) return;
    cnt_scratch = 10;
    const float r = typdata.radCur;
    const float a = spread(), b = spread();
    const xVec3 at = pos_hazard + *At() * (0.75f * r * a) + *Right() * (0.75f * r * b) + *Up() * 0.1f;
    NPAR_EmitOilVapors(&at);
}

void NPCHazard::WaterSplash()
{
    if (!mdl_hazard) return;
    for (int i = 0; i < 8; ++i) {
        const xVec3 v = *Up() * (1.5f + 0.5f * u());
        NPAR_EmitH2ODrips(&pos_hazard, &v);
    }
    for (int i = 0; i < 8; ++i) {
        const xVec3 v = *Up() * (1.5f + 0.5f * u());
        NPAR_EmitH2ODrops(&pos_hazard, &v);
    }
}

// Places eight sprays on a circle of the current radius. As the blast calls this on each step
// while its radius grows, the ring of water moves outward with it.
void NPCHazard::WavesOfEvil()
{
    if (!mdl_hazard) return;
    const float r = typdata.radCur;
    for (int i = 0; i < 8; ++i) {
        const float a = spread(), b = spread();
        const xVec3 d = normalisedOr(*At() * a + *Right() * b, xVec3{0.0f, 0.0f, 0.0f}) * r;
        const xVec3 at = pos_hazard + *Up() * 0.2f + d;
        const xVec3 vel = *Up() * 5.5f;
        NPAR_EmitH2OSpray(&at, &vel);
    }
}

// Starts the bubbles 1.5 radii behind the shot, scattered across its path, and drives them
// sideways at up to 8 along each axis so the wake spreads out. With no velocity they start at the
// shot itself.
void NPCHazard::DisperseBubWake(float r, const xVec3* vel)
{
    if (!mdl_hazard) return;
    const xVec3 dir = normalisedOr(*vel, xVec3{0.0f, 0.0f, 0.0f});
    const xVec3 start = pos_hazard - dir * (1.5f * r);
    for (int i = 0; i < 16; ++i) {
        const float a = spread(), b = spread(), c = spread(), d = spread();
        const xVec3 at = start + *Up() * (0.5f * r * a) + *Right() * (0.5f * r * b);
        const xVec3 zero = {0.0f, 0.0f, 0.0f};
        const xVec3 v = *Up() * (8.0f * c) + *Right() * (8.0f * d);
        zFX_SpawnBubbleTrail(&at, &at, &v, &v, 1, &zero, &zero, 1.0f);
    }
}

// Fills a cube with sides of twice the radius, centred on the shot, for the burst at the muzzle.
void NPCHazard::VoshVoshFalumpf()
{
    const float r = typdata.radCur;
    const xVec3 up = {0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 16; ++i) {
        const float a = u(), b = u(), c = u();
        const xVec3 at = pos_hazard + xVec3{2.0f * r * (a - 0.5f), 2.0f * r * (b - 0.5f), 2.0f * r * (c - 0.5f)};
        NPAR_EmitVoshVoshNozzle(&at, &up);
    }
}

void NPCHazard::VoshVoshGunkTrail()
{
    const xVec3 up = {0.0f, 1.0f, 0.0f};
    NPAR_EmitVoshVoshTrail(&pos_hazard, &up);
}

// Feeds the streak the two ends of a slanted line through the model, w along up and half of that
// along at to each side of the centre.
void NPCHazard::StreakUpdate(float w)
{
    const uint32_t id = typdata.proj.streakID;
    if (!mdl_hazard || id == kHazNoStreak) return;
    const xVec3 half = *Up() * w + *At() * (0.5f * w);
    const xVec3 a = mdl_hazard->mat->pos - half, b = mdl_hazard->mat->pos + half;
    xFXStreakUpdate(id, &a, &b);
}

// Successors.

void NPCHazard::ReconVoshVosh()
{
    // Copied out first, because Reconfigure turns this record into another kind and the flight
    // data can't be relied on afterwards.
    const xVec3 norm = typdata.proj.norm_impact;
    Reconfigure(NPC_HAZ_VVSPILL);
    if (norm.length2() > 0.0f) AlignToNormal(&norm, false);
    Start(nullptr, -1.0f);
}

// Also reached when the bomb touches the player in mid-air. The normal is then the one PreCollide
// or a later sweep stored, so the blast takes the tilt of the expected landing.
void NPCHazard::ReconChuck()
{
    const xVec3 norm = typdata.proj.norm_impact;
    const xVec3 vel = typdata.proj.vel;
    Reconfigure(NPC_HAZ_CHUCKBLAST);
    if (norm.length2() > 0.0f) {
        AlignToNormal(&norm, true);
        // A normal more than about 31 degrees from vertical means a wall or steep slope, where the
        // splash is made half as large. All three radii change, so the growth over its life keeps
        // its proportions.
        if (std::fabs(norm.y) < 0.86f) {
            typdata.radStart *= 0.5f;
            typdata.radEnd *= 0.5f;
            typdata.radCur *= 0.5f;
        }
    }
    Start(nullptr, -1.0f);
    // Blobs are thrown only while the pool has room to spare. Should it run out during the loop,
    // the remaining kicks return 0 and do nothing.
    if ((flg_hazard & HAZ_FLG_FRESH) && HAZ_AvailablePool() >= 6)
        for (int i = 0; i < 7; ++i) KickBlooshBlob(&vel);
}

void NPCHazard::ReconArfBone()
{
    Reconfigure(NPC_HAZ_BONEBLAST);
    Start(nullptr, -1.0f);
}

void NPCHazard::ReconSlickOil()
{
    const xVec3 norm = typdata.proj.norm_impact;
    Reconfigure(NPC_HAZ_OILOOZE);
    if (norm.length2() > 0.0f) {
        AlignToNormal(&norm, true);
        if (mdl_hazard && std::fabs(norm.dot(*Up())) < 0.86f) {
            typdata.radStart *= 0.5f;
            typdata.radEnd *= 0.5f;
            typdata.radCur *= 0.5f;
        }
    }
    Start(nullptr, -1.0f);
}

// The steam ends 0.25 before the spill it rises from: a spill with 4.0 left gives it 3.75.
void NPCHazard::KickSteamyStinky()
{
    NPCHazard* h = HAZ_Acquire();
    if (!h) return;
    if (!h->ConfigHelper(NPC_HAZ_VVSTINK)) {
        h->Discard();
        return;
    }
    h->Start(&pos_hazard, tmr_remain - 0.25f);
}

// Returns 0 when the pool is empty, 1 when the new hazard could not be configured and 2 when a
// blob was thrown.
int32_t NPCHazard::KickBlooshBlob(const xVec3* vel)
{
    NPCHazard* h = HAZ_Acquire();
    if (!h) return 0;
    if (!h->ConfigHelper(NPC_HAZ_CHUCKBLOOSH)) {
        h->Discard();
        return 1;
    }
    h->SetNPCOwner(npc_owner);
    xVec3 up = {0.0f, 1.0f, 0.0f}, at = {0.0f, 0.0f, 1.0f}, right = {1.0f, 0.0f, 0.0f};
    if (mdl_hazard) {
        up = *Up();
        at = *At();
        right = *Right();
    }
    const float u1 = u(), u2 = u(), u3 = u(), u4 = u(), u5 = u();
    // 5 to 10 along the surface normal and at most 6 to each side, so blobs jump away from the
    // surface more than they spread.
    xVec3 v = up * (5.0f + 5.0f * u1) + at * (2.0f * (u3 - 0.5f) * (2.5f + 3.5f * u2)) +
              right * (2.0f * (u5 - 0.5f) * (2.5f + 3.5f * u4));
    // On fairly level ground the blob inherits a quarter of the bomb's horizontal speed, capped at
    // 2.5: a speed of 8 adds 2, a speed of 12 adds 2.5. Slow bombs add nothing, which also avoids
    // dividing by zero.
    if (up.y > 0.86f && vel) {
        const xVec3 hz = {vel->x, 0.0f, vel->z};
        const float len = hz.length();
        if (len > 0.5f) v += hz * (std::min(0.25f * len, 2.5f) / len);
    }
    // Set after ConfigHelper, which writes a default velocity for this kind, and before the first
    // step, which traces the arc from it.
    h->typdata.proj.vel = v;
    // Raised off the surface so that the arc does not start inside what the bomb just hit.
    const xVec3 at0 = pos_hazard + up * 0.35f;
    h->Start(&at0, -1.0f);
    return 2;
}

void NPCHazard::KickOilBurst()
{
    NPCHazard* h = HAZ_Acquire();
    if (!h) return;
    if (!h->ConfigHelper(NPC_HAZ_OILBURST)) {
        h->Discard();
        return;
    }
    h->SetNPCOwner(npc_owner);
    const xVec3 at = pos_hazard + (mdl_hazard ? *Up() : xVec3{0.0f, 1.0f, 0.0f}) * 0.4f;
    h->Start(&at, -1.0f);
}

// Releases a glob from a random point of the puddle, up to half the radius from the centre along
// each axis. Its time is at most 2.0 and no more than the puddle has left.
void NPCHazard::KickOilGlobby()
{
    NPCHazard* h = HAZ_Acquire();
    if (!h) return;
    if (!h->ConfigHelper(NPC_HAZ_OILGLOB)) {
        h->Discard();
        return;
    }
    h->SetNPCOwner(npc_owner);
    const float r = typdata.radCur;
    const float a = u(), b = u();
    xVec3 at = pos_hazard;
    if (mdl_hazard) at += *At() * (r * (a - 0.5f)) + *Right() * (r * (b - 0.5f));
    h->Start(&at, std::min(2.0f, tmr_remain));
}

// Kind steps.

void NPCHazard::Upd_VVFlight(float)
{
    HAZProjectile& pj = typdata.proj;
    if (!mdl_hazard) {
        MarkForRecycle();
        return;
    }
    const float p = pam_interp;
    // Grows to full size in the first fifth of the flight.
    typdata.radCur = p < 0.2f ? LERP(p / 0.2f, typdata.radStart, typdata.radEnd) : typdata.radEnd;
    if (tmr_remain < 0.0f) {
        if (flg_hazard & HAZ_FLG_WILLHIT) {
            // The last step stopped short of the end of the arc, so the shot is moved to the exact
            // point of impact before the effects start there.
            xParabolaEvalPos(&pj.parabinfo, &pos_hazard, pj.parabinfo.maxTime);
            // The debris gets a bounced copy of the velocity. Both it and the splash have to start
            // before ReconVoshVosh, while model and normal still belong to the shot.
            xVec3 v = pj.vel;
            if (pj.norm_impact.length2() > 0.0f) NPCC_Bounce(&v, &pj.norm_impact, 0.1f);
            HazShrapnelStart(g_data_hazshrap[2], mdl_hazard, &v);
            if (pj.norm_impact.length2() > 0.1f) VoshVoshSplash(&pj.norm_impact);
            if (!(flg_hazard & HAZ_FLG_STOPPED))
                ReconVoshVosh();
            else
                MarkForRecycle();
        } else {
            // Time ran out in the air: the splash goes back along the path, and no spill is left.
            const float len = pj.vel.length();
            xVec3 back = len >= 0.00001f ? pj.vel * (-1.0f / len) : *Up();
            VoshVoshSplash(&back);
            MarkForRecycle();
        }
        return;
    }
    // On the first step Launch has to come before FlightStep, which has no arc to evaluate until
    // then.
    const bool fresh = flg_hazard & HAZ_FLG_FRESH;
    if (fresh) Launch();
    FlightStep();
    OrientToDir(&pj.vel, false);
    if (TouchPlayerSphere(typdata.radCur)) {
        HazShrapnelStart(g_data_hazshrap[2], playerEnt()->model, &pj.vel);
        xVec3 back = normalisedOr(pj.vel * -1.0f, *Up());
        VoshVoshSplash(&back);
        MarkForRecycle();
        return;
    }
    StaggeredCollide();
    if (fresh)
        VoshVoshFalumpf();
    else
        VoshVoshGunkTrail();
    if (--sVVBubbleCount < 0) {
        sVVBubbleCount = 4;
        zFX_SpawnBubbleTrail(&pos_hazard, 6);
    }
}

// Shrinks from radEnd to radStart: with radii of 0.2 and 1.0, a quarter of the way through it is
// 0.8. The steam is started once, on the first step, and is skipped when the pool runs low.
void NPCHazard::Upd_VVSpill(float)
{
    if ((flg_hazard & HAZ_FLG_FRESH) && HAZ_AvailablePool() >= 6) KickSteamyStinky();
    typdata.radCur = LERP(pam_interp, typdata.radEnd, typdata.radStart);
    if (TouchPlayerSphere(typdata.radCur)) HazShrapnelStart(g_data_hazshrap[2], playerEnt()->model, nullptr);
    VoshVoshLinger();
}

void NPCHazard::Upd_VVStink(float)
{
    typdata.radCur = LERP(1.0f - pam_interp, typdata.radStart, typdata.radEnd);
    if (TouchPlayerSphere(typdata.radCur)) HazShrapnelStart(g_data_hazshrap[2], playerEnt()->model, nullptr);
    VoshVoshLinger();
}

// Becomes a blast however the flight ends: on landing, when time runs out in the air, or on
// touching the player. The position is moved to the end of the arc only when a landing was
// predicted.
void NPCHazard::Upd_ChuckBomb(float)
{
    HAZProjectile& pj = typdata.proj;
    if (tmr_remain < 0.0f) {
        if (flg_hazard & HAZ_FLG_WILLHIT) xParabolaEvalPos(&pj.parabinfo, &pos_hazard, pj.parabinfo.maxTime);
        ReconChuck();
        return;
    }
    if (flg_hazard & HAZ_FLG_FRESH) Launch();
    FlightStep();
    OrientToDir(&pj.vel, true);
    if (everyFourth(typ_hazard)) DisperseBubWake(typdata.radCur, &pj.vel);
    if (TouchPlayerSphere(typdata.radCur)) {
        ReconChuck();
        return;
    }
    StaggeredCollide();
}

// Hurts the player during the first three quarters of its life, within a cylinder that grows with
// the blast. The hurtTimer test keeps one blast from hurting again on the next step.
void NPCHazard::Upd_ChuckBlast(float)
{
    const float p = pam_interp;
    const float r = LERP(p, typdata.radStart, typdata.radEnd);
    typdata.radCur = r;
    if (p < 0.75f && (flg_hazard & HAZ_FLG_HURTPLAYER) && globals.hurtTimer <= 0.0f && ColPlyrCyl(r, 0.5f * r))
        HurtThePlayer();
    if (flg_hazard & HAZ_FLG_FRESH) {
        xSndPlay3D(xStrHash("Chu_splash"), 0.77f, 0.0f, 0, 0, &pos_hazard, 5.0f, 15.0f, SND_CAT_GAME, 0.0f);
        WaterSplash();
    }
    WavesOfEvil();
}

void NPCHazard::Upd_ChuckBloosh(float)
{
    HAZProjectile& pj = typdata.proj;
    const float x = (pam_interp / 0.15f) * (pam_interp / 0.15f);
    if (x <= 0.15f) typdata.radCur = LERP(x, typdata.radStart, typdata.radEnd);
    // Goes straight to PreCollide because KickBlooshBlob has already chosen the velocity and there
    // is no target to aim at.
    if (flg_hazard & HAZ_FLG_FRESH) PreCollide();
    FlightStep();
    OrientToDir(&pj.vel, false);
    if (--cnt_scratch < 0) {
        cnt_scratch = 5;
        const xVec3 at = pos_hazard - pj.vel * (0.5f * typdata.radCur);
        NPAR_EmitH2OTrail(&at);
    }
}

// A bone leaves a blast when a landing was predicted and a sweep then found something that stops
// it; otherwise it just disappears.
void NPCHazard::Upd_BoneFlight(float)
{
    HAZProjectile& pj = typdata.proj;
    if (tmr_remain < 0.0f) {
        if (flg_hazard & HAZ_FLG_WILLHIT) {
            xParabolaEvalPos(&pj.parabinfo, &pos_hazard, pj.parabinfo.maxTime);
            if (flg_hazard & HAZ_FLG_STOPPED)
                ReconArfBone();
            else
                MarkForRecycle();
        } else {
            MarkForRecycle();
        }
        return;
    }
    if (flg_hazard & HAZ_FLG_FRESH) Launch();
    FlightStep();
    if (everyFourth(typ_hazard)) trailBubble(&pos_hazard);
    if (TouchPlayerSphere(typdata.radCur)) {
        MarkForRecycle();
        return;
    }
    StaggeredCollide();
}

void NPCHazard::Upd_BoneBlast(float dt)
{
    typdata.radCur = LERP(pam_interp, typdata.radStart, typdata.radEnd);
    TouchPlayerSphere(typdata.radCur);
    if (g_pemit_default) {
        // The emitter settings are shared by all hazards, so the position is written right before
        // each emit.
        g_parf_default.pos = pos_hazard;
        xParEmitterEmitCustom(g_pemit_default, dt, &g_parf_default);
    }
}

// Follows the sauce shot's pattern, but leaves a puddle and makes the player slip. The splash
// comes before ReconSlickOil, while the impact normal is still at hand.
void NPCHazard::Upd_OilBubble(float)
{
    HAZProjectile& pj = typdata.proj;
    if (tmr_remain < 0.0f) {
        if (flg_hazard & HAZ_FLG_WILLHIT) {
            xParabolaEvalPos(&pj.parabinfo, &pos_hazard, pj.parabinfo.maxTime);
            if (pj.norm_impact.length2() > 0.1f) OilSplash(&pj.norm_impact);
            if (!(flg_hazard & HAZ_FLG_STOPPED))
                ReconSlickOil();
            else
                MarkForRecycle();
        } else {
            xVec3 back = normalisedOr(pj.vel * -1.0f, mdl_hazard ? *Up() : xVec3{0.0f, 1.0f, 0.0f});
            OilSplash(&back);
            MarkForRecycle();
        }
        return;
    }
    if (flg_hazard & HAZ_FLG_FRESH) {
        Launch();
        // Created once per flight; the id stays in the projectile data for StreakUpdate on the
        // later steps.
        pj.streakID = NPCC_StreakCreate(NPC_STRK_OILBUB);
    }
    FlightStep();
    OrientToDir(&pj.vel, false);
    StreakUpdate(0.35f);
    if (everyFourth(typ_hazard) && mdl_hazard) {
        const float a = spread(), b = spread();
        const xVec3 at = pos_hazard + *Up() * a + *Right() * b;
        NPAR_EmitOilTrailz(&at);
    }
    if (TouchPlayerSphere(0.75f * typdata.radCur)) {
        NPCC_Slick_MakePlayerSlip(npc_owner);
        xVec3 back = normalisedOr(pj.vel * -1.0f, mdl_hazard ? *Up() : xVec3{0.0f, 1.0f, 0.0f});
        OilSplash(&back);
        MarkForRecycle();
        return;
    }
    StaggeredCollide();
}

// Spreads during the first 15% of life, holds its full size until 75%, then draws back in. The
// pieces meet at the full radius, so the size does not jump.
void NPCHazard::Upd_OilOoze(float dt)
{
    const float p = pam_interp, r0 = typdata.radStart, r1 = typdata.radEnd;
    if (p <= 0.15f)
        typdata.radCur = r0 + (r1 - r0) * EASE(p / 0.15f);
    else if (p < 0.75f)
        typdata.radCur = r1;
    else
        typdata.radCur = r0 + (r1 - r0) * EASE(1.0f - (p - 0.75f) / 0.25f);
    // The pause between globs is random, from about 1.31 to 1.69.
    auto newTimer = [] { return 1.5f * (1.0f + 0.25f * (xurand() - 0.5f)); };
    if ((flg_hazard & HAZ_FLG_FRESH) && HAZ_AvailablePool() >= 6) {
        KickOilBurst();
        flt_scratch = newTimer();
    }
    // No new glob starts when 1.0 or less is left, so none rises from a puddle about to vanish.
    if (flt_scratch < 0.0f && tmr_remain > 1.0f) {
        KickOilGlobby();
        flt_scratch = newTimer();
    }
    // The floor of -1 keeps the timer from running on downward while no glob may be released.
    flt_scratch = std::max(-1.0f, flt_scratch - dt);
    if (TouchTest(typdata.radCur)) NPCC_Slick_MakePlayerSlip(npc_owner);
    OilVapors();
}

void NPCHazard::Upd_OilBurst(float)
{
    typdata.radCur = LERP(pam_interp, typdata.radStart, typdata.radEnd);
    TouchPlayerSphere(0.75f * typdata.radCur);
    if (flg_hazard & HAZ_FLG_FRESH)
        xSndPlay3D(xStrHash("Vosh_saucehit"), 0.77f, 0.0f, 0, 0, &pos_hazard, 3.0f, 15.0f, SND_CAT_GAME, 0.0f);
}

void NPCHazard::Upd_OilGlob(float dt)
{
    const float x = (pam_interp / 0.25f) * (pam_interp / 0.25f);
    if (x <= 0.25f) typdata.radCur = LERP(x, typdata.radStart, typdata.radEnd);
    // The position moves with the velocity from before this step. A glob starts at rest, so it
    // stays put on its first step and then rises faster and faster.
    pos_hazard += typdata.mush.vel * dt;
    typdata.mush.vel += typdata.mush.acc * dt;
    if (TouchTest(typdata.radCur)) NPCC_Slick_MakePlayerSlip(npc_owner);
    OilVapors();
}

void NPCHazard::Upd_FunFrag(float)
{
    if (flg_hazard & HAZ_FLG_FRESH) {
        const float a = spread(), b = u(), c = spread();
        // Thrown up at 4 to 9 and up to 2.5 to each side. With no target, the arc is traced
        // directly from this velocity.
        typdata.proj.vel = {2.5f * a, 4.0f + 5.0f * b, 2.5f * c};
        PreCollide();
    }
    typdata.radCur = LERP(pam_interp, typdata.radStart, typdata.radEnd);
    FlightStep();
    if (everyFourth(typ_hazard)) trailBubble(&pos_hazard);
}

void NPCHazard::Upd_RoboBits(float)
{
    const float p = pam_interp;
    typdata.radCur = p <= 0.25f ? LERP(4.0f * p, typdata.radStart, typdata.radEnd) : typdata.radEnd;
    if (flg_hazard & HAZ_FLG_FRESH) {
        // Launch lengthens the times through PreCollide: a life of 0.25 would become 5.25, or the
        // time of the predicted hit. Restoring both keeps the bits short-lived, while the arc and
        // its velocity stay as Launch set them.
        const float remain = tmr_remain, life = tym_lifespan;
        Launch();
        tmr_remain = remain;
        tym_lifespan = life;
    }
    FlightStep();
    if (everyFourth(typ_hazard)) DisperseBubWake(typdata.radCur, &typdata.proj.vel);
}
