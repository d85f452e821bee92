// The oil robot and its shield, and the oil vapour around the slipping
// player that one slick at a time draws.
#include "game/enemies/zNPCTypeSlick.h"

#include <algorithm>

#include "engine/behave/xPsyche.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/util/xUtil.h"
#include "game/enemies/zNPCRobotKind.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCGoalSlick.h"
#include "game/event/zEntEvent.h"
#include "game/grid/zGrid.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"
#include "platform/model/iModel.h"

// One scroll state for the shield model of all slicks; the first Init that finds it not valid
// fills it.
UVAModelInfo g_uvaShield{};
// The one slick that draws vapour round the slipping player, so several slicks do not multiply the
// effect. Not owned; cleared at scene start and end so it cannot outlive its robot.
zNPCSlick* g_slick_slipfx_owner = nullptr;
int32_t g_slick_slipfx_count = 0;

namespace {

constexpr uint32_t kEvKill = 37;
constexpr float kRegrowAfterBlow = 7.0f;
constexpr float kRegrowAfterRope = 5.0f;
constexpr float kHurtCooldown = 1.0f;
constexpr float kShieldMinRadius = 0.3f;
constexpr float kShieldSpan = 2.2f;  // full 2.5
constexpr uint32_t kModelUseAlpha = 0x4000;
constexpr int32_t kShieldPart = 1;

}  // namespace

void zNPCSlick_ScenePrepare() {
    g_uvaShield.Clear();
    g_slick_slipfx_owner = nullptr;
    g_slick_slipfx_count = 0;
}

void zNPCSlick_SceneFinish() {
    g_uvaShield.Hemorrage();
    g_slick_slipfx_owner = nullptr;
}

void zNPCSlick::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    // The two gravity flags are opposites, so one is cleared as the other is set.
    moveFlags = (moveFlags & ~NPC_MOVE_GRAVITY) | NPC_MOVE_NO_GRAVITY;
    vulnerability &= ~0x60000000u;
    // Set after the clearing above, so the lasso bit stands whatever that mask removed.
    vulnerability |= NPC_VULN_LASSO;
    headBone = -1;
    if (!g_uvaShield.Valid()) {
        xModelInstance* shield = ModelAtomicFind(kShieldPart, -1, nullptr);
        if (shield && shield->data) {
            g_uvaShield.Init(shield->data, 0);
            g_uvaShield.UVVelSet(0.0f, -0.7f);
        }
    }
    NPAR_PartySetup(NPAR_TYP_OILBUB, nullptr, nullptr);
}

void zNPCSlick::Reset() {
    zNPCRobot::Reset();
    shieldRadius = kShieldMinRadius;
    regrowTimer = -1.0f;
    hurtCooldown = -1.0f;
    // The shield starts from nothing and, as the regrow timer is already below 0, begins to grow
    // on the next update.
    shieldLevel = 0.0f;
    shieldTarget = kSlickShieldFull;
}

void zNPCSlick::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Slick);
    config->soundTables[0] = g_sndTrax_Slick;
}

void zNPCSlick::SelfSetup() {
    zNPCRobot::SelfSetup();
    zNPCRobot_KindBrain(this, ROBO_grul_goAlertLobber, SLCK_grul_alert,
                        {NPC_GOAL_ALERTSLICK, NPC_GOAL_ATTACKSLICK, NPC_GOAL_WOUND});
}

void zNPCSlick::Process(xScene* scene, float dt) {
    if (!IsDead()) AliveStep(dt);
    // Outside the alive test, so a dead owner still draws until the slip ends. When the slip timer
    // runs out, whichever slick runs first drops the owner.
    if (globals.slipTimer > 0.0f) {
        if (g_slick_slipfx_owner == this) SlipEffectUpdate(dt);
    } else {
        g_slick_slipfx_owner = nullptr;
    }
    zNPCRobot::Process(scene, dt);
}

void zNPCSlick::AliveStep(float dt) {
    hurtCooldown = std::max(-1.0f, hurtCooldown - dt);
    ShieldUpdate(dt);
    if (IsShield()) {
        // Touching the shield is enough to oil the player; no blow is needed.
        xCollis c{};
        xBoundHitsBound(&bound, &globals.player.bound, &c);
        if (c.flags & 0x1) OilThePlayer();
    }
    // The first live slick clears the request, so the shared scroll advances once per request.
    if (g_needuvincr_slickshield) {
        if (g_uvaShield.Valid()) g_uvaShield.Update(dt, nullptr);
        g_needuvincr_slickshield = 0;
    }
    // Hit points are refilled while the shield is up, so damage done to a bare robot is lost once
    // the shield returns.
    if (IsShield() && config) hitPoints = config->hitPoints;
}

// Moves the level toward its target and derives radius, scale and alpha from it. The rate is the
// full level per second, so growing or shrinking completely takes one second.
void zNPCSlick::ShieldUpdate(float dt) {
    regrowTimer = std::max(-1.0f, regrowTimer - dt);
    if (regrowTimer < 0.0f) ShieldShow();
    const float rate = kSlickShieldFull * dt;
    if (shieldLevel < shieldTarget) shieldLevel = std::min(shieldLevel + rate, shieldTarget);
    else if (shieldLevel > shieldTarget) shieldLevel = std::max(shieldLevel - rate, shieldTarget);
    shieldLevel = std::clamp(shieldLevel, 0.0f, kSlickShieldFull);
    const float f = shieldLevel / kSlickShieldFull;
    // Smoothstep between 0.3 and 2.5: at a quarter of the level the curve gives 0.156 and the
    // radius 0.64, at half it gives 0.5 and 1.4.
    shieldRadius = kShieldMinRadius + kShieldSpan * (3.0f * f * f - 2.0f * f * f * f);
    xModelInstance* shield = ModelAtomicFind(kShieldPart, -1, nullptr);
    if (!shield) return;
    if (shieldLevel < 0.01f) {
        ModelAtomicHide(kShieldPart, shield);
        return;
    }
    ModelAtomicShow(kShieldPart, shield);
    // The model follows the plain fraction, not the smoothed radius, and is kept from a scale of
    // 0.
    const float s = std::max(f, 0.01f);
    shield->scale = {s, 1.0f, s};
    shield->alpha = shieldLevel;
    shield->flags |= uint16_t(kModelUseAlpha);
    // The whole 0xFF00 byte is cleared first so that old bits do not mix with the new value.
    shield->pipeFlags = (shield->pipeFlags & ~0xFF00u) | 0x6500u | 0x21u;
}

void zNPCSlick::OilThePlayer() {
    zEntPlayer_DamageNPCKnockBack(&base, 1, xEntGetPos(this));
    NPCC_Slick_MakePlayerSlip(this);
}

// A standing shield takes the blow in place of the robot. The answers to the attacker come before
// the cooldown test, so a player's touch still oils and a bubble bowl is still sent the kill event
// when the blow itself is ignored.
void zNPCSlick::Damage(uint32_t kind, xBase* who, const xVec3* direction) {
    if ((kind == DMGTYP_ABOVE || kind == DMGTYP_BELOW || kind == DMGTYP_SIDE) && IsShield()) OilThePlayer();
    else if (kind == DMGTYP_BUBBOWL && who) zEntEvent(who, kEvKill);
    if (hurtCooldown >= 0.0f) return;
    if (IsShield()) {
        ShieldGeneratorDamaged();
        // Keeps blows in the next second from reaching the robot the shield has just bared.
        hurtCooldown = kHurtCooldown;
    } else {
        zNPCCommon::Damage(kind, who, direction);
    }
    // Blows on the bare robot restart the wait too, so steady hits hold the shield off.
    regrowTimer = kRegrowAfterBlow;
}

void zNPCSlick::ShieldGeneratorDamaged() {
    // Without a shield part to burst from, one bubble burst half a unit below the robot's position
    // stands for it.
    if (xModelInstance* shield = ModelAtomicFind(kShieldPart, -1, nullptr)) {
        SLCK_ShieldPopAtVerts(shield);
    } else {
        xVec3 at = *xEntGetPos(this);
        at.y -= 0.5f;
        NPCC_BurstBubble(NPC_BURST_OILSHIELD, &at);
    }
    ShieldHide();
    regrowTimer = kRegrowAfterBlow;
    SndPlayRandom(NPC_STYP_OUCH);
}

void zNPCSlick::RopePopsShield() {
    ShieldGeneratorDamaged();
    shieldLevel = 0.0f;
    // Must follow ShieldGeneratorDamaged, which sets 7 seconds; the rope leaves only 5 but drops
    // the level to 0 at once instead of letting it shrink.
    regrowTimer = kRegrowAfterRope;
}

void zNPCSlick::YouOwnSlipFX() { g_slick_slipfx_owner = this; }

void zNPCSlick::BUpdate(xVec3* pos) {
    if (!IsShield()) {
        zNPCRobot::BUpdate(pos);
        return;
    }
    bound.type = k_XBOUNDTYPE_SPHERE;
    // The shield radius never passes 2.5, so the centre stays 2.5 up, and at full size the sphere
    // just reaches down to the robot's position. A small shield still collides with radius 1.25.
    bound.sph.center = {pos->x, pos->y + std::max(shieldRadius, 2.5f), pos->z};
    bound.sph.r = std::max(shieldRadius, 1.25f);
    // Cull data and grid cell derive from the bound, so both are renewed after it changes.
    xQuickCullForBound(&bound.qcd, &bound);
    zGridUpdateEnt(this);
}

uint32_t zNPCSlick::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == NPC_GOAL_ALERT || goalId == NPC_GOAL_ALERTSLICK)
        return g_hash_roboanim[spot == NPC_GSPOT_STARTALT ? ROBO_ANIM_MOVE01 : ROBO_ANIM_IDLE01];
    if (goalId == NPC_GOAL_ATTACKSLICK) {
        if (spot == NPC_GSPOT_RESUME) return g_hash_roboanim[ROBO_ANIM_ATTACKLOOP01];
        if (spot == NPC_GSPOT_FINISH) return g_hash_roboanim[ROBO_ANIM_ATTACKEND01];
        return g_hash_roboanim[ROBO_ANIM_ATTACKBEGIN01];
    }
    if (goalId == NPC_GOAL_WOUND) {
        static const int32_t hurts[] = {ROBO_ANIM_HURTKNOCK01, ROBO_ANIM_HURTBASH01, ROBO_ANIM_HURTSMASH01};
        return g_hash_roboanim[xUtil_choose(hurts, 3, nullptr)];
    }
    return zNPCRobot::AnimPick(goalId, spot, goal);
}

void zNPCSlick::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = 2;
    *second = 3;
}

void zNPCSlick::SlipEffectUpdate(float) {
    // Counting 8 down past 0 lets one call in nine emit; a count of 0 at scene start makes the
    // first call emit.
    if (--g_slick_slipfx_count >= 0) return;
    g_slick_slipfx_count = 8;
    xEnt* player = &globals.player;
    if (!player->model) return;
    // Half the side of a box on the player's own axes, in which four random points are taken: a
    // bound radius of 0.5 gives 0.6.
    const float s = 1.2f * player->bound.sph.r;
    xVec3 base = *xEntGetPos(player);
    base.y += 0.35f;
    const xVec3 up = *NPCC_upDir(player), face = *NPCC_faceDir(player), right = *NPCC_rightDir(player);
    for (int32_t i = 0; i < 4; ++i) {
        const float r1 = xurand(), r2 = xurand(), r3 = xurand();
        const xVec3 at = base + up * (s * (2.0f * r1 - 1.0f)) + face * (s * (2.0f * r2 - 1.0f)) +
                         right * (s * (2.0f * r3 - 1.0f));
        NPAR_EmitOilVapors(&at);
    }
}

// Sends pops from points spread over the part's vertices. Returns 0, with none sent, if the part
// lacks data or a matrix or has under 10 vertices.
int32_t SLCK_ShieldPopAtVerts(xModelInstance* part) {
    if (!part || !part->data || !part->mat) return 0;
    const int32_t n = int32_t(iModelVertCount(part->data));
    if (n < 10) return 0;
    // Models of 10 to 49 vertices would step by nothing: every vertex then.
    const int32_t step = std::max(1, n / 50);
    for (int32_t i = 0; i < n; i += step) {
        xVec3 at{};
        if (iModelVertEval(part->data, uint32_t(i), 1, reinterpret_cast<RwMatrixTag*>(part->mat), nullptr, &at) != 1)
            continue;
        NPAR_EmitOilShieldPop(&at);
    }
    return 1;
}
