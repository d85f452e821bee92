#pragma once
// The oil robot: a floating robot inside a translucent oil shield. While the
// shield is up blows only knock the player back and make the player slip; a
// blow after the short cool-down pops it (the lasso at once), and it grows
// back after a while without damage. It also owns the oil vapour drawn
// around the slipping player, by one slick at a time.
#include <cstdint>

#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCUVAnim.h"

struct xModelInstance;

// The shield's opacity when up; the shield counts as up exactly at it.
inline constexpr float kSlickShieldFull = 100.0f / 255.0f;

class zNPCSlick : public zNPCRobot {
public:
    explicit zNPCSlick(int32_t type) : zNPCRobot(type) {}

    void Init(xEntAsset* asset) override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void BUpdate(xVec3* pos) override;
    void ParseINI() override;
    void SelfSetup() override;
    void Damage(uint32_t kind, xBase* who, const xVec3* direction) override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;

    int32_t IsShield() const { return shieldTarget == kSlickShieldFull; }
    void ShieldShow() { shieldTarget = kSlickShieldFull; }
    void ShieldHide() { shieldTarget = 0.0f; }
    void ShieldGeneratorDamaged();
    // The lasso pops the shield at once; it is back sooner than after a blow.
    void RopePopsShield();
    void YouOwnSlipFX();
    // The oil vapour around the slipping player, one frame in nine.
    static void SlipEffectUpdate(float dt);

    float shieldRadius = 0.3f;  // 0.3 empty to 2.5 full
    float regrowTimer = -1.0f;  // below 0 the shield is raised
    float hurtCooldown = -1.0f; // at 0 or more blows are ignored
    float shieldLevel = 0.0f;   // opacity, 0 to kSlickShieldFull
    float shieldTarget = kSlickShieldFull;

private:
    void AliveStep(float dt);
    void ShieldUpdate(float dt);
    // Knocks the player back and makes the player slip.
    void OilThePlayer();
};

// Bursts the shield into oil particles along its vertices; 0 for a model of
// fewer than 10 vertices (nothing emitted).
int32_t SLCK_ShieldPopAtVerts(xModelInstance* part);

extern UVAModelInfo g_uvaShield;
extern zNPCSlick* g_slick_slipfx_owner;
// The slip effect's frame counter.
extern int32_t g_slick_slipfx_count;

// The shared shield scroll and the slip-effect owner at scene boundaries.
void zNPCSlick_ScenePrepare();
void zNPCSlick_SceneFinish();
