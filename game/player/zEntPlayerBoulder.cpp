// The rolling-ball ride.
#include "game/player/zEntPlayerInternal.h"

xEnt* boulderVehicle = nullptr;
int32_t boulderRollShouldStart = 0;
int32_t boulderRollShouldEnd = 0;
int32_t gFloskBall = 0;

uint32_t zEntPlayer_setBoulderMode(uint32_t on)
{
    boulderRollShouldStart = on ? 1 : 0;
    boulderRollShouldEnd = on ? 0 : 1;
    return on ? 1 : 0;
}

// The ride itself is not built yet; its hooks are never installed.
void zEntPlayer_BoulderVehicleUpdate(xEnt* ent, xScene* sc, float dt) { zEntPlayer_Update(ent, sc, dt); }
void zEntPlayer_BoulderVehicleMove(xEnt*, xScene*, float, xEntFrame*) {}
void zEntPlayer_BoulderVehicleRender(xEnt*) {}

int32_t BoulderVEventCB(xBase*, xBase*, uint32_t event, const float*, xBase*)
{
    constexpr uint32_t kEventKill = 37, kEventHit = 58;
    if (event == kEventKill || event == kEventHit) zEntPlayer_setBoulderMode(0);
    // The boulder's own handling comes with the boulders.
    return 1;
}
