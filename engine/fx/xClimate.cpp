#include "engine/fx/xClimate.h"

xClimate gClimate;

void xClimateInit(xClimate* climate) {
    if (climate) *climate = xClimate{};
}

void xClimateInitAsset(xClimate* climate, const xEnvAsset*) {
    if (climate) *climate = xClimate{};
}

void xClimateUpdate(xClimate*, float) {}

void xClimateSetRain(float strength)
{
    gClimate.type = 1;
    gClimate.strength = strength;
}

void xClimateSetSnow(float strength)
{
    gClimate.type = 2;
    gClimate.strength = strength;
}
