// The callbacks of the player's animation transitions for moving, landing,
// the title character's bubble moves, hits and defeat, goo, jumps, slide
// tracks and ledges: where a change of animation becomes game action.
#include <cmath>

#include "engine/asset/xstransvc.h"
#include "engine/math/xMath.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/fx/zFX.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerAnimInput.h"
#include "game/player/zEntPlayerLasso.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zRumble.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zGoo.h"

using namespace zanim;

float sTongueDblSpeedMult = 1.0f;

namespace {
// The slipping loop the locomotion callbacks start and stop.
constexpr uint32_t kSndSlip = 46;
// The debris cheat: every defeat of the title character bursts it.
constexpr uint32_t kCheatDebris = 0x2000000;

xEntFrame* Frame() { return zEntPlayer_Frame(); }
xEnt* Player() { return &globals.player; }
const xVec3* ModelPos()
{
    const xMat4x3* m = zEntPlayer_ModelMat();
    return m ? &m->pos : nullptr;
}
}  // namespace

// Locomotion and idle.
void SlipRunCB(xAnimTransition*, xAnimSingle*, void*) { zEntPlayer_SNDPlay(kSndSlip, 0.0f); }
void NoSlipCB(xAnimTransition*, xAnimSingle*, void*) { zEntPlayer_SNDStop(kSndSlip); }

void IdleCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDStop(kSndSlip);
    idle_tmr = 0.0f;
}

// The next idle variant becomes eligible after another wait.
void InactiveCB(xAnimTransition*, xAnimSingle*, void*)
{
    idle_tmr = 0.0f;
    player_idle_anim += 1;
}

void NoslideTrackCB(xAnimTransition*, xAnimSingle*, void*) { idle_tmr = 0.0f; }

// Landing.
void LandCallback(xAnimTransition*, xAnimSingle*, void*)
{
    globals.wallJumpPhase = 0;
    zCameraDisableWallJump(&globals.camera);
}

void LandSlipRunCallback(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(kSndSlip, 0.0f);
    globals.wallJumpPhase = 0;
    zCameraDisableWallJump(&globals.camera);
}

// The third character may double-jump again after every landing.
void KessraLandCB(xAnimTransition*, xAnimSingle*, void*) { globals.canDoubleJump = 1; }

// The bubble spin: the player update restarts the held animation.
void BubbleSpinCB(xAnimTransition*, xAnimSingle* single, void*)
{
    if (single) single->currentSpeed = 0.0f;
    zEntPlayer_SNDPlay(9, 0.0f);
    sPlayerAttackInAir += 1;
    zEntPlayer_SNDStop(kSndSlip);
}

// The bash hangs in the air for its delay, then drives down; the camera
// keeps the height it started from.
void BubbleBashCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(6, 0.0f);
    zEntPlayer_SNDStop(kSndSlip);
    xEntFrame* f = Frame();
    if (f) {
        f->vel.y = 0.0f;
        bbash_start_ht = f->mat.pos.y + sPlayerCollAdjust;
    }
    bbash_tmr = -globals.BBashDelay;
    bbash_end_tmr = 0.25f;
    globals.jumpState = 2;
    bbash_hit = 0;
    zCameraMinTargetHeightSet(bbash_start_ht);
}

void BBashStrikeCB(xAnimTransition*, xAnimSingle*, void*)
{
    if (xEntFrame* f = Frame()) f->vel.y = 0.0f;
}

void BubbleBounceCB(xAnimTransition*, xAnimSingle*, void*)
{
    zCameraSetBbounce(1);
    if (xEntFrame* f = Frame()) f->vel = {0.0f, 0.0f, 0.0f};
    tslide_inair_tmr = 0.0f;
    tslide_dbl_tmr = 0.0f;
    tslide_ground = 0;
    sCoastSpeed = 0.0f;
    bbounce_hit = 0;
}

void BBounceAttackCB(xAnimTransition*, xAnimSingle*, void*)
{
    if (xEntFrame* f = Frame()) f->vel.y = -globals.BBounceSpeed;
}

void BBounceStrikeCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDStop(6);
    zEntPlayer_SNDPlay(13, 0.0f);
    if (const xVec3* at = ModelPos()) zFX_SpawnBubbleSlam(at, 100, 0.15f, 12.0f, 2.0f);
    zCameraSetBbounce(0);
    zRumbleStart(3);
}

// A bounce attack that hit something springs into a jump.
void BBounceToJumpCB(xAnimTransition*, xAnimSingle*, void*)
{
    zPlayerSettings* ps = Settings();
    if (ps) zEntPlayerJumpStart(Player(), &ps->Jump);
    if (xEntFrame* f = Frame()) globals.startDouble = globals.startJump = f->mat.pos.y;
    globals.canJump = 0;
    globals.hasJumped = 1;
    globals.canDoubleJump = 1;
    globals.doubleJumped = 0;
    zCameraSetBbounce(0);
    zEntPlayer_SNDStop(6);
    zEntPlayer_SNDPlay(7, 0.0f);
}

// The bowl starts at the speed the player had, at least the bowl's minimum,
// along the way the character faces.
void BbowlCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(4, 0.0f);
    zEntPlayer_SNDStop(kSndSlip);
    xEntFrame* f = Frame();
    float v2 = 0.0f;
    if (f && last_update_dt > 0.0f) {
        const float dx = (f->mat.pos.x - f->oldmat.pos.x) / last_update_dt;
        const float dz = (f->mat.pos.z - f->oldmat.pos.z) / last_update_dt;
        v2 = dx * dx + dz * dz;
    }
    const float min = globals.BubbleBowlMinSpeed;
    const float speed = v2 < min * min ? min : std::sqrt(v2);
    globals.bowlLaunchSpeed = speed;
    const xMat4x3* m = zEntPlayer_ModelMat();
    if (f && m) {
        f->vel.x = speed * m->at.x;
        f->vel.z = speed * m->at.z;
    }
    sShouldBubbleBowl = 0;
    globals.bowlRolling = 1;
    sBubbleBowlTimer = 0.0f;
    sBubbleBowlLastWindupTime = -1.0f;
}

void BbowlTossEndCB(xAnimTransition*, xAnimSingle*, void*)
{
    xEntBoulder_BubbleBowl(sBubbleBowlMultiplier);
    globals.bowlRolling = 0;
    zEntPlayer_SNDStop(4);
    zEntPlayer_SNDPlay(5, 0.0f);
}

// Hits: each advances the hit animation to the next, so successive hits
// cycle through the five.
void Hit01CB(xAnimTransition*, xAnimSingle*, void*) { player_hit = 0, player_hit_anim = 2; }
void Hit02CB(xAnimTransition*, xAnimSingle*, void*) { player_hit = 0, player_hit_anim = 3; }
void Hit03CB(xAnimTransition*, xAnimSingle*, void*) { player_hit = 0, player_hit_anim = 4; }
void Hit04CB(xAnimTransition*, xAnimSingle*, void*) { player_hit = 0, player_hit_anim = 5; }
void Hit05CB(xAnimTransition*, xAnimSingle*, void*) { player_hit = 0, player_hit_anim = 1; }

// The next defeat plays the next defeat animation. Now and then (always
// with the debris cheat) the title character bursts into debris.
void DefeatedCB(xAnimTransition*, xAnimSingle*, void*)
{
    player_dead_anim += 1;
    if (gCurrentPlayer != ePlayer_Wexley) return;
    if (!(zGameExtras_CheatFlags() & kCheatDebris) && !(xurand() < 0.175f)) return;
    void* asset = xSTFindAsset(xStrHash("wexley_shrapnel"), nullptr);
    zShrapnelInitCallback burst = asset ? zShrapnel_AssetInitCB(asset) : nullptr;
    if (!burst) return;
    xEntHide(Player());
    burst(asset, globals.player.model, nullptr, nullptr);
    if (xEntFrame* f = Frame()) f->vel = {0.0f, 0.0f, 0.0f};
    globals.knockBackTimer = 0.0f;
    globals.knockAirTimer = 0.0f;
}

void GooDeathCB(xAnimTransition*, xAnimSingle*, void*)
{
    globals.health = 0;
    globals.hurtTimer = 10.0f;
    zGooStopTide();
    sPlayerDiedLastTime = 1;
    zEntPlayerControlOff(CONTROL_OWNER_GLOBAL);
}

// Jumps.
void JumpCB(xAnimTransition*, xAnimSingle*, void*)
{
    zPlayerSettings* ps = Settings();
    if (ps) zEntPlayerJumpStart(Player(), &ps->Jump);
    zEntPlayerJumpAddDriver(Player());
    zEntPlayer_SNDStop(kSndSlip);
    zEntPlayer_SNDPlay(2, 0.0f);
    if (xEntFrame* f = Frame()) globals.startDouble = globals.startJump = f->mat.pos.y;
    globals.canJump = 0;
    globals.hasJumped = 1;
}

void BounceCB(xAnimTransition*, xAnimSingle*, void*)
{
    zCameraSetBbounce(1);
    globals.bounceRequest = 0;
    globals.canDoubleJump = 1;
    globals.bounced = 1;
    if (sLassoInfo) sLassoInfo->copterReady = 1;
}

void BounceStopLCopterCB(xAnimTransition* t, xAnimSingle* s, void* o)
{
    StopLCopterCB(t, s, o);
    BounceCB(t, s, o);
}

// A double jump off a slide track keeps the track's speed when the boost
// along the track's way would be larger.
void DblJumpCB(xAnimTransition*, xAnimSingle*, void*)
{
    zPlayerSettings* ps = Settings();
    if (ps) zEntPlayerJumpStart(Player(), &ps->Double);
    globals.canDoubleJump = 0;
    xEntFrame* f = Frame();
    if (f) globals.startDouble = f->mat.pos.y;
    globals.doubleJumped = 1;
    globals.bounceRequest = 0;
    if (sLasso) sLasso->flags = 0;
    if (tslide_inair_tmr == 0.0f || !f) return;
    float dx = update_motion.x, dz = update_motion.z;
    const float len2 = dx * dx + dz * dz;
    float len;
    if (std::fabs(len2 - 1.0f) <= 1e-5f) {
        len = 1.0f;
    } else if (len2 <= 1e-5f) {
        dx = dz = 0.0f;
        len = 0.0f;
    } else {
        len = std::sqrt(len2);
        dx /= len;
        dz /= len;
    }
    const float s = update_dt > 0.0f ? len / update_dt : 0.0f;
    if (globals.SlideVelDblBoost * (dx * tslide_dir.x + dz * tslide_dir.z) > s) {
        f->vel.x += dx * s;
        f->vel.z += dz * s;
        tslide_dbl_tmr = update_dt;
    }
}

// The tongue's double jump keeps the time of the jump it leaves and is
// sped up so that it ends where a whole one would.
void TongueDblJumpCB(xAnimTransition* t, xAnimSingle* s, void* o)
{
    DblJumpCB(t, s, o);
    if (!s || !s->state || !s->state->data) return;
    const float d = s->state->data->duration;
    if (d <= 0.0f) return;
    sTongueDblSpeedMult = 1.1f * (2.0f * d - s->time) / d;
    s->currentSpeed *= sTongueDblSpeedMult;
}

void TongueDblSpinCB(xAnimTransition*, xAnimSingle* s, void*)
{
    if (s) s->currentSpeed *= sTongueDblSpeedMult;
}

// Slide tracks.
void SlideTrackCB(xAnimTransition*, xAnimSingle*, void*)
{
    if (sLasso) sLasso->flags = 0;
    sCoastStart = 0.0f;
    if (globals.health != 0 && !zEntPlayer_SNDIsPlaying(38)) zEntPlayer_SNDPlay(38, 0.0f);
    if (gCurrentPlayer == ePlayer_Kessra) globals.canDoubleJump = 1;
    zEntPlayerKillCarry();
    zEntPlayer_SNDStop(kSndSlip);
}

// One jump is still allowed just after leaving a track.
void TrackFallCB(xAnimTransition*, xAnimSingle*, void*)
{
    globals.jumpState = 2;
    globals.canJump = 1;
}

// Ledges: the grab starts from the yaw the player had, taken to the turn
// nearest the ledge's heading.
void LedgeGrabCB(xAnimTransition*, xAnimSingle*, void* object)
{
    zEntPlayer_SNDStop(23);
    zPlayerSettings* ps = Settings();
    if (ps) {
        ps->ledge.grabMarker = 1e-5f;
        const xEnt* owner = object ? static_cast<const xEnt*>(object) : Player();
        float yaw = owner->frame ? owner->frame->rot.angle : 0.0f;
        const float heading = ps->ledge.ledgeHeading;
        constexpr float kTwoPi = 6.28318530718f, kPi = 3.14159265359f;
        // A yaw far outside any turn is left alone rather than looped over.
        for (int i = 0; i < 64 && yaw <= heading - kPi; ++i) yaw += kTwoPi;
        for (int i = 0; i < 64 && yaw > heading + kPi; ++i) yaw -= kTwoPi;
        ps->ledge.ledgeYaw = yaw;
    }
    if (sLasso) sLasso->flags = 0;
    xCameraDoCollisions(0, 2);
}

void LedgeFinishCB(xAnimTransition*, xAnimSingle*, void*)
{
    idle_tmr = 0.0f;
    globals.jumpState = 1;
    globals.airTime = 0.0f;
    xCameraDoCollisions(1, 2);
}
