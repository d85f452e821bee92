#include "game/worldobj/zEntButton.h"

#include "engine/objects/xBase.h"

void zEntButton_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zEntButton_SceneUpdate(float) {}

void zEntButton_Setup(_zEntButton*, xScene*) {}
void zEntButton_Reset(_zEntButton*, xScene*) {}
