#include "game/worldobj/zPlatform.h"
#include "engine/serial/xserializer.h"
#include "engine/entity/xEnt.h"

#include "engine/objects/xBase.h"

void zPlatform_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

// Platforms do not move, break, shake or bounce yet.
void zPlatform_Mount(zPlatform*) {}
void zPlatform_Dismount(zPlatform*) {}
void zPlatform_Shake(zPlatform*, float, float, float) {}
int32_t zPlatform_PaddleCollide(xCollis*, const xVec3*, const xVec3*, uint32_t) { return 0; }
const zPlatformSpring* zPlatform_Spring(zPlatform*) { return nullptr; }
void zPlatform_PlaySpring(zPlatform*) {}
bool zPlatform_ShakesOnMount(const zPlatform*) { return false; }
bool zPlatform_AcceptsHit(const xEnt*, uint32_t) { return false; }
// The entity bits: enabled and visible. The type's own state joins them
// when the type is built.
void zPlatform_Save(zPlatform* o, xSerial* s) { xEntSave(&o->ent, s); }
void zPlatform_Load(zPlatform* o, xSerial* s) { xEntLoad(&o->ent, s); }
void zPlatform_Setup(zPlatform*, xScene*) {}
void zPlatform_Reset(zPlatform*, xScene*) {}
