#pragma once
// Bus stops ("game_object:BusStop"): standing at the stop, a button press
// calls the bus; once its animation has run, the playable character changes.

#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;
struct xEnt;

// As stored: the dynamic header, the marker holding the stop's place, the
// character the bus gives (0 or 1), the camera marker, the bus model, the
// bus time; the links.
struct busstop_asset {
    uint32_t id;
    uint8_t baseType, linkCount;
    uint16_t baseFlags;
    uint32_t type;
    uint16_t version, handle;
    uint32_t marker;
    uint32_t character;
    uint32_t cameraID;
    uint32_t busID;
    float delay;
};
static_assert(sizeof(busstop_asset) == 36);

// States: away, at the stop, the bus arriving, switching.
enum : int32_t { BUSSTOP_AWAY = 0, BUSSTOP_AT = 1, BUSSTOP_ARRIVING = 2, BUSSTOP_SWITCH = 3 };

struct zBusStop {
    xBase base;
    const busstop_asset* basset;  // null: the stop has no usable marker
    xEnt* bus;
    xVec3 pos;
    int32_t currState;
    int32_t prevState;
    float switchTimer;
};

void zBusStop_Init(xBase& data, xDynAsset& asset, size_t size);

struct xScene;
void zBusStop_Update(xBase* obj, xScene* sc, float dt);

// True while a bus runs.
bool zBusStop_RideInProgress();

void zBusStop_Setup(zBusStop* stop);
int32_t zBusStopEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
