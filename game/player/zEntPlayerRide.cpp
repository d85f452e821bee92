/*
 * Keeps a record of driver and driven: setting up stores the driven entity, mounting and
 * dismounting set and clear the driver.
 */
#include "game/player/zEntPlayerRide.h"

void zEntPlayerRideInit(zPlayerRide* ride, xEnt* driven)
{
    if (!ride) return;
    ride->flags = 0;
    ride->driver = nullptr;
    ride->driven = driven;
}

void zEntPlayerRideMount(zPlayerRide* ride, xEnt* driver, float, const xCollis*)
{
    if (ride) ride->driver = driver;
}

void zEntPlayerRideDismount(zPlayerRide* ride, float)
{
    if (ride) ride->driver = nullptr;
}

void zEntPlayerRideUpdate(zPlayerRide*, xScene*, float, const xCollis*) {}
