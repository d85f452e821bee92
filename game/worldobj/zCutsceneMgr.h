#pragma once
// Cutscene managers: each plays one in-engine cutscene of the scene. A
// Preload event starts streaming it; the scene update then finishes the
// loading, plays it with its particle emitters and NPC effects, lets the
// player skip it, and gives control back at its end. While a cutscene is
// active every entity is hidden but those marked to stay.

#include <cstdint>

#include "engine/objects/xBase.h"

struct xCutscene;
struct xScene;
class xSerial;

// The asset ("CSNM", host order once prepared). Links follow at 200.
struct xCutsceneMgrAsset {
    xBaseAsset base;
    uint32_t cutsceneAssetID;
    uint32_t hudHide;  // non-zero: the HUD hides while the cutscene plays
    uint32_t unused;
    float startTime[15];  // cutscene seconds at which each emitter turns on
    float endTime[15];    // and after which it turns off
    uint32_t emitID[15];  // particle emitters, 0 for none
};
static_assert(sizeof(xCutsceneMgrAsset) == 200, "the stored asset before its links");

struct zCutsceneMgr {
    xBase base;
    const xCutsceneMgrAsset* asset;
    xCutscene* csn;  // the cutscene being played, or null
    uint32_t stop;
    uint32_t pad;
    float oldfov;  // the camera's field of view before the cutscene
};

void zCutsceneMgrInit(void* object, void* asset);
void zCutsceneMgrInit(xBase* b, const xCutsceneMgrAsset* a);
void zCutsceneMgrReset(zCutsceneMgr* m);
int32_t zCutsceneMgrEventCB(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget);
// The active manager's step of a frame, paused or not.
void zCutsceneMgrUpdate(xBase* to, xScene* sc, float dt);
void zCutsceneMgrPlayStart(zCutsceneMgr* m);
// The emitters follow the cutscene time; KillFX turns all of them off.
void zCutsceneMgrUpdateFX(zCutsceneMgr* m, float time);
void zCutsceneMgrKillFX(zCutsceneMgr* m);

// Forgets which cutscenes have been seen (a new game).
void zCutSceneNamesTable_clearAll();
// Whether the cutscene of that name has been seen; false for names not in
// the table.
bool zCutSceneNamesTable_seen(uint32_t nameHash);
// Blocking waits of the game loop: until the manager's cutscene is ready
// (then it plays), and until its stream is idle (then it is destroyed).
void zCutsceneMgrFinishLoad(zCutsceneMgr* mgr);
void zCutsceneMgrFinishExit(zCutsceneMgr* mgr);

// The seen flag of each of the 14 rows of the cutscene-name table (the
// manager may be null: the flags are the game's).
void zCutsceneMgrSave(zCutsceneMgr* mgr, xSerial* s);
void zCutsceneMgrLoad(zCutsceneMgr* mgr, xSerial* s);
// Whether the active manager (may be null) plays a cutscene whose asset asks
// the HUD to hide.
bool zCutsceneMgrHidesHud(const zCutsceneMgr* mgr);
