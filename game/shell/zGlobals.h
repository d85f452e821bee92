#pragma once
// The game's one global record: the main camera first, the controller, the
// settings read from "WX.INI", the player block and the current scene.
#include "engine/camera/xCamera.h"
#include "engine/math/xMath3.h"
#include "game/player/zEntPlayer.h"
#include "sdk/os/os_types.h"

struct _tagxPad;
struct zScene;
struct zCutsceneMgr;
struct xUpdateCullMgr;

// The carry and throw window of the second character ("carry." keys).
struct zGlobalCarry {
    float minDist, maxDist, minHeight, maxHeight;
    float maxCosAngle;  // cosine (the file gives degrees)
    float throwMinDist, throwMaxDist, throwMinHeight, throwMaxHeight, throwMaxStack;
    float throwMaxCosAngle;  // cosine (the file gives degrees)
    float grabLerpMin, grabLerpMax, throwGravity, throwHeight, throwDistance;
    float fruitFloorDecayMin, fruitFloorDecayMax, fruitFloorBounce, fruitFloorFriction;
    float fruitCeilingBounce, fruitWallBounce, fruitLifetime;
};

constexpr int kPlayerPartCount = 14;

struct zGlobals {
    xCamera camera;       // the main camera
    _tagxPad* activePad;  // the active controller's record
    u8 activePadIndex;    // its port
    u8 activePadChosen;   // 1 once a controller was chosen (or the menu was skipped)
    u8 padRemovedFlag;    // set once the controller-removed handler ran
    u8 minRetraceCount;   // the renderer's minimum retraces a frame (0)
    u32 rumbleOn;         // 1: vibration allowed
    char startScene[5];   // first game scene, four characters and a terminator
    void* pickupTable;    // the pickup table asset
    zScene* sceneCur;     // current scene
    float frameTime;      // this frame's time step
    zCutsceneMgr* activeCutsceneMgr;  // the cutscene running or waiting, else null
    xUpdateCullMgr* updateCullMgr;    // null without update culling

    // File-level settings.
    int32_t EnableQavQovLoading;  // scenes also load their companion package
    u8 NoMusic;

    // Game values (the "g." keys).
    s16 AnalogMin, AnalogMax;
    int32_t InitialShinyCount, InitialSpatulaCount;
    int32_t ShinyValuePurple, ShinyValueBlue, ShinyValueGreen, ShinyValueYellow, ShinyValueRed;
    int32_t ShinyValueCombo[16];
    float ComboTimer;
    float SundaeTime, SundaeMult;
    float BBashTime, BBashHeight, BBashDelay, BBashCVTime, BBounceSpeed;
    float BSpinMinFrame, BSpinMaxFrame, BSpinRadius;  // seconds (the file gives frames)
    float KessraMeleeMinFrame, KessraMeleeMaxFrame, KessraMeleeRadius;
    float DamageTimeHit, DamageTimeSurface, DamageTimeEGen, DamageSurfKnock, DamageGiveHealthKnock;
    float BubbleBowlTimeDelay;
    xVec3 BubbleBowlLaunchPos, BubbleBowlLaunchVel;  // left, up, at
    float BubbleBowlPercentIncrease, BubbleBowlMinSpeed, BubbleBowlMinRecoverTime;
    float SlideAccelVelMin, SlideAccelVelMax, SlideAccelStart, SlideAccelEnd, SlideAccelPlayerFwd;
    float SlideAccelPlayerBack, SlideAccelPlayerSide, SlideVelMaxStart, SlideVelMaxEnd, SlideVelMaxIncTime;
    float SlideVelMaxIncAccel, SlideAirHoldTime, SlideAirSlowTime, SlideAirDblHoldTime, SlideAirDblSlowTime;
    float SlideVelDblBoost;
    int32_t TakeDamage;
    int32_t CheatFloskball, CheatPlayerSwitch, CheatAlwaysPortal, CheatFlyToggle;
    int32_t DisableForceConversation;
    float StartSlideAngle, StopSlideAngle, RotMatchMaxAngle;  // radians (the file gives degrees)
    float RotMatchMatchTime, RotMatchRelaxTime, Gravity;
    float SkipTimeCutscene, SkipTimeFlythrough;  // "gSkipTimeCutscene", "gSkipTimeFlythrough"
    zGlobalCarry carry;
    u8 BubbleBowl, CruiseBubble;                // abilities
    u8 initialBubbleBowl, initialCruiseBubble;  // as the file gave them
    u8 partIndex[kPlayerPartCount];             // the title character's model parts

    // The player block.
    zPlayerSettings* playerSettings;  // the active character's
    zPlayerSettings characterSettings[3];
    u32 health;
    u32 maxHealth;
    u32 controlOffMask;
    int32_t playerHiddenCount;  // above 0 the scene's render leaves the player out
    // Where the player restarts after a lost chance, and the camera marker
    // that frames it.
    xVec3 checkpointPos;
    float checkpointYaw;  // radians
    u32 checkpointCamID;
    // Collectibles.
    int32_t shinyCount;
    int32_t spatulaCount;
    int32_t currentLevelSocks;
    int32_t currentLevelPickups;
    int32_t sockCount;
    // Per level, in the level table's order: the second character's lost
    // items and the level pickups found there.
    int32_t levelSocks[15];
    int32_t levelPickups[15];
};

extern zGlobals globals;
