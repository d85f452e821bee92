#pragma once
// State the player modules share with each other and nothing else: the
// frame's statics, the surface and slide state the floor code keeps, the
// steering's carry-over values, and small readers of the player's animation
// state and pad.

#include <cstdint>
#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath3.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"

struct xSurface;

// Base types the player tells apart.
enum : uint8_t {
    kBaseTrigger = 2,
    kBasePlayer = 3,
    kBasePickup = 4,
    kBasePlatform = 6,
    kBaseSimple = 11,
    kBaseMovePoint = 13,
    kBasePendulum = 12,
    kBaseButton = 24,
    kBaseSurface = 26,
    kBaseDestructible = 27,
    kBaseGust = 28,
    kBaseNPC = 43,
    kBaseBoulder = 47,
};

// Pad bits the player reads.
enum : uint32_t {
    kPadJump = 0x10000,
    kPadO = 0x20000,       // bounce, bowl, grab, stun
    kPadSquare = 0x40000,  // bash
    kPadTriangle = 0x80000,
    kPadFaceButtons = 0xF0000,
};

// The player's bound radius and the wider radius of its world query.
inline constexpr float kPlayerRadius = 0.5f;

// The frame (zEntPlayerUpdate.cpp).
extern float update_dt;
extern float last_update_dt;
extern xVec3 update_motion;  // the last frame's horizontal motion
extern float sPlayerCollAdjust;
extern int32_t sGrabFound;
extern xEnt* sGrabObject;    // what the grab search found
extern float stun_power_tmr;  // seconds the stun slam has fallen
extern int32_t sGrabFailed;
extern int32_t in_goo;
extern xVec3 sDriveVel;
extern float sStuckHackTimer;  // the stuck hack runs while above 0
extern float sCatchCapsuleTimer;
extern xBase* sLastFloorObject;
extern float sRingDelay;
extern float sBubbleBowlTimer;
extern int32_t sShouldBubbleBowl;
extern float sBubbleBowlMultiplier;
extern float sBubbleBowlLastWindupTime;
extern float sSneakDelay;
extern float idle_tmr;
extern int32_t sPlayerDiedLastTime;
extern float sReticleRotation;
extern float sReticleAlpha;

// Attacks (read and written by the animation code).
extern float bbash_tmr;
extern float bbash_end_tmr;
extern float bbash_start_ht;
extern float bbash_speed;  // derived at init
extern uint32_t bbash_hit;
extern uint32_t bbounce_hit;
extern int32_t sPlayerAttackInAir;
extern int32_t sShouldMelee;
extern uint32_t sWallJumpResult;
extern int32_t sSpatulaGrabbed;  // the main collectible was touched

// Hits and defeat (zEntPlayerDamage.cpp).
extern int32_t player_hit;
extern int32_t player_hit_anim;
extern int32_t player_dead_anim;
constexpr uint32_t kHitAnimMax = 8;
extern xAnimTransition sHitAnims[2][kHitAnimMax];  // characters 1 and 2
extern uint32_t sHitAnimCount[2];
extern uint32_t sHitAnimNext[2];

// Surfaces and slides (zEntPlayerFloor.cpp).
extern float surfFriction;
extern int32_t surfSlickness;
extern int32_t lastSlickness;
extern float surfDamping;
extern float surfSticky;
extern float surfSlickRatio;
extern float surfSlickTimer;
extern float surfSlipTimer;
extern float surfSlideStart;
extern float surfSlideStop;
extern float surfMaxSpeed;
extern xSurface* sFloorSurface;
extern int32_t slideState;  // 0 none, 1 down a slope, 3 pushed back up one
extern float slideTime;
extern float sSlipTime;      // an NPC made the player slip for this long
extern float sSlipFriction;  // with this friction
extern xVec3 floor_safe_vec;
extern float floor_safe_tmr;
extern int32_t sGooKnocked;  // the goo knock-to-safety has been used
extern float sGooKnockTimer;
extern float minVelmag;

// Slide tracks.
constexpr uint32_t kSlideTrackMax = 64;
extern xEnt* sSlideTracks[kSlideTrackMax];
extern uint32_t sSlideTrackCount;
extern xVec3 tslide_dir;  // downhill along the track, horizontal unit
extern xVec2 tslide_vel;
extern float tslide_airtime;  // slide air time left
extern float tslide_maxspd;
extern float tslide_maxspd_tmr;
extern xVec3 tslide_lastrealvel;
extern float tslide_inair_tmr;
extern float tslide_dbl_tmr;
extern int32_t tslide_ground;
extern float tslide_lean;

// Steering (zEntPlayerControl.cpp).
extern float maxVelmag;
extern xMat4x3 gPlayerAbsMat;
// The steering's carry-over values are the coasting speed and the slide lean
// (tslide_lean): the animation callbacks clear them.
extern float sCoastSpeed;
extern float sCoastStart;
extern float sLeanValue;  // 1.0 straight, 0..2
extern float sAirAttackCount;

// Rendering.
extern xMat4x3 rendermat;
extern int32_t sHelmetPop, sShoePop;

// A springboard struck by a thrown object, for the next drive update.
extern xEnt* sOrlupLaunchBoard;
// A slippery floor remembered while sliding off it.
extern xBase* sSlipFloorObject;

// The rolling-ball vehicle (zEntPlayerBoulder.cpp).
extern xEnt* boulderVehicle;
extern int32_t boulderRollShouldStart;
extern int32_t boulderRollShouldEnd;

// The player's current animation state and its flags.
inline xAnimSingle* zEntPlayer_Single()
{
    xModelInstance* m = globals.player.model;
    if (!m || !m->anim || !m->anim->single) return nullptr;
    return m->anim->single;
}
inline xAnimState* zEntPlayer_State()
{
    xAnimSingle* s = zEntPlayer_Single();
    return s ? s->state : nullptr;
}
inline uint32_t zEntPlayer_StateFlags()
{
    xAnimState* s = zEntPlayer_State();
    return s ? s->userFlags : 0;
}
// The state being blended into, when a transition is under way.
inline xAnimState* zEntPlayer_BlendState()
{
    xAnimSingle* s = zEntPlayer_Single();
    if (!s || !s->blend || s->blendFactor == 0.0f) return nullptr;
    return s->blend->state;
}
inline uint32_t zEntPlayer_MoveKind(uint32_t flags) { return (flags >> 1) & 0xF; }
inline bool zEntPlayer_StateIs(const xAnimState* s, const char* name)
{
    return s && s->name && std::strcmp(s->name, name) == 0;
}
inline bool zEntPlayer_InState(const char* name) { return zEntPlayer_StateIs(zEntPlayer_State(), name); }
inline bool zEntPlayer_StatePrefix(const char* prefix)
{
    const xAnimState* s = zEntPlayer_State();
    return s && s->name && std::strncmp(s->name, prefix, std::strlen(prefix)) == 0;
}
inline float zEntPlayer_StateTime()
{
    xAnimSingle* s = zEntPlayer_Single();
    return s ? s->time : 0.0f;
}

// The pad: held and pressed this frame; 0 without a pad.
inline uint32_t zEntPlayer_PadHeld() { return globals.activePad ? globals.activePad->on : 0; }
inline uint32_t zEntPlayer_PadPressed() { return globals.activePad ? globals.activePad->pressed : 0; }

// The player's frame, model matrix and collision record.
inline xEntFrame* zEntPlayer_Frame() { return globals.player.frame; }
inline xMat4x3* zEntPlayer_ModelMat()
{
    return globals.player.model ? globals.player.model->mat : nullptr;
}
inline xCollis* zEntPlayer_Floor()
{
    return globals.player.collis ? &globals.player.collis->colls[k_XCOLLIS_FLOOR] : nullptr;
}
inline bool zEntPlayer_OnFloor()
{
    const xCollis* f = zEntPlayer_Floor();
    return f && (f->flags & k_HIT_IT);
}
inline bool zEntPlayer_OnGround() { return globals.jumpState == 0 || globals.jumpState == 1; }
inline bool zEntPlayer_Slippery() { return surfSlickness != 1; }
inline bool zEntPlayer_OnTrack() { return (globals.slideTrackFlags & 0x1) != 0; }

// The landing sound's volume for an impact speed.
float zEntPlayer_LandingVolume(float impact);
// The trailer hitches the frame spins.
void zEntPlayer_SetHitches(xEnt** hitches, uint32_t count);

// The dome variant's animations swapped into the normal table where the
// states match, and written back; the swap returns the swaps in force.
uint32_t zEntPlayer_DomeSwap(xAnimTable* normal, xAnimTable* dome);
void zEntPlayer_DomeRestore();

struct xParEmitter;
// The emitters of the spin bubbles and of the power-up's breath, or null.
xParEmitter* zEntPlayer_SpinBubbleEmitter();
xParEmitter* zEntPlayer_BreathEmitter();
xParEmitter* zEntPlayer_StunEmitter();
// The rolling-ball vehicle's event callback.
int32_t BoulderVEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* paramObject);

// The reticle's model, or null when the scene has none.
xModelInstance* zEntPlayer_ReticleModel();

// Where an object stands, for the move-to and face events: an entity's model
// position, a move point's position, else the origin.
xVec3 GetPosVec(xBase* base);

// The scene's id as four characters.
bool zEntPlayer_SceneIs(const char (&id)[5]);
// The entity an xCollis names, when it is an entity.
xEnt* zEntPlayer_CollEnt(const xCollis* c);

// Resets the frame, floor and steering statics at player reset.
void zEntPlayer_ResetFrameStatics();
void zEntPlayer_ResetFloorStatics();
void zEntPlayer_ResetControlStatics();
void zEntPlayer_ResetRenderStatics();
// The slide tracks of the scene, gathered at reset.
void zEntPlayer_GatherSlideTracks();
// Model tags of the characters (zEntPlayerTags.cpp).
void zEntPlayer_SetupTags();
// One of a character's tags: index 0 left hand, 1 right hand, 2 left foot,
// 3 right foot, 4 left elbow, 5 right elbow, 6 left knee, 7 right knee,
// 8 melee (second character), 9 wand tip A, 10 wand tip B, 11 breath.
enum : uint32_t {
    kTagLeftHand, kTagRightHand, kTagLeftFoot, kTagRightFoot, kTagLeftElbow, kTagRightElbow,
    kTagLeftKnee, kTagRightKnee, kTagMelee, kTagWandA, kTagWandB, kTagBreath, kTagCount
};
// The tag's world position; false when the character or part is absent.
bool zEntPlayer_TagPos(int32_t character, uint32_t tag, xVec3* out);
