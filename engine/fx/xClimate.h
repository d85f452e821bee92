#pragma once
// Rain, snow and wind around the camera.

struct xEnvAsset;

struct xClimate {
    int type;        // 0 none, 1 rain, 2 snow
    float strength;
    float windAngle;
};

// The game's one climate record.
extern xClimate gClimate;

// Binds the climate to the scene's rain and snow emitters, both off.
void xClimateInit(xClimate* climate);
void xClimateInitAsset(xClimate* climate, const xEnvAsset* asset);
void xClimateUpdate(xClimate* climate, float dt);
// The current climate becomes rain, or snow, of that strength.
void xClimateSetRain(float strength);
void xClimateSetSnow(float strength);
