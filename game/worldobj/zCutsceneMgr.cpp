#include "game/worldobj/zCutsceneMgr.h"
#include "engine/serial/xserializer.h"

#include "engine/objects/xBase.h"

void zCutsceneMgrInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void zCutSceneNamesTable_clearAll() {}
void zCutsceneMgrFinishLoad(zCutsceneMgr*) {}
void zCutsceneMgrFinishExit(zCutsceneMgr*) {}

namespace {
// The cutscene-name table's played flags; no cutscene plays yet, so none is set.
uint8_t sPlayed[14];
}  // namespace

void zCutsceneMgrSave(zCutsceneMgr*, xSerial* s) {
    for (uint8_t played : sPlayed) s->Write_b1(played ? 1 : 0);
}

void zCutsceneMgrLoad(zCutsceneMgr*, xSerial* s) {
    for (uint8_t& played : sPlayed) {
        int32_t bit = 0;
        s->Read_b1(&bit);
        played = bit ? 1 : 0;
    }
}
void zCutsceneMgrUpdate(xBase*, xScene*, float) {}

bool zCutsceneMgrHidesHud(const zCutsceneMgr*) { return false; }
