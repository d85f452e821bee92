// Damage, knock-back, health and rewards. Every harm to the player goes
// through zEntPlayer_Damage, which the hurt timer guards: a hit starts it, and
// no other hit is taken while it runs.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/fx/xFX.h"

#include "engine/entity/xEntFrame.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCMsg.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zRumble.h"
#include "game/worldobj/zEGenerator.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zEntTeleportBox.h"

// Raised when Wexley survives a hit. The other characters start a hit transition at once through
// playHitAnim instead and leave this flag alone.
int32_t player_hit = 0;
int32_t player_hit_anim = 1;
int32_t player_dead_anim = 0;
// Rows are indexed by character number minus one. sHitAnimCount holds how many entries of a row
// may be played, and sHitAnimNext which of them comes next.
xAnimTransition sHitAnims[2][kHitAnimMax];
uint32_t sHitAnimCount[2] = {0, 0};
uint32_t sHitAnimNext[2] = {0, 0};

namespace {
constexpr float sPlayerNPC_KnockBackVel = 11.5f;
constexpr float sPlayerNPC_KnockBackTime = 0.5f;
constexpr uint32_t kDamageIgnoreHurt = 666;
constexpr uint32_t kEventPlayerDeath = 51;
constexpr uint32_t kMaxShiny = 99999;
constexpr int32_t kRumbleHurt = 2;
constexpr int32_t kRumbleArc = 12;
constexpr uint32_t kMsgPlayerReward = 21;
constexpr uint32_t kMsgRewardFlags = 0x104;
constexpr float kRewardNotifyRadius = 30.0f;

void notifyNearby()
{
    zNPCMsg_AreaNotify(&globals.player.base, kMsgPlayerReward, kMsgRewardFlags, 0, kRewardNotifyRadius);
}

// An index outside the per-level arrays falls back to 0, so socks and pickups given in such a
// scene count towards level 0 and nothing is written out of bounds.
int32_t currentLevel()
{
    const int32_t l = zSceneGetLevelIndex();
    return l >= 0 && l < kPlayerLevels ? l : 0;
}

// The next hit transition of a character's table, round robin.
void playHitAnim(int32_t character)
{
    // The subtraction is unsigned, so character 0 becomes a huge number and the one test k > 1
    // rejects it along with 3 and above.
    const uint32_t k = uint32_t(character - 1);
    if (k > 1 || sHitAnimCount[k] == 0) return;
    xModelInstance* m = globals.player.model;
    if (!m || !m->anim) return;
    const uint32_t i = sHitAnimNext[k] % sHitAnimCount[k];
    // Wraps at the end of the row: with three entries the indices run 0, 1, 2, 0.
    sHitAnimNext[k] = (i + 1) % sHitAnimCount[k];
    xAnimPlayStartTransition(m->anim, &sHitAnims[k][i]);
}
}  // namespace

uint32_t zEntPlayer_Damage(xBase* source, uint32_t amount) { return zEntPlayer_Damage(source, amount, nullptr); }

// Returns 1 when the hit was taken and 0 when a guard refused it, and callers add their knock or
// rumble only on 1. With TakeDamage off a hit still returns 1 and starts the timer, but costs no
// health.
uint32_t zEntPlayer_Damage(xBase* source, uint32_t amount, const xVec3* velocity)
{
    xEnt* ent = &globals.player;
    // Done before the guards are checked, so it happens even when the hit is then refused.
    if (ent->update == zEntPlayer_BoulderVehicleUpdate) BoulderRollDoneCB(nullptr, nullptr, ent);

    // 666 is one point that ignores the hurt timer while more than one is left.
    bool ignoreTimers = false;
    if (amount == kDamageIgnoreHurt) {
        amount = 1;
        ignoreTimers = globals.health > 1;
    }
    // controlTimer shields as well: a spatula raises it to at least 0.1 and the control-off event
    // sets it to 1. Ordinary hits are refused until both timers have run out.
    if (!ignoreTimers && (globals.hurtTimer > 0.0f || globals.controlTimer > 0.0f)) return 0;
    // Checked apart from the timers, so it also stops a 666 hit.
    if (zEntTeleportBox_playerIn()) return 0;

    // A springboard may have switched control off under this same owner, so a hit during its
    // flight switches it back on.
    zEntPlayerControlOn(CONTROL_OWNER_HURT);
    for (uint32_t slot : {4u, 11u, 9u, 23u, 38u, 46u}) zEntPlayer_SNDStop(slot);
    zEntPlayer_SNDPlayRandom(27, 30, 0.0f);
    if (const xMat4x3* m = zEntPlayer_ModelMat()) {
        static const iColor_tag white = {255, 255, 255, 255}, red = {255, 0, 0, 255};
        xFXShineStart(&m->pos, 2.0f, 0.0f, 0.0f, 0.0f, 0, &white, &red, 2.0f, 0);
    }
    globals.lastDamageSource = source;
    // Limited to the health that is left, so the unsigned subtraction cannot wrap: a hit of 3 at
    // health 2 takes 2 and leaves 0.
    const uint32_t n = amount < globals.health ? amount : globals.health;
    if (globals.TakeDamage) globals.health -= n;

    if (globals.health == 0) {
        sPlayerDiedLastTime = 1;
        zEntPlayer_SNDPlay(31, 0.0f);
        if ((xrand() & 3) == 3) zEntPlayer_SNDPlayStreamRandom(93, 96, 0.6f);
        // A long timer keeps further hits out after a death. A 666 hit is held off too, since it
        // passes the timers only with more than one point left.
        globals.hurtTimer = 10.0f;
        zEntPlayerControlOff(CONTROL_OWNER_GLOBAL);
        zEntPickup_GiveAllRewardsNow();
        zEntPickup_RewardQueueSwitch(0);
        zEntEvent(&ent->base, &ent->base, kEventPlayerDeath);
    } else {
        globals.hurtTimer = globals.DamageTimeHit;
        if (gCurrentPlayer == ePlayer_Wexley)
            player_hit = 1;
        else
            playHitAnim(gCurrentPlayer);
    }

    idle_tmr = 0.0f;
    globals.idleTime = 0.0f;
    // The held NPC has to be looked up and notified before the lasso targets are cleared.
    if (xEnt* held = zEntPlayer_LassoTarget())
        if (zNPCCommon* npc = zNPCCommon_FromEnt(held)) npc->LassoNotify(1);
    zEntPlayer_LassoClearTargets();
    zRumbleStart(kRumbleHurt);
    globals.speedMultiplier = 1.0f;
    globals.powerUpTimer = -1.0f;
    globals.bowlRolling = 0;
    // Replaces the velocity and does not add to it. Without one the player keeps moving as before.
    if (velocity && ent->frame) ent->frame->vel = *velocity;
    return 1;
}

// Takes the hit first and pushes only if it was accepted. The push is horizontal, away from the
// given position, and has the same speed however close that position is.
uint32_t zEntPlayer_DamageNPCKnockBack(xBase* source, uint32_t amount, const xVec3* position)
{
    if (!zEntPlayer_Damage(source, amount)) return 0;
    xEntFrame* f = globals.player.frame;
    if (!f) return 1;
    xVec3 away = {0.0f, 0.0f, 0.0f};
    if (position) {
        away = f->mat.pos - *position;
        away.y = 0.0f;
    }
    float l = away.length();
    // With no position, or one less than 0.01 away on the ground plane, there is no usable
    // direction, so the player is pushed opposite to the way the model faces.
    if (l < 0.01f) {
        const xMat4x3* m = zEntPlayer_ModelMat();
        away = m ? xVec3{-m->at.x, 0.0f, -m->at.z} * (1.0f / 1.5f) : xVec3{0.0f, 0.0f, -1.0f / 1.5f};
        l = away.length();
    }
    // Scales any length to 11.5, so the 1/1.5 above has no effect on the speed. An offset of (3,
    // 0, 4) has length 5, is multiplied by 2.3 and gives (6.9, 0, 9.2). The test avoids dividing
    // by zero when the model faces straight up or down.
    if (l > 0.0f) away *= sPlayerNPC_KnockBackVel / l;
    f->vel = {away.x, 0.0f, away.z};
    globals.knockBackTimer = sPlayerNPC_KnockBackTime;
    globals.knockAirTimer = 0.0f;
    return 1;
}

// Takes no health itself; callers do that first through zEntPlayer_Damage. The impulse must be
// worked out from the height before the jump starts, and both jump flags are set so that the
// player can still jump out of the knock.
void zEntPlayer_DamageKnockIntoAir(float height)
{
    xEnt* ent = &globals.player;
    zJumpParam jump = {height, 0.3f, 0.0f, 0.0f};
    CalcJumpImpulse(&jump, nullptr);
    zEntPlayerJumpStart(ent, &jump);
    zEntPlayerJumpAddDriver(ent);
    globals.knockAirTimer = 0.75f;
    globals.canDoubleJump = 1;
    globals.canJump = 1;
}

void zEntPlayerEGenUpdate(xEnt* ent, xScene*, float)
{
    // Cleared ahead of the early returns, so that the bit tells only of an arc touched in this
    // update.
    globals.arcTouch &= ~1u;
    zScene* s = globals.sceneCur;
    if (!s || !ent) return;
    constexpr uint32_t kBaseEGen = 41;
    zEGenerator* gens = static_cast<zEGenerator*>(s->typeObjects[kBaseEGen]);
    const xVec3 c = *xBoundCenter(&ent->bound);
    const float r = (ent->bound.type == k_XBOUNDTYPE_SPHERE ? ent->bound.sph.r : kPlayerRadius) + 0.1f;
    for (uint32_t i = 0; gens && i < s->typeCount[kBaseEGen]; ++i) {
        xEnt* g = &gens[i].ent;
        xBase* b = &g->base;
        if (!zEGenerator_IsOn(g)) continue;
        xVec3 a, e;
        if (!zEGenerator_ArcSegment(g, &a, &e)) continue;
        const xVec3 ab = e - a;
        const float l2 = ab.length2();
        // Finds the point of the arc nearest to the player, clamped to its two ends. For an arc
        // from (0, 0, 0) to (4, 0, 0) and a centre at (1, 0.5, 0), t is 4 / 16 = 0.25 and the
        // point is (1, 0, 0). An arc of no length uses its start and is not divided by.
        const float t = l2 > 0.0f ? range_limit((c - a).dot(ab) / l2, 0.0f, 1.0f) : 0.0f;
        const xVec3 near = a + ab * t;
        if ((c - near).length2() >= r * r) continue;
        // Set for a touch even when the hurt timer then refuses the hit.
        globals.arcTouch |= 1u;
        if (zEntPlayer_Damage(b, 1, nullptr)) {
            // Swaps the usual hurt time for the generator's own, but only for a survivor: after a
            // death the ten seconds must stand.
            if (globals.health > 0) globals.hurtTimer = globals.DamageTimeEGen;
            zRumbleStart(kRumbleArc);
        }
    }
}

void zEntPlayer_GiveHealth(int32_t n)
{
    // Negated in 64 bits because the lowest int32_t has no positive counterpart. A loss greater
    // than the health left stops at 0, without the timer, sounds or death event of
    // zEntPlayer_Damage.
    if (n < 0 && uint32_t(-int64_t(n)) > globals.health) {
        globals.health = 0;
        return;
    }
    const int64_t h = int64_t(globals.health) + n;
    globals.health = uint32_t(h > int64_t(globals.maxHealth) ? globals.maxHealth : h);
}

void zEntPlayer_GiveShinyObject(int32_t n)
{
    // Summed in 64 bits so that a large n cannot overflow before the clamp: 99990 plus 20 gives
    // 99999.
    const int64_t s = int64_t(globals.shinyCount) + n;
    globals.shinyCount = int32_t(s < 0 ? 0 : s > kMaxShiny ? kMaxShiny : s);
}

void zEntPlayer_GiveSpatula(int32_t)
{
    sSpatulaGrabbed = 1;
    // Only ever raised, so a longer time already running is not cut short.
    if (globals.controlTimer < 0.1f) globals.controlTimer = 0.1f;
    notifyNearby();
    zMusicSetVolume(0.5f, 0.2f);
}

// Keeps three counts in step: the overall total, the level's own count and a copy of the latter
// for the current level. Total and level stop at 0 separately: with 10 in all and 2 here, n = -5
// leaves 5 and 0.
void zEntPlayer_GiveOrlsSocksCurrentLevel(int32_t n)
{
    const int32_t l = currentLevel();
    globals.sockCount = std::max(0, globals.sockCount + n);
    globals.levelSocks[l] = std::max(0, globals.levelSocks[l] + n);
    globals.currentLevelSocks = globals.levelSocks[l];
    if (n > 0) notifyNearby();
}

void zEntPlayer_GiveLevelPickupCurrentLevel(int32_t n)
{
    const int32_t l = currentLevel();
    globals.levelPickups[l] = std::max(0, globals.levelPickups[l] + n);
    globals.currentLevelPickups = globals.levelPickups[l];
    if (n > 0) notifyNearby();
}

uint32_t zEntPlayer_MoveInfo()
{
    const uint32_t flags = zEntPlayer_StateFlags();
    const uint32_t k = zEntPlayer_MoveKind(flags);
    uint32_t info = 0;
    if (k == 0 || (flags & 0x1)) info |= 0x1;
    if (k == 2) info |= 0x2;
    if (k == 3 || k == 4) info |= 0x4;
    if (zEntPlayer_InState("BbashStart01")) info |= 0x8;
    if (k == 7 || zEntPlayer_InState("BbounceStrike01") || zEntPlayer_InState("BbounceStart01") ||
        zEntPlayer_InState("BbounceAttack01"))
        info |= 0x10;
    if (k == 6 || globals.spinActive || zEntPlayer_InState("Bspin01")) info |= 0x20;
    // Has to follow the tests above, since it reads bits they set: kind 2 sets 0x2 and so gains
    // 0x40 as well.
    if (k == 1 || (info & 0x3)) info |= 0x40;
    return info;
}

uint32_t zEntPlayer_IsSneaking()
{
    if (gCurrentPlayer != ePlayer_Wexley) return 0;
    const uint32_t flags = zEntPlayer_StateFlags();
    const uint32_t k = zEntPlayer_MoveKind(flags);
    return ((flags & 0x1) || k == 1 || k == 2) ? 1 : 0;
}

// Only notes the board. The next zEntPlayerDriveUpdate does the launch, so a second call before
// then replaces the first.
void zEntPlayer_OrlupLaunch(xEnt* ent) { sOrlupLaunchBoard = ent; }
