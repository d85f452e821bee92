#pragma once
// What the player rides and how strongly it follows it. Until the engine's
// entity drive is in the tree, the record only remembers the driver and the
// player is not carried along.
#include <cstdint>

struct xCollis;
struct xEnt;
struct xScene;

enum : uint32_t { ZPLAYER_RIDE_FOLLOW_HEADING = 0x1 };

struct zPlayerRide {
    uint32_t flags;
    xEnt* driver;
    xEnt* driven;
};

void zEntPlayerRideInit(zPlayerRide* ride, xEnt* driven);
// A negative blend time follows at full strength at once.
void zEntPlayerRideMount(zPlayerRide* ride, xEnt* driver, float blend, const xCollis* floor);
void zEntPlayerRideDismount(zPlayerRide* ride, float blend);
// Once per sub-step, after the drivers have moved.
void zEntPlayerRideUpdate(zPlayerRide* ride, xScene* sc, float dt, const xCollis* floor);
