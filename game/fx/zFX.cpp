#include "game/fx/zFX.h"

#include <cstring>

#include "engine/fx/xFX.h"
#include "engine/fx/xFXMatFX.h"
#include "engine/particles/xPar.h"
#include "game/scene/zScene.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"

void zFXUpdate(float dt) {
    zFXGooUpdate(dt);
    update_poppers(dt);
    update_entrails(dt);
    xFXUpdate(dt);
}

void zFX_SceneReset() {
    zFXGoo_SceneReset();
    reset_poppers();
    reset_entrails();
}

void zFX_SceneExit(zScene*) {
    xFX_SceneExit(nullptr);
    zFXGoo_SceneExit();
    reset_poppers();
    clear_entrails();
}

void zFX_SceneEnter(RpWorld* world) {
    xFXanimUV2PSetTexture(nullptr);
    xFX_SceneEnter(world);
    zFXGoo_SceneEnter();
    init_poppers();
    setup_entrails(zSceneGetCurrent());
}







void zFX_EmitSpinBubbles(xParEmitter* emitter, const xVec3& pos, const xVec3& vel, float birthSize, float deathSize,
                         float rate, float life, float angleVariation, float dt) {
    if (!emitter) return;
    static xParEmitterCustomSettings s;
    std::memset(&s, 0, sizeof(s));
    s.custom_flags = XPAREMIT_CUSTOM_SAVE | XPAREMIT_CUSTOM_POS | XPAREMIT_CUSTOM_VEL | XPAREMIT_CUSTOM_SIZE_BIRTH |
                     XPAREMIT_CUSTOM_SIZE_DEATH | XPAREMIT_CUSTOM_RATE | XPAREMIT_CUSTOM_LIFE | XPAREMIT_CUSTOM_ANGLE;
    s.pos = pos;
    s.vel = vel;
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
    s.custom_flags = XPAREMIT_CUSTOM_SAVE | XPAREMIT_CUSTOM_POS;
    s.pos = pos;
    xParEmitterEmitCustom(emitter, dt, &s);
}

void zFX_LaserBoltHit(xBase* target, const xVec3& dir, float damage) {
    if (!target) return;
    if (target->baseType == 43 && (target->flags & XBASE_ENTITY))
        if (zNPCCommon* npc = zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(target))) {
            npc->Damage(10, nullptr, &dir);
            return;
        }
    // Destructible objects take the same event until they have a hit of their own.
    const float param[4] = {damage, 0, 0, 0};
    zEntEvent(target, 58, param, nullptr);
}
