#pragma once
// Rain and snow around the camera: each frame, by the weather's strength,
// drops through the scene's rain emitter and flakes into the snow tank.
#include <cstdint>

#include "engine/math/xMath3.h"

struct xEnvAsset;
struct xParEmitter;

enum : uint32_t { XCLIMATE_SNOW = 0, XCLIMATE_RAIN = 1 };

struct _tagClimate {
    uint32_t type;   // XCLIMATE_SNOW or XCLIMATE_RAIN
    float strength;  // 0: no weather; trunc(25 x strength) a frame
    xParEmitter* rain;
    xParEmitter* snow;
    float windStrength;  // wind fields, which nothing uses
    float windAngle;
    xVec3 windDir;
};
typedef _tagClimate xClimate;

// The game's one climate record, and the one last set from an environment.
extern xClimate gClimate;
extern xClimate* sClimate;

// Scene init: no weather; binds the scene's rain and snow emitters, both off.
void xClimateInit(xClimate* climate);
// Scene setup and reset: the environment's weather.
void xClimateInitAsset(xClimate* climate, const xEnvAsset* asset);
void xClimateUpdate(xClimate* climate, float dt);
// The current climate becomes rain, or snow, of that strength.
void xClimateSetRain(float strength);
void xClimateSetSnow(float strength);
