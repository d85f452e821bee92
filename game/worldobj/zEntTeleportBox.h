#pragma once
// Teleport boxes ("game_object:Teleport"): one end of a pair. Once both are
// open, the player stepping in jumps in, vanishes and is thrown out of the
// partner box. The box's animation states drive the steps.

#include "engine/collision/xBox.h"
#include "game/entity/zEnt.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;

// As stored: the dynamic header, then the marker holding the box's place,
// a word not read, the facing and camera angle in whole degrees, the partner.
struct teleport_asset {
    uint32_t id;
    uint8_t baseType, linkCount;
    uint16_t baseFlags;
    uint32_t type;
    uint16_t version, handle;
    uint32_t marker;
    uint32_t opened;
    int32_t launchAngle;
    int32_t camAngle;
    uint32_t targetID;
};
static_assert(sizeof(teleport_asset) == 36);

// Teleport states.
enum : uint32_t {
    TBOX_IDLE = 0,
    TBOX_JUMP_IN = 1,
    TBOX_TELEPORT = 2,
    TBOX_ARRIVE = 3,
    TBOX_THROWN_OUT = 4,
};
enum : uint32_t { TBOX_OPEN = 0, TBOX_CLOSED = 1 };

struct _zEntTeleportBox : zEnt {
    uint32_t status;
    const teleport_asset* tasset;  // null: an inert box (its marker was not usable)
    _zEntTeleportBox* target;
    uint32_t currPlayerState;
    uint32_t prevPlayerState;
    uint32_t jumpInAnim, jumpOutAnim, JOutDoneFlag, JInDoneFlag;
    xBox trig[2];  // outer, inner
    uint32_t currPlrIn, prevPlrIn;
    uint32_t currPlrNear, prevPlrNear;
    float lastdt;
    float plrCtrlTimer;
    xEntAsset entAsset;  // the entity asset the box builds for itself
};

void zEntTeleportBox_Init(xBase& data, xDynAsset& asset, size_t size);
void zEntTeleportBox_Init(_zEntTeleportBox* box, const teleport_asset* asset, size_t size);

// 1 while the player is inside some box's volume.
uint32_t zEntTeleportBox_playerIn();
void zEntTeleportBox_Open(_zEntTeleportBox* box);
void zEntTeleportBox_Close(_zEntTeleportBox* box);
// This box and its partner are both open.
bool zEntTeleportBox_isOpen(const _zEntTeleportBox* box);
bool zEntTeleportBox_isClosed(const _zEntTeleportBox* box);
void zEntTeleportBox_Update(xEnt* ent, xScene* sc, float dt);
int32_t zEntTeleportBoxEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
class xSerial;
// The entity bits, the open bit and the teleport state.
void zEntTeleportBox_Save(_zEntTeleportBox* o, xSerial* s);
void zEntTeleportBox_Load(_zEntTeleportBox* o, xSerial* s);
void zEntTeleportBox_Setup(_zEntTeleportBox* box);
// Scene start: the player is in no box.
void zEntTeleportBox_InitAll();
