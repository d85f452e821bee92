#include "game/worldobj/zEntTrigger.h"

#include "engine/objects/xBase.h"

void zEntTriggerInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}
