#include "game/worldobj/zCutsceneMgr.h"

#include "engine/objects/xBase.h"

void zCutsceneMgrInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zCutSceneNamesTable_clearAll() {}
void zCutsceneMgrFinishLoad(zCutsceneMgr*) {}
void zCutsceneMgrFinishExit(zCutsceneMgr*) {}
