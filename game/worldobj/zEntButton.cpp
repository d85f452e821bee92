#include "game/worldobj/zEntButton.h"

#include "engine/objects/xBase.h"

void zEntButton_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zEntButton_SceneUpdate(float) {}

// Buttons do not move yet.
void zEntButton_Press(xEnt*, uint32_t) {}
void zEntButton_Hold(xEnt*, uint32_t) {}
