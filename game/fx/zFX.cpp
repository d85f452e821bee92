/*
 * Keeps a fixed pool of lightning bolts, hands custom settings to particle emitters, and turns a
 * laser hit into damage or an event. zLightningInit clears the pool, zLightningAdd hands out a
 * pointer to a free slot, and zLightningModifyEndpoints and zLightningKill work through that
 * pointer. A live bit in the bolt's flags decides whether its slot is taken. The two emitter
 * functions each fill a settings block and pass it on with the frame time.
 */
#include "game/fx/zFX.h"

#include <cstring>

#include "engine/particles/xPar.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"

void zFXUpdate(float) {}
void zFX_SceneReset() {}
void zFX_SceneExit(zScene*) {}
void zFX_SpawnBubbleMenuTrail(const float*, unsigned int, const float*, const float*) {}

void zLasso_scenePrepare() {}

void zLightningUpdate(float) {}
void zLightningRender() {}
namespace {
// The bolts are kept, not drawn yet.
constexpr uint32_t kLightningSlots = 48;
constexpr uint32_t kLightningLive = 0x1;
constexpr uint32_t kLightningVisible = 0x40;
zLightning sLightning[kLightningSlots];
}  // namespace

void zLightningInit()
{
    for (zLightning& b : sLightning) b = {};
}

zLightning* zLightningAdd(const _tagLightningAdd* add)
{
    // The first slot without the live bit is reused, so a pointer kept after zLightningKill may
    // later refer to somebody else's bolt.
    for (zLightning& b : sLightning) {
        if (b.flags & kLightningLive) continue;
        b.type = add->type;
        // The caller's flags are kept and both bits are forced on, so flags of 0 are stored as
        // 0x41.
        b.flags = add->flags | kLightningLive | kLightningVisible;
        // The endpoints stay the caller's, so both vectors must outlive the bolt or be replaced
        // through zLightningModifyEndpoints.
        b.start = add->start;
        b.end = add->end;
        b.time_left = add->time;
        return &b;
    }
    return nullptr;
}

void zLightningKill(zLightning* bolt)
{
    // Clearing the live bit is enough to free the slot; 0x141 becomes 0x40, and the rest of the
    // bolt stays until the slot is reused.
    if (bolt) bolt->flags &= ~(kLightningLive | 0x100u);
}

void zLightningModifyEndpoints(zLightning* bolt, xVec3* start, xVec3* end)
{
    if (!bolt) return;
    bolt->start = start;
    bolt->end = end;
}



void zFX_SceneEnter(RpWorld*) {}
void zFX_SpawnBubbleWall() {}

// The bubble tank and the emitters are not built yet: nothing appears.
void zFX_SpawnBubbleTrail(const xVec3*, uint32_t) {}
void zFX_SpawnBubbleHit(const xVec3*, uint32_t) {}
void zFX_SpawnBubbleTrail(const xVec3*, const xVec3*, uint32_t, const xVec3*, const xVec3*) {}
void zFX_SpawnBubbleBlast(const xVec3*, uint32_t, float, float, float) {}
void zFX_SpawnBubbleSlam(const xVec3*, uint32_t, float, float, float) {}
void zFXOrlupStun(const xVec3*) {}


// Pop effects and goo effects are not built yet.
void zFXPopOn(xEnt&, float, float) {}
void zFXPopOff(xEnt&, float, float) {}
void zFXGooEventSetWarb(xEnt*, const float*) {}
void zFXGooEventSetFreezeDuration(xEnt*, float) {}
void zFXGooEventMelt(xEnt*) {}

void zFX_EmitSpinBubbles(xParEmitter* emitter, const xVec3& pos, const xVec3& vel, float birthSize, float deathSize,
                         float rate, float life, float angleVariation, float dt) {
    if (!emitter) return;
    static xParEmitterCustomSettings s;
    // The block is static and shared by all calls, so it is zeroed to drop the previous call's
    // values. A field filled in below also needs its bit in custom_flags.
    std::memset(&s, 0, sizeof(s));
    s.custom_flags = XPAREMIT_CUSTOM_SAVE | XPAREMIT_CUSTOM_POS | XPAREMIT_CUSTOM_VEL | XPAREMIT_CUSTOM_SIZE_BIRTH |
                     XPAREMIT_CUSTOM_SIZE_DEATH | XPAREMIT_CUSTOM_RATE | XPAREMIT_CUSTOM_LIFE | XPAREMIT_CUSTOM_ANGLE;
    s.pos = pos;
    s.vel = vel;
    // Both values of each pair are equal, so the pair spans no range.
    s.size_birth.val[0] = s.size_birth.val[1] = birthSize;
    s.size_death.val[0] = s.size_death.val[1] = deathSize;
    s.rate.val[0] = s.rate.val[1] = rate;
    s.life.val[0] = s.life.val[1] = life;
    s.vel_angle_variation = angleVariation;
    xParEmitterEmitCustom(emitter, dt, &s);
}

void zParEmitterEmitAt(xParEmitter* emitter, const xVec3& pos, float dt) {
    if (!emitter) return;
    static xParEmitterCustomSettings s;
    std::memset(&s, 0, sizeof(s));
    // Only the position is flagged here, unlike the full set in zFX_EmitSpinBubbles.
    s.custom_flags = XPAREMIT_CUSTOM_SAVE | XPAREMIT_CUSTOM_POS;
    s.pos = pos;
    xParEmitterEmitCustom(emitter, dt, &s);
}

void zFX_LaserBoltHit(xBase* target, const xVec3& dir, float damage) {
    if (!target) return;
    // The entity flag is tested before the cast, because a plain xBase is not an xEnt. If no
    // character is found, control falls through to the event, the one path that uses the damage
    // argument.
    if (target->baseType == 43 && (target->flags & XBASE_ENTITY))
        if (zNPCCommon* npc = zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(target))) {
            npc->Damage(10, nullptr, &dir);
            return;
        }
    // Destructible objects take the same event until they have a hit of their own.
    const float param[4] = {damage, 0, 0, 0};
    zEntEvent(target, 58, param, nullptr);
}
