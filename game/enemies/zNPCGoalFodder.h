/*
 * Declares five goals for small robots, each wrapping a stock goal base in zNPCGoalRoboBase and
 * replacing at least Enter and Process. Enter readies the state; Process then runs with the
 * frame's time step and answers with a goal id, writing the kind of change through trantype. The
 * three alert goals keep their place between frames in a stage number, while the strike and the
 * dance build on animation goals.
 */
#pragma once
// The fodder family's goals: the fodder's flanking alert and its prod strike,
// the bomb robot's homing fuse and blast, the zapper's orbit with its death
// ray, and the zappers' shared dance.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/npc/zNPCHazard.h"
#include "sdk/rw/rw_types.h"

inline constexpr int32_t NPC_GOAL_HOKEYPOKEY = zNPCGoalRoboId('\\');
// infoFlags of the alert goals: the stage changed last frame.
inline constexpr uint16_t NPC_GINFO_STAGE_NEW = 0x2;

class zNPCGoalAlertFodder : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertFodder(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    uint32_t spare = 0;
    int32_t stage = 0;
    float evadeTimer = 0.0f;
};

class zNPCGoalAttackFodder : public zNPCGoalRoboBase<zNPCGoalPushAnim> {
public:
    explicit zNPCGoalAttackFodder(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void SyncProd();

    // Carries a hazard's notices back to the goal that holds this object. The back pointer is raw,
    // so the goal has to outlive any use of the notifier.
    class CattleNotify : public HAZNotify {
    public:
        explicit CattleNotify(zNPCGoalAttackFodder* g) : goal(g) {}
        int32_t Notify(en_haznote note, NPCHazard* haz) override;
        zNPCGoalAttackFodder* goal;
    };
    // Bound to this very goal on construction; a member-wise copy of the goal would carry a
    // notifier that still points at the original.
    CattleNotify notify{this};
    NPCHazard* prod = nullptr;
};

class zNPCGoalAlertFodBomb : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertFodBomb(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    // The fuse's length: 6 s, 4 s under the fast-bomb cheat.
    static float FuseLength();
    uint32_t spare = 0;
    int32_t stage = 0;
    float beepTimer = 0.0f;
    float fuse = 0.0f;
};

class zNPCGoalAlertFodBzzt : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertFodBzzt(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Suspend(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void ResetRay();
    void Orbit(float dt);
    void DeathRayUpdate(float dt, xScene* scene);
    // Takes neither a time step nor the scene, so whatever depends on them has to be worked out
    // beforehand.
    void DeathRayRender();

    uint32_t orbitFlags = 0;  // 1 inner, 2 outer
    int32_t stage = 0;
    float rayCharge = 0.0f;
    int32_t rayCheck = 0;
    float rayLength = 0.0f;
    xVec3 rayStart{};
    xVec3 rayEnd{};
    RwRGBA rayColor{0, 0, 0, 0};
    int32_t rayHits = 0;
};

class zNPCGoalHokeyPokey : public zNPCGoalRoboBase<zNPCGoalLoopAnim> {
public:
    explicit zNPCGoalHokeyPokey(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    // The bits are independent, so 3 means still spinning with the side bit set.
    uint32_t danceFlags = 0;  // 1 spin side, 2 still spinning
    float spinRate = 0.0f;
};
