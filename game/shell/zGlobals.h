#pragma once
// The game's one global record. It holds more than this as the game's parts
// come in (the main camera, which goes first, the player block, the settings
// read from the INI file).
#include "engine/camera/xCamera.h"
#include "sdk/os/os_types.h"

struct _tagxPad;
struct zCutsceneMgr;
struct zScene;

struct zGlobals {
    xCamera camera;       // the main camera
    _tagxPad* activePad;  // the active controller's record
    u8 activePadIndex;    // its port
    u8 activePadChosen;   // 1 once a controller was chosen (or the menu was skipped)
    u32 rumbleOn;         // 1: vibration allowed
    char startScene[5];   // first game scene, four characters and a terminator
    void* pickupTable;    // the pickup table asset
    zScene* sceneCur;     // current scene
    zCutsceneMgr* cmgr;   // the active cutscene manager, null when none
    // Collectibles of the player block.
    int32_t shinyCount;
    int32_t spatulaCount;
    int32_t currentLevelSocks;
    int32_t currentLevelPickups;
    int32_t sockCount;
};

extern zGlobals globals;
