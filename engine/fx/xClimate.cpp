#include "engine/fx/xClimate.h"

xClimate gClimate;

void xClimateInit(xClimate* climate) {
    if (climate) *climate = xClimate{};
}

void xClimateInitAsset(xClimate* climate, const xEnvAsset*) {
    if (climate) *climate = xClimate{};
}

void xClimateUpdate(xClimate*, float) {}
