#pragma once
// The game's entry points that the engine and the platform layer call: the
// one place where a lower layer reaches up into game/. Each is defined by the
// game module named beside it; nothing below game/ includes a game header.

#include <cstdint>

struct xBase;
struct xCamera;
struct xEnt;
struct zEntDestructObj;

// game/scene/zScene: the current scene's object with this id, or null.
xBase* zSceneFindObject(uint32_t id);

// game/event/zEntEvent: sends an event to one object and fires its links.
void zEntEvent(xBase* from, xBase* to, uint32_t toEvent);
void zEntEvent(xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

// game/player/zEntPlayer: a sound effect speaking for the player makes its
// handle the player's current voice line.
void zEntPlayer_SNDNotifyPlaying(uint32_t handle);

// game/shell/zGame: seconds of this frame's time step, read by the sound engine.
extern float sTimeElapsed;

// game/shell/zGame: keeps the loading screen alive while a sound bank is read.
void zGameScreenTransitionUpdate(float progress, const char* message, const uint8_t* colour);

// game/grid/zGrid: keeps an entity in the right collision grid and cell after
// its bound moved.
void zGridUpdateEnt(xEnt* ent);

// game/collision/zCollGeom: gives an entity its collision and camera-collision
// models at set-up; 1 when a separate collision model was set.
uint32_t zCollGeom_EntSetup(xEnt* ent);

// game/worldobj/zLight: the shadow record and shadow light of an entity drawn
// with its shadow.
void zLightAddLocal(xEnt* ent);

// game/worldobj/zEntDestructObj: the call a destructible object makes when it
// is destroyed (null for none); the stacking of entities sets it.
typedef void (*zEntDestructObjNotify)(zEntDestructObj& obj, void* context);
void zEntDestructObj_SetDestroyNotify(xEnt* obj, zEntDestructObjNotify notify, void* context);

// game/shell/zGameState: the current game mode (8 stalled, 12 the game), its
// switch, and whether the game is paused (save, pause or stall).
int zGameModeGet();
void zGameModeSwitch(int mode);
int zGameIsPaused();

// game/shell/zMenu: 1 while the menu loop runs.
int zMenuRunning();

// game/shell/zGame: 1 while the gallery title is shown.
int zGame_HackIsGallery();

// game/scene/zSceneFrame: non-zero while the screen-position adjustment runs.
uint32_t zScene_ScreenAdjustMode();

// game/shell/zGlobals: the port of the active controller.
uint8_t zGlobalsActivePadIndex();

// game/shell/zGlobals: the main camera.
xCamera* zGlobalsMainCamera();

// game/shell/zGlobals: lets the controller check run again (the game loop, the
// menu and the out-of-bounds rescue set the flag when they report a removal).
void zGlobalsClearPadRemoved();

// game/text/xTRCText: the disc-error layer's screen text, in yellow over the
// whole screen; without drawText only its black backdrop of that alpha.
void xTRCDrawScreenText(const char* text, bool drawText, uint8_t backdropAlpha);

struct xEnt;
// game/npc/zNPCCommon: the NPC type id (four characters packed big-endian) of
// an NPC's entity, 0 for an entity that is not an NPC.
uint32_t zNPCCommon_EntSelfType(const xEnt* ent);

struct xVec3;
// game/entity/zEnt: the centre and radius of an entity's shadow (which: the
// shadow record's first or second radius kind).
void zEntGetShadowParams(xEnt* ent, xVec3* center, float* radius, int32_t which);

// game/npc/zNPCCommon: an NPC entity's shadow-receiver flags (0x8 the
// receiver a downward ray picks, 0x10 all receivers), 0 for other entities.
uint32_t zNPCCommon_EntShadowFlags(const xEnt* ent);

// game/entity/zEnt: builds an entity's model from a model-information asset
// (a model chain) or a single model asset.
void zEntParseModelInfo(xEnt* ent, uint32_t assetID);
struct xParEmitter;
// game/fx/zParCmd: the current scene's particle emitter of that name, or null.
xParEmitter* zParEmitterFind(const char* name);
// game/fx/zParPTank: flakes into the snow tank; whether the sprite tanks are
// on (the player switches them off during some moves); a flake's life.
void zParPTankSpawnSnow(const xVec3* pos, const xVec3* vel, uint32_t count);
int32_t zParPTankEnabled();
inline constexpr float kSnowLife = 3.0f;

struct xEnt;
// game/player/zEntPlayer: the player entity, null without a scene.
xEnt* zEntPlayer_Entity();
// game/fx/zFX: a laser bolt's hit on an object: an NPC takes damage along
// the bolt, anything else the "Hit" event with the damage.
void zFX_LaserBoltHit(xBase* target, const xVec3& dir, float damage);

struct xSurface;
// game/worldobj/zSurface: the surface a world material maps to.
xSurface* zSurfaceGetSurface(uint32_t materialIndex);

// game/worldobj/zEntPickup: draws one pickup again (over its aura).
void zEntPickup_RenderOne(xEnt* ent);

// game/shell/zGame: frames played in the game pass.
extern int32_t gFrameCount;
// game/shell/zRumble: a rumble on a controller shortened by distance.
void zRumbleStartDistance(int32_t pad, float distanceSq, float maxDistanceSq, int32_t kind, float seconds);
