#include "game/worldobj/zConditional.h"

#include "engine/objects/xBase.h"

void zConditionalInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}
