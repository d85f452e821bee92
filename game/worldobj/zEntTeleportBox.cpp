#include "game/worldobj/zEntTeleportBox.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

#include "engine/objects/xDynAsset.h"

void zEntTeleportBox_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

// Teleport boxes do not take the player in yet.
_zEntTeleportBox* zEntTeleportBox_playerIn() { return nullptr; }
// The entity bits (enabled, visible), the open bit and the state word, which
// the box does not keep yet: zeros are written and what is read is dropped,
// so saves keep the box's layout.
void zEntTeleportBox_Save(_zEntTeleportBox* o, xSerial* s) {
    xEntSave(&o->ent, s);
    s->Write_b1(0);
    s->Write(uint32_t(0));
}

void zEntTeleportBox_Load(_zEntTeleportBox* o, xSerial* s) {
    xEntLoad(&o->ent, s);
    int32_t open = 0;
    uint32_t state = 0;
    s->Read_b1(&open);
    s->Read(&state);
}
void zEntTeleportBox_Setup(_zEntTeleportBox*) {}
void zEntTeleportBox_InitAll() {}
