#pragma once
// The fixed particle tanks: sparkles, bubbles, menu bubbles, steam and snow,
// each with its own spawn and update rules.
#include <cstdint>

struct RpAtomic;
struct xParEmitter;
struct xVec3;

struct zParPTank;
typedef void (*zParPTankUpdateCallback)(zParPTank* tank, float dt);

enum : uint32_t { ZPARPTANK_RUNS_PAUSED = 0x2 };

struct zParPTank {
    uint32_t flags;
    zParPTankUpdateCallback update;
    RpAtomic* ptank;  // null for snow
    uint32_t num;
    uint32_t max;
};

inline constexpr uint32_t kSparkleMax = 128, kMenuBubbleMax = 16, kBubbleMax = 768, kSteamMax = 128,
                          kSnowMax = 1024;
inline constexpr float snow_life = 3.0f;  // the same as the weather's kSnowLife

void zParPTankInit();
void zParPTankSceneEnter();
void zParPTankSceneExit();
void zParPTankExit();
void zParPTankUpdate(float dt);
void zParPTankRender();
void zParPTankSpawnSparkles(const xVec3* pos, uint32_t count);
void zParPTankSpawnBubbles(const xVec3* pos, const xVec3* vel, uint32_t count, float scale);
void zParPTankSpawnMenuBubbles(const xVec3* pos, const xVec3* vel, uint32_t count);
uint32_t zParPTankBubblesAvailable();
void zParPTankSpawnSnow(const xVec3* pos, const xVec3* vel, uint32_t count);
int32_t zParPTankConvertEmitRate(xParEmitter* emitter, float dt);
// The sprite tanks are enabled (the player switches them off during some moves).
int32_t zParPTankEnabled();
void zParPTankSetEnabled(int32_t on);

// The tanks, for tests: 0 sparkles, 1 menu bubbles, 2 bubbles, 3 steam, 4 snow.
const zParPTank* zParPTankGet(uint32_t which);
