#pragma once
// The sleepy robot: it dozes under a hovering night light whose cone lights
// the ground around it; a player who steps into the cone wakes it, and its
// beam then shoves the player away. It swats the bowling ball away with the
// same beam and snores sleep symbols while calm.
#include <cstdint>

#include "game/enemies/zNPCTypeRobot.h"
#include "sdk/rw/rw_types.h"

struct RwRaster;

class zNPCSleepy : public zNPCRobot {
public:
    explicit zNPCSleepy(int32_t type) : zNPCRobot(type) {}

    void Init(xEntAsset* asset) override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void NewTime(xScene* scene, float dt) override;
    void ParseINI() override;
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;
    void RenderExtra() override;

    void NightLightPos(xVec3* out);
    // 1 while the ball is being pushed away.
    int32_t RepelBowlBall(float dt);
    int32_t RepelMissile(float dt);
    void ConeOfRange(float dt, int32_t anger);
    void SnoreNZeez(float dt);
    static void NightLightUVStep(float dt);
    void RendConeOfDeath(int32_t atBall);
    void RendConeRange();
    // The light cone's tip and ring alphas at a ground distance from the player.
    static void ConeAlphas(float distance, int32_t* tip, int32_t* ring);

    uint32_t sleepyFlags = 0;  // 0x1 draw the beam at the ball once
    uint32_t missileFlag = 0;
    float missileTimer = -1.0f;
    RwRGBA coneColor{0, 0, 0, 0};
    float snoreTimer = 0.0f;
    float zeeCount = 0.0f;

    static RwRaster* rast_killcone;
    static RwRaster* rast_detectcone;
    static float hyt_NightLightCurrent;
    static float tmr_nightlight;  // the bob's cycle timer
    static float uv_nightlight[2];
    static float uv_deathcone[2];
};

// The go-alert rule of the sleepy robot's calm goals, and its cone test.
int32_t SLEP_grul_goAlert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
// Whether the point lies in the downward cone from the robot's light whose
// rim passes the detect radius away from the robot.
bool SLEP_InLightCone(zNPCSleepy* robot, const xVec3* point);
