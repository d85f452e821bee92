#pragma once
// Platforms: so far the record carries its base entity and the fields the
// player reads and writes when it rides a platform or bounces off a
// springboard; their behaviour is not built yet.

#include <cstdint>

#include "engine/entity/xEnt.h"
#include "engine/math/xMath3.h"

struct xCollis;

// Subtypes the player tells apart.
enum : uint8_t {
    ZPLATFORM_BREAKAWAY = 9,
    ZPLATFORM_SPRINGBOARD = 10,
    ZPLATFORM_FALLING = 11,
    ZPLATFORM_PADDLE = 12,
};

// Platform flags of the record.
enum : uint16_t {
    ZPLATFORM_ON = 0x1,  // the player only mounts a platform that is on
};

// A springboard's part of the platform asset as the player reads it (host
// order once the platform's asset is prepared).
enum : uint32_t {
    ZPLATFORM_SPRING_AIR_ONLY = 0x1,      // ground contact does not bounce
    ZPLATFORM_SPRING_TAKE_CONTROL = 0x2,  // the player is not steered in the bounce
    ZPLATFORM_SPRING_HIGH_BOUNCE = 0x4,   // the camera's high-bounce framing
};
struct zPlatformSpring {
    float jumpHeight[3];  // consecutive bounces
    float bubbleHeight;   // a bubble-bounce landing's height, 0 for none
    uint32_t springAnimID;
    uint32_t idleAnimID;
    xVec3 launchDir;
    uint32_t flags;
};

struct zPlatform {
    xEnt ent;
    const uint8_t* passet;  // the platform part of the asset, or null
    uint16_t state;
    uint16_t pflags;
    float tmr;    // springboard: time since its last bounce runs down
    int32_t ctr;  // springboard: consecutive bounces
    int32_t moving;
};

void zPlatform_Init(void* object, void* asset);

// What the player does to a platform.
void zPlatform_Mount(zPlatform* plat);
void zPlatform_Dismount(zPlatform* plat);
void zPlatform_Shake(zPlatform* plat, float unused, float amplitude, float frequency);
// A push on a paddle; 1 when the paddle took it.
int32_t zPlatform_PaddleCollide(xCollis* coll, const xVec3* pos, const xVec3* dir, uint32_t worldNormal);
// A springboard's bounce fields, or null for any other platform.
const zPlatformSpring* zPlatform_Spring(zPlatform* plat);
// The springboard's model plays its "Spring" state.
void zPlatform_PlaySpring(zPlatform* plat);
// The asset asks for the platform to shake when the player lands and leaves.
bool zPlatform_ShakesOnMount(const zPlatform* plat);
// A paddle accepts a hit of that kind (0x100 bash, 0x200 bounce).
bool zPlatform_AcceptsHit(const xEnt* plat, uint32_t kind);
class xSerial;
void zPlatform_Save(zPlatform* o, xSerial* s);
void zPlatform_Load(zPlatform* o, xSerial* s);
struct xScene;
// Set-up once every object exists, and the reset of the motion and state.
void zPlatform_Setup(zPlatform* plat, xScene* sc);
void zPlatform_Reset(zPlatform* plat, xScene* sc);
