#pragma once
// The taxi ("game_object:Taxi"): asks the first character whether to ride;
// on yes it plays its ride, hides the player and teleports them through a
// linked object.

#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;
struct xEnt;

// As stored: the dynamic header, the marker of the stand, the camera marker,
// the object that teleports the player, the talk box, the question text,
// the taxi model, the ride time and the time until the teleport; the links.
struct taxi_asset {
    uint32_t id;
    uint8_t baseType, linkCount;
    uint16_t baseFlags;
    uint32_t type;
    uint16_t version, handle;
    uint32_t marker;
    uint32_t cameraID;
    uint32_t portalID;
    uint32_t talkBoxID;
    uint32_t textID;
    uint32_t taxiID;
    float invDelay;
    float portalDelay;
};
static_assert(sizeof(taxi_asset) == 48);

// States: away, asking, declined, riding, the player hidden, teleporting.
enum : int32_t { TAXI_AWAY = 0, TAXI_ASK = 1, TAXI_DECLINED = 2, TAXI_RIDE = 3, TAXI_HIDDEN = 4, TAXI_TELEPORT = 5 };

struct zTaxi {
    xBase base;
    const taxi_asset* basset;  // null: the taxi has no usable marker
    xEnt* taxi;
    xVec3 pos;
    int32_t currState;
    int32_t prevState;
    float portalTimer;
    float invTimer;
    float radius;
};

void zTaxi_Init(xBase& data, xDynAsset& asset, size_t size);

struct xScene;
void zTaxi_Update(xBase* obj, xScene* sc, float dt);
int32_t zTaxiEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
// The answer the talk box gave: 1 yes, 2 no, 3 none yet.
uint32_t zTaxi_tb_answer();
void zTaxi_tb_set_answer(uint32_t answer);

class xSerial;
void zTaxi_Save(zTaxi* o, xSerial* s);
void zTaxi_Load(zTaxi* o, xSerial* s);
void zTaxi_Setup(zTaxi* taxi);
