#include "game/worldobj/zEntButton.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

#include "engine/objects/xBase.h"

void zEntButton_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zEntButton_SceneUpdate(float) {}

// Buttons do not move yet.
void zEntButton_Press(xEnt*, uint32_t) {}
void zEntButton_Hold(xEnt*, uint32_t) {}
// The entity bits (enabled, visible) and the two pressed-state bits, which
// the button does not keep yet: zeros are written and the bits read are
// dropped, so saves keep the button's layout.
void zEntButton_Save(_zEntButton* o, xSerial* s) {
    xEntSave(&o->ent, s);
    s->Write_b1(0);
    s->Write_b1(0);
}

void zEntButton_Load(_zEntButton* o, xSerial* s) {
    xEntLoad(&o->ent, s);
    int32_t bit = 0;
    s->Read_b1(&bit);
    s->Read_b1(&bit);
}
void zEntButton_Setup(_zEntButton*, xScene*) {}
void zEntButton_Reset(_zEntButton*, xScene*) {}
