#include "game/worldobj/xEntBoulder.h"

#include "engine/objects/xBase.h"

void xEntBoulder_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void xEntBoulder_Setup(xEntBoulder*) {}
