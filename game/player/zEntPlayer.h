#pragma once
// The player entity, one for the whole game.

#include "engine/entity/xEnt.h"

struct xVec3;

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

// The take-off speed of a jump for the settings (null: the active ones).
void CalcJumpImpulse(zJumpParam* param, const zPlayerSettings* settings);

// Builds the player from the scene's player asset.
void zEntPlayer_Init(xEnt* ent, void* asset);
// Remembers where the player restarts after a lost chance, with the camera
// marker that frames it.
void zEntPlayer_StoreCheckPoint(const xVec3* pos, float yaw, uint32_t cameraID);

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

// The playing character: 0 Wexley, 1 Orlup, 2 Kessra.
extern int32_t gCurrentPlayer;

// Parties that take control of the player away and give it back, one bit each
// of the control-owner mask in globals (the camera uses 0x200).
void zEntPlayerControlOff(uint32_t owner);
void zEntPlayerControlOn(uint32_t owner);

// Loads and unloads the characters' sound packages.
void zEntPlayer_LoadSounds();
void zEntPlayer_UnloadSounds();
// Before and after the shadow pass: the player's simplified shadow parts.
void zEntPlayer_ShadowModelEnable();
void zEntPlayer_ShadowModelDisable();

struct xAnimTable;
// The characters' animation-table builders; null until the characters are built.
xAnimTable* zEntPlayer_AnimTable();
xAnimTable* zOrlup_AnimTable();
xAnimTable* zKessra_AnimTable();
xAnimTable* zWexleyTongue_AnimTable();
xAnimTable* zEntPlayer_BoulderVehicleAnimTable();
xAnimTable* zEntPlayer_AirholtWXAnimTable();

// The handle of the voice line the player is speaking (0 for none); the
// player's own lines wait until it has stopped.
extern uint32_t sCurrentStreamSndID;
// A sound effect speaking for the player makes its handle the current line.
void zEntPlayer_SNDNotifyPlaying(uint32_t handle);
