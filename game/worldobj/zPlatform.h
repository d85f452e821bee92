#pragma once
// Platforms: movers on the engine's entity motion (extend/retract, orbit,
// move points, mechanisms, pendulum swings) that carry riders, with their
// events and speed scale; conveyors move what rides them; a springboard's
// bounce fields are read by the player. Breakaway floors, teeter boards,
// paddles and translate/rotate platforms keep their motion only.

#include <cstdint>

#include "engine/entity/xEntDrive.h"
#include "engine/entity/xEntMotion.h"
#include "engine/math/xMath3.h"
#include "game/entity/zEnt.h"

struct xBase;
struct xCollis;
struct xEntFrame;
struct xScene;

// Subtypes.
enum : uint8_t {
    ZPLATFORM_ER = 0,
    ZPLATFORM_MP = 3,
    ZPLATFORM_MECH = 4,
    ZPLATFORM_CONVEYOR = 6,
    ZPLATFORM_BREAKAWAY = 9,
    ZPLATFORM_SPRINGBOARD = 10,
    ZPLATFORM_FALLING = 11,
    ZPLATFORM_PADDLE = 12,
};

// Platform flags of the record.
enum : uint16_t {
    ZPLATFORM_ON = 0x1,  // the player only mounts a platform that is on
    ZPLATFORM_TEETER_MODEL = 0x2,
    ZPLATFORM_FM_PAUSED = 0x4,
};

// Flags of the asset's platform part (its 16-bit word at +2).
enum : uint16_t {
    ZPLATFORM_ASSET_SHAKE = 0x1,    // the player's landing and leaving shake it
    ZPLATFORM_ASSET_SOLID = 0x4,    // the player and NPCs collide with it
};

inline constexpr uint32_t kPlatformAssetOwnPart = 84;
inline constexpr uint32_t kPlatformAssetMotion = 144;
inline constexpr uint32_t kPlatformAssetLinks = 192;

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
    zEnt ent;
    const uint8_t* passet;  // the platform part of the asset, or null
    xEntMotion motion;
    uint16_t state;   // extend/retract and mechanism: the motion's phase
    uint16_t pflags;
    float tmr;    // springboard: time since its last bounce runs down
    int32_t ctr;  // springboard: consecutive bounces
    xBase* lastPoint;  // the move point last announced
    int32_t moving;    // 1 while it moved in the last update
    xEntDrive drive;   // its own riding, on a driver a Mount event names
    float speed;       // the speed scale, 1 at rest
    float speedChange; // added to the speed scale once an update
};

void zPlatform_Init(void* object, void* asset);
void zPlatform_Init(zPlatform* plat, xEntAsset* asset);
void zPlatform_Update(xEnt* ent, xScene* sc, float dt);
void zPlatform_Move(xEnt* ent, xScene* sc, float dt, xEntFrame* frame);
int32_t zPlatformEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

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
// Set-up once every object exists, and the reset of the motion and state.
void zPlatform_Setup(zPlatform* plat, xScene* sc);
void zPlatform_Reset(zPlatform* plat, xScene* sc);
