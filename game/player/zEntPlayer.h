#pragma once
// The player entity, one for the whole game. It is not an object of its own:
// its state is the player block of `globals` (game/shell/zGlobals.h) plus the
// file-level statics of the player modules, operated on by the functions
// below.

#include "engine/entity/xEnt.h"
#include "engine/math/xMath3.h"

#include <cstdint>

struct xVec3;
struct xScene;
struct xEntFrame;
struct xAnimTable;
struct xAnimTransition;
struct xAnimSingle;
struct xAnimState;
struct xCollis;
class xSerial;

// One jump's tuning: apex height, seconds of jump gravity, seconds during
// which releasing the button cuts the jump short, and the take-off speed
// worked out from the first two.
struct zJumpParam {
    float height;
    float gravityTime;
    float holdTime;
    float impulse;
};

struct zLedgeGrabParams {
    float animGrab;  // seconds (the settings file gives frames)
    float grabReach;  // how far past the edge the grab ends (the root motion's forward extent)
    xVec3 rootSamples[60];  // the grab's root translation over its length, from its start
    int32_t sampleCount;    // 0 without the grab animation
    xEnt* ledgeEntity;      // what the ledge belongs to, null for the world
    xMat4x3 ledgeEntityMatrix;  // its world matrix when last seen
    float yawBlendTime;     // the turn toward the ledge takes this long
    float grabDuration;     // seconds of the grab
    // -1 while a grab is offered, a small positive value once it starts,
    // counting up during it, 0 when idle.
    float grabMarker;
    xVec3 startPos, edgePoint, grabPoint;  // where the player was, the edge, where the grab ends
    float ledgeYaw;      // the player's yaw when the grab began
    float ledgeHeading;  // the yaw from where the ledge was found to where the grab ends
};

// One character's movement settings, filled from the settings file.
struct zPlayerSettings {
    int32_t characterIndex;  // 0 Wexley, 1 Orlup, 2 Kessra
    float MoveSpeed[6];
    float AnimSneak[3];
    float AnimWalk[3];
    float AnimRun[3];
    float JumpGravity;
    float GravSmooth;
    float FloatSpeed;
    float ButtsmashSpeed;
    zJumpParam Jump;
    zJumpParam Bounce;
    zJumpParam Spring;
    zJumpParam Wall;
    zJumpParam Double;
    float WallJumpVelocity;
    zLedgeGrabParams ledge;
    float spin_damp_xz;
    float spin_damp_y;
    uint8_t talkAnimCount;
    uint8_t talkAllowedCount;
    uint8_t talkAllowed[6];
};

// The ledge grab's frames become seconds.
void zLedgeAdjust(zLedgeGrabParams* params);

// The parties that take control away (bits of the control-off mask).
enum zControlOwner : uint32_t {
    CONTROL_OWNER_GLOBAL = 0x1,       // death
    CONTROL_OWNER_EVENT = 0x2,        // player events and reset
    CONTROL_OWNER_OOB = 0x4,          // out-of-bounds rescue
    CONTROL_OWNER_BOSS = 0x8,
    CONTROL_OWNER_TALK_BOX = 0x10,
    CONTROL_OWNER_TAXI = 0x20,
    CONTROL_OWNER_BUS_STOP = 0x40,
    CONTROL_OWNER_TELEPORT_BOX = 0x80,
    CONTROL_OWNER_CAMERA = 0x200,
    CONTROL_OWNER_FROZEN = 0x400,     // bosses
    CONTROL_OWNER_SPATULA = 0x1000,   // collectible grab
    CONTROL_OWNER_BUNGEE = 0x2000,
    CONTROL_OWNER_HURT = 0x4000,      // hurt, jump and drive
    CONTROL_OWNER_CUTSCENE = 0x8000,
};

// The three playable characters.
enum : int32_t { ePlayer_Wexley = 0, ePlayer_Orlup = 1, ePlayer_Kessra = 2, ePlayer_None = 3 };

// The playing character; the character whose model and settings are
// installed (3: none); a character chosen elsewhere and applied by the game
// mode update (3: none).
extern int32_t gCurrentPlayer;
extern int32_t lastgCurrentPlayer;
extern int32_t gPendingPlayer;
// The grab or lasso target the reticle shows.
extern xEnt* gReticleTarget;
// Set while the rolling-ball ride owns the frame.
extern int32_t gFloskBall;

// The scene's reset and exit of the player.
void zEntPlayerPreReset();
void zEntPlayerReset(xEnt* ent);
void zEntPlayerExit(xEnt* ent);
// Puts the player back at the stored checkpoint after a lost chance.
void zEntPlayer_LoadCheckPoint();
class xSerial;
// The player's own load hook: its state travels in the 'PLYR' client.
void zEntPlayer_Load(xEnt* ent, xSerial* s);

// The one player entity every 'PLYR' asset of a scene maps to.
xEnt* zEntPlayer_Entity();
// Non-zero while the player is hidden in darkness, unseen by NPC lamps; no
// darkness sets it yet.
extern int32_t g_pc_playerInvisible;
// The way the player faces: its frame's turn about the up axis (0 without one).
float zEntPlayer_Yaw();

// Record and character settings.
void zEntPlayerControlOff(uint32_t owner);
void zEntPlayerControlOn(uint32_t owner);
void zEntPlayerKillCarry();
void TellPlayerVillainIsNear(float seconds);
void SetPlayerKillsVillainTimer(float seconds);
void HealthReset();
// Installs the character gCurrentPlayer names when it is not the installed one.
void zEntPlayer_SwitchCharacter();
// The debug character switch of the frame's pad input.
void zEntPlayer_DebugSwitchCharacter();

// Set-up and reset.
void zEntPlayer_Init(xEnt* ent, void* asset);
// The asset's size, for the reads past the entity header; 0 when unknown.
void zEntPlayer_Init(xEnt* ent, void* asset, uint32_t assetSize);
void zEntPlayerPreReset();
void zEntPlayerReset(xEnt* ent);
void zEntPlayerExit(xEnt* ent);
void zEntPlayer_Load(xEnt* ent, xSerial* serial);
void zEntPlayer_RestoreSounds();
void load_player_ini();
// params: a model parameter list of count bytes (null and 0 for none).
void load_player_ini(zPlayerSettings& settings, xModelInstance& model, const void* params, uint32_t count);
uint32_t count_talk_anims(xAnimTable* table);
uint32_t load_talk_filter(uint8_t* out, const void* params, uint32_t count, uint32_t n);
void InvReset();
void PlayerHitAnimInit(xModelInstance* model, xAnimTransition* transitions, uint32_t& count);
bool zEntPlayer_ObjIDIsTrack(uint32_t id);

// The frame.
void zEntPlayer_Update(xEnt* ent, xScene* sc, float dt);
xEnt* zEntPlayer_FindGrabEnt(xEnt* ent, xScene* sc, int32_t* failed);
void zEntPlayer_CheckCritterContact(xEnt* ent, float h);
int32_t zEntPlayerKnockToSafety(xEnt* ent);
// The number of physics sub-steps of a frame of dt seconds.
int32_t zEntPlayer_PhysicsSteps(float dt);

// Steering.
void zEntPlayer_Move(xEnt* ent, xScene* sc, float dt, xEntFrame* frame);
void PlayerAbsControl(xEnt* ent, float x, float y, float dt);
void DampenControls(float* angle, float* mag, float x, float y);
void CalcAnimSpeed(xEnt* ent, float speed, const float* triple);
void LeanUpdate(float turnDelta, float dt);
void TurnToFace(xEnt* ent, const xVec3* dir, float rate, float dt);
void PlayerArrive(xEnt* ent, xBase* target);
void zEntPlayer_PredictionUpdate(xEnt* ent, float dt);
void zEntPlayer_PredictPos(xVec3* out, float t, float scale, int32_t useArc);

// Jumps and velocity.
// The take-off speed of a jump for the settings (null: the active ones).
void CalcJumpImpulse(zJumpParam* param, const zPlayerSettings* settings);
float CalcJumpImpulse_Smooth(float g, float J, float H, float T, float S);
void zEntPlayerJumpStart(xEnt* ent, const zJumpParam* param);
void zEntPlayerJumpAddDriver(xEnt* ent);
void zEntPlayerJumpLand(xEnt* ent);
void zEntPlayerJumpUpdate(xEnt* ent, xScene* sc, float dt);
void zEntPlayerVelUpdate(xEnt* ent, xScene* sc, float dt);

// Floors, slides, surfaces and riding.
void zEntPlayerFloorUpdate(xEnt* ent, xScene* sc, float dt);
void zEntPlayerTSlideUpdate(xEnt* ent, xScene* sc, float dt);
void zEntPlayerSurfDamageUpdate(xEnt* ent, xScene* sc, float dt);
void zEntPlayerDriveUpdate(xEnt* ent, xScene* sc, float dt);
void PlayerMountHackTakeAction(xBase* object, uint32_t event);
void PlayerMountHackUpdate(float dt);
int32_t PlayerDepenQuery(xEnt* ent, xEnt* other, xScene* sc, float dt, xCollis* coll);
void PlayerBoundUpdate(xEnt* ent, xVec3* pos);
float det3x3top1(float a, float b, float c, float d, float e, float f);

// Damage, knock-back, health and rewards.
uint32_t zEntPlayer_Damage(xBase* source, uint32_t amount);
uint32_t zEntPlayer_Damage(xBase* source, uint32_t amount, const xVec3* velocity);
uint32_t zEntPlayer_DamageNPCKnockBack(xBase* source, uint32_t amount, const xVec3* position);
void zEntPlayer_DamageKnockIntoAir(float height);
void zEntPlayerEGenUpdate(xEnt* ent, xScene* sc, float dt);
void zEntPlayer_GiveHealth(int32_t n);
void zEntPlayer_GiveShinyObject(int32_t n);
void zEntPlayer_GiveSpatula(int32_t n);
void zEntPlayer_GiveOrlsSocksCurrentLevel(int32_t n);
void zEntPlayer_GiveLevelPickupCurrentLevel(int32_t n);
uint32_t zEntPlayer_MoveInfo();
uint32_t zEntPlayer_IsSneaking();
void zEntPlayer_OrlupLaunch(xEnt* ent);

// Drawing.
void zEntPlayer_Render(xEnt* ent);
void zEntPlayerUpdateModel();
void zEntPlayerUpdateModelWX();
// Before and after the shadow pass: the player's simplified shadow parts.
void zEntPlayer_ShadowModelEnable();
void zEntPlayer_ShadowModelDisable();
void zEntPlayerCheckHelmetPop();
void zEntPlayerCheckShoePop();
void zEntPlayerEmitTongueBubbles();
void zEntPlayerEmitSlideBubbles();
void zEntPlayer_SpawnWandBubbles(const xVec3* pos, uint32_t count);
void zEntPlayer_StreakFX(xEnt* ent, float dt);
void zEntPlayer_SpringboardFX(xEnt* ent, float dt);
void zEntPlayer_ReticleRender(xEnt* ent);
void get_reticle_bound(xVec3* center, float* radius);
void zEntPlayer_BubbleBowlLaneRender(xEnt* ent);

// The minimal update and its services.
bool zEntPlayer_MinimalUpdate(xEnt* ent, xScene* sc, float dt, xVec3* driveMotion);
void dont_move(xEnt* ent, xScene* sc, float dt, xEntFrame* frame);
void zEntPlayer_MinimalRender(xEnt* ent);
void zEntPlayer_UpdateVelocityBlur();
void dampen_velocity(xVec3* v, const xVec3* damp, float k);
int32_t zEntPlayerDyingInGoo();

// Collision and triggers.
void zEntPlayerCollide(xEnt* ent, xScene* sc, float dt);
void zEntPlayerCollTrigger(xEnt* ent, xScene* sc);

// Events.
int32_t zEntPlayerEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* paramObject);

// Checkpoints.
// Remembers where the player restarts after a lost chance, with the camera
// marker that frames it.
void zEntPlayer_StoreCheckPoint(const xVec3* pos, float yaw, uint32_t cameraID);
void zEntPlayer_LoadCheckPoint();

// Sounds and voice lines, by slot.
void zEntPlayer_SNDInit();
void zEntPlayer_SNDPlay(uint32_t slot, float delay);
void zEntPlayer_SNDPlayRandom(uint32_t first, uint32_t last, float delay);
void zEntPlayer_SNDPlayStream(uint32_t slot);
void zEntPlayer_SNDPlayStream(uint32_t slot, uint32_t soundFlags);
void zEntPlayer_SNDPlayStream(uint32_t low, uint32_t high, uint32_t slot, uint32_t soundFlags);
void zEntPlayer_SNDPlayStreamRandom(uint32_t first, uint32_t last, float delay);
void zEntPlayer_SNDPlayStreamRandom(uint32_t low, uint32_t high, uint32_t first, uint32_t last, float delay);
void zEntPlayer_SNDPlayDelayed(float dt);
void zEntPlayer_SNDSetVol(uint32_t slot, float volume);
void zEntPlayer_SNDSetPitch(uint32_t slot, float pitch);
void zEntPlayer_SNDStop(uint32_t slot);
void zEntPlayer_SNDStopStream();
// Counts the voice lines' cooldowns down.
void zEntPlayer_SNDUpdateCooldowns(float dt);
// Whether an effect slot's last sound still plays.
bool zEntPlayer_SNDIsPlaying(uint32_t slot);
// Loads and unloads the characters' sound packages.
void zEntPlayer_LoadSounds();
void zEntPlayer_UnloadSounds();

// The handle of the voice line the player is speaking (0 for none); the
// player's own lines wait until it has stopped.
extern uint32_t sCurrentStreamSndID;
// A sound effect speaking for the player makes its handle the current line.
void zEntPlayer_SNDNotifyPlaying(uint32_t handle);

// Animation: wall jump test, the rolling-ball ride's end and the lasso's
// swing, which the frame runs itself.
void DoWallJumpCheck();
void BoulderRollDoneCB(xAnimTransition* tran, xAnimSingle* single, void* object);
uint32_t BoulderRollDoneCheck();

// The rolling-ball ride.
uint32_t zEntPlayer_setBoulderMode(uint32_t on);
void zEntPlayer_BoulderVehicleUpdate(xEnt* ent, xScene* sc, float dt);
void zEntPlayer_BoulderVehicleMove(xEnt* ent, xScene* sc, float dt, xEntFrame* frame);
void zEntPlayer_BoulderVehicleRender(xEnt* ent);
struct xVec2;
// Stick bytes (x, y) to a deflection of -1 to 1 on each axis, with a dead zone of 45.
void getPadDefl(const int8_t stick[2], xVec2* out);

// Lasso swing and the surface rotation match.
void PlayerSwingUpdate(xEnt* ent, float stickMagnitude, float stickAngle, float dt);
void PlayerRotMatchUpdateEnt(xEnt* ent, xScene* sc, float dt, void* record);

// Ledges: a character's record made from its model's grab animation at
// reset, the frame's search and climb, and the bash animations' fix-up.
void PlayerLedgeInit(zLedgeGrabParams* params, xModelInstance* model);
void PlayerLedgeUpdate(xEnt* ent, xScene* sc, float dt);
void PlayerHackFixBbashMiss(xModelInstance* model);
void zEntPlayer_LedgeUpdate(xEnt* ent, xScene* sc, float dt);
// The ledge state: 0 none, 1 hanging (never: the grab climbs at once), 2 climbing.
int32_t zEntPlayer_LedgeState();
// The wall of the ledge the player hangs from, or null.
const xVec3* zEntPlayer_LedgeWallNormal();

// The third character's lasso: what it holds, what it swings from.
xEnt* zEntPlayer_LassoTarget();
xEnt* zEntPlayer_LassoSwingTarget();
void zEntPlayer_LassoClearTargets();

// Talk animations, carrying and the attack bound.
void zEntPlayerSpeakUpdate(float dt);
// The player's mouth moves with the voice line (animation -1: any).
void zEntPlayerSpeakStart(uint32_t soundId, uint32_t flags, int32_t anim);
void zEntPlayerSpeakStop();
// The talk animation playing (0 to 3), -1 when not talking.
int32_t zEntPlayerSpeakAnim();
xEnt* GetOrlupTarget(xEnt* ent);
// How far the pick-up has closed the gap to the load at this state time
// (0 to 1; 1 outside the grab window).
float zEntPlayer_GrabLerp(float time);
// The carried object's matrix: the hold state's load bone (bone 1) a frame
// ahead of `time`, turned by the hold matrix, in the player's frame.
void zEntPlayer_CarryPose(xAnimState* item, float time, const xMat4x3& player, xMat4x3* out);
// The attack bound of a frame tested against the objects it touches; 1 when
// it hit something. The second is the walk's callback for one object.
void zEntPlayer_MeleeCollide(xEnt* ent, xScene* sc, const xBound* bound);
int32_t MeleeAttackBoundCollide(xEnt* ent, xScene* sc, const xBound* bound);
int32_t CheckObjectAgainstMeleeBound(xEnt* ent, void* walk);
// The NPCs' lasso behaviour reports to the player (3: the roped NPC's grab
// is about to end; the others are ignored).
void zEntPlayer_LassoNotify(int32_t event);

// 1 inside a boss battle.
int32_t zEntPlayer_InBossBattle();

// The characters' animation-table builders.
xAnimTable* zEntPlayer_AnimTable();
xAnimTable* zOrlup_AnimTable();
xAnimTable* zKessra_AnimTable();
xAnimTable* zWexleyTongue_AnimTable();
xAnimTable* zEntPlayer_BoulderVehicleAnimTable();
xAnimTable* zEntPlayer_AirholtWXAnimTable();
