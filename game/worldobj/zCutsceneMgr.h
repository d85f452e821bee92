#pragma once
// Scene-created object; so far it carries its base record and the fields the
// game camera reads.

#include <cstdint>

#include "engine/objects/xBase.h"

struct xCutscene;

struct zCutsceneMgr {
    xBase base;
    const void* asset;
    xCutscene* csn;  // the cutscene being played, or null
    uint32_t stop;
    uint32_t pad;
    float oldfov;  // the camera's field of view before the cutscene
};

void zCutsceneMgrInit(void* object, void* asset);

// Forgets which cutscenes have names recorded.
void zCutSceneNamesTable_clearAll();
// Waits until the manager's stream is ready (a cutscene about to play).
void zCutsceneMgrFinishLoad(zCutsceneMgr* mgr);
// Lets a cutscene that was playing when its scene is left finish.
void zCutsceneMgrFinishExit(zCutsceneMgr* mgr);

class xSerial;
// The played flag of each of the 14 rows of the cutscene-name table (the
// manager may be null: the flags are the game's).
void zCutsceneMgrSave(zCutsceneMgr* mgr, xSerial* s);
void zCutsceneMgrLoad(zCutsceneMgr* mgr, xSerial* s);
// Whether the cutscene of the active manager (may be null) asks the HUD to
// hide while it plays: never until cutscene managers play cutscenes.
bool zCutsceneMgrHidesHud(const zCutsceneMgr* mgr);
struct xScene;
// The active manager's step of a frame, paused or not.
void zCutsceneMgrUpdate(xBase* to, xScene* sc, float dt);
