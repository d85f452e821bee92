#pragma once
// The game's one global record: the main camera first, the controller, the
// settings read from "WX.INI", the player block and the current scene.
#include "engine/camera/xCamera.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntDrive.h"
#include "engine/math/xMath3.h"
#include "game/entity/zEnt.h"
#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerLasso.h"
#include "sdk/os/os_types.h"

struct _tagxPad;
struct zScene;
struct xModelInstance;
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
constexpr int kPlayerLevels = 15;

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
    u8 autoSaveEnabled;  // autosaving allowed (set by a save or load that worked)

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
    float SkipTimeCutscene;  // "gSkipTimeCutscene"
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
    int32_t levelSocks[kPlayerLevels];       // socks found, by level
    int32_t levelSockTotals[kPlayerLevels];  // socks there are, by level
    int32_t levelPickups[kPlayerLevels];     // level pickups found, by level

    // The player entity and its characters.
    zEnt player;
    xEntShadow playerShadow;
    xModelInstance* characterModel[3];  // null: the character is absent from the scene
    xModelInstance* partModel[kPlayerPartCount];
    int32_t playerVisible;

    // The current move.
    int32_t moveMode;  // 0 no stick, 1 walk, 2 run
    float speedMultiplier;
    float slideSpeed;
    int32_t slideFlag;
    float pushStrength;  // the push off a slippery floor, decaying
    xVec3 pushDir;
    float slipTimer;  // seconds left of sliding on oil
    float slipFX;     // the slip effect's strength beside it
    int32_t jumpState;  // 0 ground, 1 left the ground, 2 airborne, 3 airborne and damped
    int32_t prevJumpState;
    float airTime;
    float upRate;
    float currentGravity;
    float jumpHoldTimer;
    float jumpGravityTimer;
    u8 canJump, canDoubleJump, canBounce;  // the move permissions
    int32_t spinActive, copterActive, bowlRolling;
    int32_t bounceRequest, bounced, hasJumped, doubleJumped, landedHigh;
    int32_t wallJumpPhase;  // 0 none, 1 launching, 2 in flight, 3 on the wall
    float slideTrackLanded;
    int32_t orlupMeleeFlag;
    float bowlLaunchSpeed;
    xVec3 swingStartVelocity;
    int32_t jumpFromSpecial;    // the jump left a special state
    int32_t landingPending;     // cleared by every landing
    int32_t springBounce;       // a springboard bounce is pending
    xBase* bouncedFrom;         // the board of that bounce
    int32_t doubleJumpCount, lastDoubleJumpCount;
    float startJump, startDouble;  // heights of the last take-offs

    // Timers, counting down to 0 once a frame.
    float leanTimer, steerTimer, hurtTimer, powerUpTimer, controlTimer;
    float animTimer[2];
    float groundTimer, villainDefeatedTimer, villainNearTimer;
    float knockBackTimer, knockAirTimer;
    float idleTime, idleTime2, idleTimeNotSticky;

    xBase* lastDamageSource;
    int32_t carryControlTaken;
    int32_t controlOnPending;  // control returns on the next frame
    int32_t soundBlocked;      // no player sound starts

    // Auto-walk toward a target.
    int32_t arriveMode;  // 0 off, 1-3 walk, 4 turn only
    float arriveSpeed;
    xVec3 arriveTarget;
    xBase* arriveObject;

    // Carrying and throwing.
    xEnt* carried;
    xMat4x3 carryHold;
    xEnt* throwTarget;
    xEnt* launchedAt;
    float grabTurnRate, grabYaw;
    float grabLerpStart, grabLerpEnd, grabLerpLast;
    xVec3 grabOffset, carryOffset;

    // Parts of the moves.
    xEnt* bowlBall;
    xEnt* hanger;  // the hanger the player holds, set by the hangers
    zLassoInfo lassoInfo;
    xEntDrive drive;
    int32_t driveMounted;
    xVec3 floorNormal;
    int32_t slopeSign;  // -1 downhill, 1 uphill, 0 level
    u32 arcTouch;       // bit 0: an electric arc this frame
    xVec3 upVector, targetUpVector;
    xMat4x3 lastCameraMat;  // the player frame the camera saw last
    u32 slideTrackFlags;    // bit 0 on a track, bit 1 last frame


    // Motion prediction.
    xVec3 predictArcOffset, predictArcCenter, predictHeading;
    float predictTurnRate, predictSpeed;
};

extern zGlobals globals;
