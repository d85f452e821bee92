#pragma once
// Platforms: level entities that move by their entity motion, carry riders
// through their drive, and add per subtype the behaviour of extend/retract
// movers, move-point followers, mechanisms, conveyors, breakaway floors,
// springboards, teeter boards, paddles (blades a push turns from one rest
// orientation to the next) and FM platforms (moved only by translate and
// rotate events); a speed scale pauses and resumes them smoothly.

#include <cstdint>

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntDrive.h"
#include "engine/entity/xEntMotion.h"
#include "engine/math/xMath3.h"
#include "game/entity/zEnt.h"

struct xCollis;
struct xModelInstance;
class xSerial;
struct xScene;

// Subtypes; those without a name here move by their motion only.
enum : uint8_t {
    ZPLATFORM_ER = 0,
    ZPLATFORM_MP = 3,
    ZPLATFORM_MECH = 4,
    ZPLATFORM_CONVEYOR = 6,
    ZPLATFORM_BREAKAWAY = 9,
    ZPLATFORM_SPRINGBOARD = 10,
    ZPLATFORM_FALLING = 11,  // the teeter board
    ZPLATFORM_TEETER = 11,
    ZPLATFORM_PADDLE = 12,
    ZPLATFORM_FM = 13,
};

// Platform flags of the record.
enum : uint16_t {
    ZPLATFORM_ON = 0x1,      // the player only mounts a platform that is on
    ZPLATFORM_TEETER_ORL = 0x2,  // the second character's teeter-totter model
    ZPLATFORM_FM_PAUSED = 0x4,
};

// Flags of the platform part of the asset.
enum : uint16_t {
    ZPLATFORM_ASSET_SHAKE = 0x1,    // the player's landing and leaving shake it
    ZPLATFORM_ASSET_SOLID = 0x4,    // the player and NPCs collide with it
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

struct zPlatformConveyor {
    float speed;  // along the platform's local x axis, units per second
};

enum : uint32_t {
    ZPLATFORM_BREAK_NOT_SNEAKING = 0x1,  // a sneaking player does not break it
};
struct zPlatformBreakaway {
    float breakDelay;  // seconds of trembling before the fall; 0 none
    uint32_t brokenModelID;
    float returnDelay;
    uint32_t flags;
};

struct zPlatformTeeter {
    float unused;
    float maxTilt;   // radians, against the absolute roll
    float tiltRate;  // degrees per second per unit of the rider's offset
};

// Paddle flags.
enum : uint32_t {
    ZPLATFORM_PADDLE_FORWARD = 0x1,
    ZPLATFORM_PADDLE_BACKWARD = 0x2,
    ZPLATFORM_PADDLE_WRAPS = 0x4,
    ZPLATFORM_PADDLE_BOWL = 0x10,  // the bubble-bowl ball pushes it
};
// Orientations a paddle's angle table has room for before its flags.
inline constexpr int32_t kPaddleMaxOrient = 6;
struct zPlatformPaddle {
    int32_t startOrient;
    int32_t orientCount;
    float orient[7];  // degrees; 0 is where wrapping past the last arrives, 1..count the orientations
    uint32_t flags;
    float speed;      // top turning speed, degrees per second
    float accelTime;
    float decelTime;
};

// The platform part of the asset (bytes 84 to 144).
struct zPlatformAsset {
    uint8_t type;
    uint8_t pad;
    uint16_t flags;
    union {
        zPlatformConveyor conveyor;
        zPlatformBreakaway breakaway;
        zPlatformSpring spring;
        zPlatformTeeter teeter;
        zPlatformPaddle paddle;
        uint32_t words[14];
    };
};
static_assert(sizeof(zPlatformAsset) == 60, "platform part as stored");

inline constexpr uint32_t kPlatformPartAt = 84;
inline constexpr uint32_t kPlatformMotionAt = 144;
inline constexpr uint32_t kPlatformLinksAt = 192;

// The FM channels: 0-2 translate along the local axes, 3-5 along the world
// axes, 6-8 turn about the local axes, 9-11 about the world axes.
inline constexpr int32_t kPlatFMChannels = 12;
struct zPlatFMData {
    uint32_t on;  // bit i: channel i runs
    float remaining[kPlatFMChannels];
    float total[kPlatFMChannels];
    float accelEnd[kPlatFMChannels];    // remaining time when the speed-up ends
    float decelStart[kPlatFMChannels];  // remaining time when the slow-down starts
    float topSpeed[kPlatFMChannels];
    float distLeft[kPlatFMChannels];
};

// Breakaway states.
enum : uint16_t {
    ZPLATFORM_BA_IDLE = 0,
    ZPLATFORM_BA_SNEAKED = 1,
    ZPLATFORM_BA_BREAKING = 2,
    ZPLATFORM_BA_FALLING = 3,
    ZPLATFORM_BA_LANDED = 4,
    ZPLATFORM_BA_STOPPED = 5,
};
// Paddle states.
enum : uint16_t {
    ZPLATFORM_PADDLE_IDLE = 0,
    ZPLATFORM_PADDLE_TURN_BACK = 1,
    ZPLATFORM_PADDLE_TURN_NEXT = 2,
    ZPLATFORM_PADDLE_BUMP_BACK = 3,
    ZPLATFORM_PADDLE_BUMP_FORWARD = 4,
};

struct zPlatform {
    zEnt ent;
    const zPlatformAsset* passet;  // the platform part of the asset
    xEntMotion motion;
    uint16_t state;   // per subtype
    uint16_t pflags;  // platform flags
    float tmr;        // breakaway, springboard, paddle
    int32_t ctr;      // paddle: the orientation; springboard: consecutive bounces
    xBase* lastPoint;  // the move point last reached and announced
    xModelInstance* am;  // the breakaway's intact model
    xModelInstance* bm;  // its broken model, or null
    int32_t moving;      // moved in the last update
    xEntDrive drive;     // the platform's own ride on a driver
    zPlatFMData* fmrt;   // FM only
    float speed;         // speed scale, 1 at rest
    float speedChange;   // added to the scale once per update
};

void zPlatform_Init(void* object, void* asset);
void zPlatform_Init(zPlatform* plat, xEntAsset* asset);
// Set-up once every object exists, and the reset to the asset's state.
void zPlatform_Setup(zPlatform* plat, xScene* sc);
void zPlatform_Reset(zPlatform* plat, xScene* sc);
void zPlatform_Update(xEnt* ent, xScene* sc, float dt);
void zPlatform_Move(xEnt* ent, xScene* sc, float dt, xEntFrame* frame);
int32_t zPlatformEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
void zPlatformTranslate(xEnt* ent, xVec3* dpos, xMat4x3* dmat);
void genericPlatRender(xEnt* ent);
// The entity's bits only (enabled, visible).
void zPlatform_Save(zPlatform* o, xSerial* s);
void zPlatform_Load(zPlatform* o, xSerial* s);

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
// A paddle whose flags take a hit of that kind (0x100 bash, 0x200 bounce).
bool zPlatform_AcceptsHit(const xEnt* plat, uint32_t kind);

// The paddle's angle in degrees at the remaining time of its turn or bump;
// with a negative time the three phase times only (acceleration, top speed,
// deceleration).
float SolvePaddleMotion(zPlatform* plat, float* phaseTimes, float remaining);
void zPlatform_PaddleStartRotate(xEnt* ent, int32_t direction, int32_t bumpOnly);
void zPlatFM_EventSetup(zPlatform* plat, const float* params, int32_t channel);
void zPlatFM_Update(zPlatform* plat, xScene* sc, float dt);
