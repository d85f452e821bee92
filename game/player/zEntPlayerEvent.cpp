// The player's events: what scripts, triggers, NPCs and world objects tell
// the player through the event links. The bubble missile sees each event
// first; every event the table below does not name is ignored.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/objects/xMovePoint.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/shadow/xShadow.h"
#include "engine/util/xString.h"
#include "game/fx/zFX.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/player/zEntPlayerOOBState.h"
#include "game/scene/zScene.h"
#include "game/shell/zRumble.h"

namespace {
enum : uint32_t {
    kEvVisible = 3,
    kEvInvisible = 4,
    kEvControlOff = 8,
    kEvControlOn = 9,
    kEvOutOfBounds = 17,
    kEvKill = 37,
    kEvPatrolOff = 41,
    kEvGiveShinyObjects = 53,
    kEvGiveHealth = 54,
    kEvHit = 58,
    kEvFallToDeath = 93,
    kEvMoveToTarget = 205,
    kEvFaceTarget = 218,
    kEvGivePowerUp = 257,
    kEvRumbleTest = 300,
    kEvRumbleLight = 301,
    kEvRumbleMedium = 302,
    kEvRumbleHeavy = 303,
    kEvGiveSocks = 449,
    kEvGiveCollectables = 450,
    kEvSetSocks = 451,
    kEvSetCollectables = 452,
    kEvLaunchShrapnel = 469,
    kEvSwitchCharacter = 474,
    kEvDestroyedTiki = 478,
    kEvDestroyedRobot = 479,
    // The range 485 to 500 is inclusive and gives 16 events, one for each row of kSightingSlots.
    // Moving either end means changing the table as well.
    kEvSeeFirst = 485,
    kEvSeeLast = 500,
    kEvTakeSocks = 534,
};

// A GiveHealth below zero by this much is a scripted hit that never knocks.
constexpr int32_t kNoKnockDamage = -666;

// Voice slots of the sighting events, first and last, from "See Fodder" on.
constexpr uint8_t kSightingSlots[16][2] = {
    {60, 60}, {61, 61}, {62, 62}, {63, 63}, {64, 64}, {65, 65}, {66, 66}, {67, 67},
    {68, 68}, {69, 69}, {70, 70}, {71, 71}, {72, 72}, {73, 74}, {75, 75}, {76, 76},
};

// Half away from zero, then toward zero; out-of-range values saturate.
int32_t rounded(float f)
{
    // Worked in double, so adding the half stays exact for large floats: 2.5 gives 3 and -2.5
    // gives -3.
    const double r = f > 0.0f ? double(f) + 0.5 : double(f) - 0.5;
    // The comparison is negated so that NaN, which fails every comparison, ends here as INT32_MIN
    // and never reaches the cast.
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (!(r < 2147483647.0)) return INT32_MAX;
    return int32_t(r);
}

int32_t truncated(float f)
{
    // Here NaN becomes 0, unlike in rounded.
    if (!(f > -2147483648.0f)) return f != f ? 0 : INT32_MIN;
    if (!(f < 2147483647.0f)) return INT32_MAX;
    return int32_t(f);
}

// Negative and out-of-range values become 0 and the largest count.
uint32_t unsignedOf(float f)
{
    // Catches NaN along with zero and negative values.
    if (!(f > 0.0f)) return 0;
    if (!(f < 4294967295.0f)) return UINT32_MAX;
    return uint32_t(f);
}

// An event sent without parameters reads as one whose parameters are all zero.
float param(const float* p, int i) { return p ? p[i] : 0.0f; }

bool isEntityType(uint8_t t)
{
    switch (t) {
    case 2: case 3: case 4: case 6: case 8: case 11: case 12: case 18: case 23: case 24: case 27:
        return true;
    default:
        return false;
    }
}

// Puts an entity back where its asset places it, at rest. The model matrix is moved as well as the
// frame, so the two agree straight away.
void outOfBoundsOther(xBase* to)
{
    if (!(to->flags & XBASE_ENTITY)) return;
    xEnt* e = reinterpret_cast<xEnt*>(to);
    if (!e->asset) return;
    if (e->frame) {
        e->frame->mat.pos = e->asset->pos;
        e->frame->vel = {0.0f, 0.0f, 0.0f};
        e->frame->rot.axis = {0.0f, 1.0f, 0.0f};
        e->frame->rot.angle = 0.0f;
    }
    if (e->model && e->model->mat) e->model->mat->pos = e->asset->pos;
}

void giveHealth(xBase* from, const float* p)
{
    int32_t n = truncated(param(p, 0));
    // Zero, a missing parameter and fractions such as 0.6 or -0.5 all truncate to 0 and heal one
    // point.
    if (n == 0) n = 1;
    if (n > 0) {
        zEntPlayer_GiveHealth(n);
        return;
    }
    // Negating INT32_MIN would overflow, so its magnitude is built in unsigned arithmetic. For
    // -666 the amount is 666, which zEntPlayer_Damage treats as its special one-point hit.
    const uint32_t amount = n == INT32_MIN ? uint32_t(INT32_MAX) + 1u : uint32_t(-n);
    // A refused or fatal hit must not throw the player into the air.
    if (!zEntPlayer_Damage(from, amount) || globals.health == 0) return;
    const float knock = param(p, 1);
    // Zero or missing means the default height from the globals, and the -666 exception applies to
    // that default only. A positive value is the height itself, and a negative one means no knock.
    if (knock == 0.0f) {
        if (n != kNoKnockDamage && globals.DamageGiveHealthKnock != 0.0f)
            zEntPlayer_DamageKnockIntoAir(globals.DamageGiveHealthKnock);
    } else if (knock > 0.0f) {
        zEntPlayer_DamageKnockIntoAir(knock);
    }
}

void walkTo(const float* p, xBase* target, bool turnOnly)
{
    // The player is steered only while some owner holds control off.
    if (!globals.controlOffMask || !target) return;
    if (turnOnly) {
        globals.arriveMode = 4;
    } else {
        globals.arriveSpeed = param(p, 0);
        const uint32_t mode = unsignedOf(param(p, 1)) + 1u;
        // Parameters 0, 1 and 2 give modes 1, 2 and 3, and larger ones fall back to 1. The largest
        // count wraps to 0 when 1 is added, which the lower bound catches.
        globals.arriveMode = mode >= 1 && mode <= 3 ? int32_t(mode) : 1;
    }
    globals.arriveTarget = GetPosVec(target);
    globals.arriveObject = target;
}

// A time given by the event runs the rumble of that kind for so long; without one the preset is
// used.
void rumble(int32_t kind, int32_t preset, const float* p)
{
    const float seconds = param(p, 0);
    if (seconds != 0.0f)
        zPadAddRumble(kind, seconds, 0, 0);
    else
        zRumbleStart(preset);
}

// Moves the total by the change in this level: with 20 in all and 5 here, setting 8 adds 3 and
// gives 23. An invalid level index is ignored, not counted towards level 0 as when socks are
// given.
void setSocks(const float* p)
{
    const int32_t l = zSceneGetLevelIndex();
    if (l < 0 || l >= kPlayerLevels) return;
    const uint32_t v = unsignedOf(param(p, 0));
    const int32_t now = v > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(v);
    globals.sockCount += now - globals.levelSocks[l];
    if (globals.sockCount < 0) globals.sockCount = 0;
    globals.levelSocks[l] = now;
    globals.currentLevelSocks = now;
}

void setCollectables(const float* p)
{
    const int32_t l = zSceneGetLevelIndex();
    if (l < 0 || l >= kPlayerLevels) return;
    const uint32_t v = unsignedOf(param(p, 0));
    globals.levelPickups[l] = v > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(v);
    globals.currentLevelPickups = globals.levelPickups[l];
}

void launchShrapnel(xBase* paramObject)
{
    if (!paramObject) return;
    // Only a debris asset whose launch function the scene installed.
    zShrapnelInitCallback launch = zShrapnel_AssetInitCB(paramObject);
    if (!launch) return;
    xVec3 vel = globals.predictHeading * globals.predictSpeed;
    launch(paramObject, globals.player.model, &vel, nullptr);
}

void destroyedLine(uint32_t first, uint32_t last)
{
    // Speaks about one time in four, so that the line does not follow every kill.
    if ((xrand() & 3) == 3) zEntPlayer_SNDPlayStreamRandom(0, 20, first, last, 0.5f);
}
}  // namespace

// Gives the model's position for an entity and the stored point for a move point. Everything else,
// including null and an entity without a model, gives the origin, which a caller cannot tell from
// a real position there.
xVec3 GetPosVec(xBase* base)
{
    if (!base) return {0.0f, 0.0f, 0.0f};
    if (isEntityType(base->baseType) && (base->flags & XBASE_ENTITY)) {
        const xEnt* e = reinterpret_cast<const xEnt*>(base);
        if (e->model && e->model->mat) return e->model->mat->pos;
        return {0.0f, 0.0f, 0.0f};
    }
    if (base->baseType == kBaseMovePoint) {
        const xMovePoint* m = reinterpret_cast<const xMovePoint*>(base);
        if (m->pos) return *m->pos;
    }
    return {0.0f, 0.0f, 0.0f};
}

// Returns 1 for every event, known or not, so the result does not tell whether anything was done.
int32_t zEntPlayerEventCB(xBase* from, xBase* to, uint32_t event, const float* p, xBase* paramObject)
{
    if (cruise_bubble::event_handler(from, event, p, paramObject)) return 1;
    xEnt* player = &globals.player;
    const bool toPlayer = to == &player->base;

    // Ends the boulder ride here because the cases below do not all reach zEntPlayer_Damage: a hit
    // or kill skips it at zero health, and a fall to death never calls it.
    if (event == kEvControlOff || event == kEvKill || event == kEvHit || event == kEvFallToDeath ||
        (event == kEvOutOfBounds && toPlayer)) {
        if (player->update == zEntPlayer_BoulderVehicleUpdate) BoulderRollDoneCB(nullptr, nullptr, player);
    }

    switch (event) {
    case kEvVisible:
        globals.playerVisible = 1;
        break;
    case kEvInvisible:
        globals.playerVisible = 0;
        xShadowManager_Remove(player);
        break;
    case kEvControlOff:
        zEntPlayerControlOff(CONTROL_OWNER_EVENT);
        globals.controlOnPending = 0;
        globals.controlTimer = 1.0f;
        globals.arriveMode = 0;
        xScrFxLetterbox(1);
        break;
    case kEvControlOn:
        // The frame hands control back, not this call.
        globals.controlOnPending = 1;
        globals.arriveMode = 0;
        xScrFxLetterbox(0);
        break;
    case kEvOutOfBounds:
        if (toPlayer) {
            globals.padRemovedFlag = 1;
            oob_state::force_start();
        } else if (to) {
            outOfBoundsOther(to);
        }
        break;
    case kEvKill:
        if (globals.health) {
            // Cleared so that a recent hit cannot hold this one off. The amount is all the health
            // left, which brings it to zero when damage is switched on.
            globals.hurtTimer = 0.0f;
            zEntPlayer_Damage(from, globals.health, nullptr);
        }
        break;
    case kEvPatrolOff:
        globals.arriveMode = 0;
        break;
    case kEvGiveShinyObjects:
        zEntPlayer_GiveShinyObject(rounded(param(p, 0)));
        break;
    case kEvGiveHealth:
        giveHealth(from, p);
        break;
    case kEvHit:
        if (globals.health) zEntPlayer_Damage(from, 1, nullptr);
        break;
    case kEvFallToDeath: {
        const xAnimState* s = zEntPlayer_State();
        // Either falling state means the fall is already under way, so a repeated event changes
        // nothing.
        const bool falling = s && s->name && (!xStricmp(s->name, "Fall_losechance") || !xStricmp(s->name, "Fall_losedrop"));
        if (!falling) {
            globals.groundTimer = 1.2f;
            // Set directly, not through zEntPlayer_Damage, so its sounds and death event do not
            // run here. Only the sideways speed is stopped; the player goes on falling.
            globals.health = 0;
            globals.hurtTimer = 15.0f;
            if (player->frame) player->frame->vel.x = player->frame->vel.z = 0.0f;
        }
        break;
    }
    case kEvMoveToTarget:
        walkTo(p, paramObject, false);
        break;
    case kEvFaceTarget:
        walkTo(p, paramObject, true);
        break;
    case kEvGivePowerUp: {
        // Only the two ability bytes; any other number names nothing.
        const float f = param(p, 0);
        // The ranges match truncation: 0.7 counts as 0 and 1.7 as 1. A missing parameter reads as
        // 0 and so grants BubbleBowl.
        if (f > -1.0f && f < 1.0f) globals.BubbleBowl = 1;
        else if (f >= 1.0f && f < 2.0f) globals.CruiseBubble = 1;
        break;
    }
    case kEvRumbleTest:
        zRumbleStart(1);
        break;
    case kEvRumbleLight:
        rumble(5, 4, p);
        break;
    case kEvRumbleMedium:
        rumble(7, 5, p);
        break;
    case kEvRumbleHeavy:
        rumble(9, 6, p);
        break;
    case kEvGiveSocks:
        zEntPlayer_GiveOrlsSocksCurrentLevel(truncated(param(p, 0)));
        break;
    case kEvGiveCollectables:
        zEntPlayer_GiveLevelPickupCurrentLevel(truncated(param(p, 0)));
        break;
    case kEvSetSocks:
        setSocks(p);
        break;
    case kEvSetCollectables:
        setCollectables(p);
        break;
    case kEvLaunchShrapnel:
        launchShrapnel(paramObject);
        break;
    case kEvSwitchCharacter: {
        const float c = param(p, 0);
        // Compared exactly: only 1 and 2 pick another character, and anything else, such as 1.5 or
        // a missing parameter, gives Wexley.
        gCurrentPlayer = c == 1.0f ? ePlayer_Orlup : c == 2.0f ? ePlayer_Kessra : ePlayer_Wexley;
        break;
    }
    case kEvDestroyedTiki:
        destroyedLine(49, 51);
        break;
    case kEvDestroyedRobot:
        destroyedLine(52, 54);
        break;
    case kEvTakeSocks: {
        // A negative amount becomes 0, so this event cannot add socks. Only the total shrinks, not
        // the level counts: 3.5 rounds to 4, and 10 socks become 6.
        const int32_t n = std::max(0, rounded(param(p, 0)));
        globals.sockCount = globals.sockCount > n ? globals.sockCount - n : 0;
        break;
    }
    default:
        if (event >= kEvSeeFirst && event <= kEvSeeLast) {
            // Event 498 is index 13, the row {73, 74}, and so picks one of two lines; the other
            // rows name a single slot.
            const uint8_t* s = kSightingSlots[event - kEvSeeFirst];
            zEntPlayer_SNDPlayStreamRandom(s[0], s[1], 0.5f);
        }
        break;
    }
    return 1;
}
