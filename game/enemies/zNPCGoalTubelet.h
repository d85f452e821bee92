#pragma once
// The linked trio's goals: the master's alert (home, spin and steam) and its
// deflating death; the slaves' brain around the band state (stacking and
// frolic, the stacked attack and the top slave's fury, the lasso, forming,
// bonked, dying and dead).
#include "game/enemies/zNPCGoalRobo.h"

class zNPCPipsy;
class zNPCTubeSlave;

class zNPCGoalAlertPipsy : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertPipsy(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    // 1 when the master stands at its home; the steam spin after.
    int32_t GoHome(float dt);
    void SteamSpin(float dt, int32_t arrived);
    // The steam along the master's facing; its loop sound once arrived.
    void DoskAttackParSys();
    void DoskAttackBegin();

    uint32_t spare0 = 0;
    int32_t steamCheck = 0;
    float steamLength = 10.0f;
    uint32_t spare1 = 0;
};

class zNPCGoalDeflate : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalDeflate(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;

    float flightSpeed = 0.0f;
    int32_t loopsLeft = 2;
    float atomicScale = 1.0f;
};

// The slaves' goals share the routing by the master's band state.
template <class Base>
class zNPCGoalTubeBase : public zNPCGoalRoboBase<Base> {
public:
    explicit zNPCGoalTubeBase(int32_t id) : zNPCGoalRoboBase<Base>(id) {}
    zNPCTubeSlave* Slave() const;
    zNPCPipsy* Master() const;
    // The goal the band state sends this goal to, 0 for none.
    int32_t Route(en_trantype* trantype);
};

class zNPCGoalTubePal : public zNPCGoalTubeBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalTubePal(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t EvalRules(en_trantype* trantype, float dt, void* ctxt) override;
};

class zNPCGoalTubeDuckling : public zNPCGoalTubeBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalTubeDuckling(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    // 0 done, 1 or 2 still moving (2 while the facings differ).
    int32_t StackInterp(float dt);
    void Frolic(float dt);

    uint32_t duckFlags = 0;  // 1 the stack interpolation to start, 2 still stacking
    float cycleA = 0.0f;
    float cycleB = 0.0f;
    float stackLeft = -1.0f;
    xVec3 stackDir{};
    float blend = 1.0f;
    float masterDist = 0.0f;
};

class zNPCGoalTubeAttack : public zNPCGoalTubeBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalTubeAttack(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void Start();
    void YelvaAttack(float dt);
    // The top slave's fury: spin up, the blast that revives the band, spin down.
    void YelvaSpinUp(float dt);
    void YelvazFury();
    void YelvazBlessing();
    void YelvaSpinDown(float dt);
    void LaserRender();

    uint32_t attackFlags = 0;
    int32_t furyStage = 0;
    float spinRate = 0.0f;
    float laserRange = 10.0f;
    xVec3 laserStart{};
    xVec3 laserEnd{};
};

class zNPCGoalTubeLasso : public zNPCGoalTubeBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalTubeLasso(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void Escape(float dt);
};

class zNPCGoalTubeBirth : public zNPCGoalTubeBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalTubeBirth(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

class zNPCGoalTubeBonked : public zNPCGoalTubeBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalTubeBonked(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;

    float unbonkTimer = 3.0f;
    float spinRate = 0.0f;
    xVec3 toMaster{};
};

class zNPCGoalTubeDying : public zNPCGoalTubeBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalTubeDying(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void DeathByLasso(const xVec3* pos);

    uint32_t dyingFlags = 0;  // 1 killed by the lasso
    float flightSpeed = 0.0f;
    int32_t loopsLeft = 2;
    float startHeight = 0.0f;
    float atomicScale = 1.0f;
    xVec3 lassoPos{};
};

class zNPCGoalTubeDead : public zNPCGoalTubeBase<zNPCGoalDead> {
public:
    explicit zNPCGoalTubeDead(int32_t id);
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

// The farthest a slave hangs from its anchor while the master is lassoed.
extern const float dst_tetherMax;
