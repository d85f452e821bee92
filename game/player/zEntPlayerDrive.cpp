// Riding: the player mounts what it stands on through its drive record and is
// carried along; springboards launch it.
#include <cmath>

#include "engine/entity/xEntDrive.h"
#include "engine/entity/xEntFrame.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/worldobj/zPlatform.h"
#include "game/worldobj/zSurface.h"

namespace {
constexpr uint32_t kEventMount = 32;
constexpr uint32_t kEventDismount = 33;
constexpr float kMountHackDelay = 0.1f;

// Mount and dismount events are paced: one at once, the next after 0.1 s.
struct MountHack {
    xBase* object = nullptr;
    uint32_t event = 0;
    // Starts above the 0.1 s delay, so the very first event goes out at once.
    float sinceAction = 1.0f;  // seconds since the last event was sent
    bool pending = false;
} sMount;

// The low byte of the type is masked off, so types that differ only there all count.
bool isTotem(const xEnt* e)
{
    zNPCCommon* npc = e->base.baseType == kBaseNPC ? zNPCCommon_FromEnt(const_cast<xEnt*>(e)) : nullptr;
    return npc && (npc->SelfType() & 0xFFFFFF00u) == 0x4E545400u;
}

// Lets the platform react and sends the dismount event before the drive releases the object. Does
// nothing when the drive holds nothing.
void dismount(float blend, float dt)
{
    xEnt* d = globals.drive.driver;
    if (!d) return;
    if (d->base.baseType == kBasePlatform) {
        zPlatform* p = reinterpret_cast<zPlatform*>(d);
        if (d->subtype == ZPLATFORM_BREAKAWAY) zPlatform_Dismount(p);
        if (zPlatform_ShakesOnMount(p)) zPlatform_Shake(p, dt, 0.2f, 37.6991f);
    }
    PlayerMountHackTakeAction(&d->base, kEventDismount);
    xEntDriveDismount(&globals.drive, blend);
    globals.driveMounted = 0;
}

void mount(xEnt* o, float blend, bool sendMount, const xCollis* floor)
{
    xEntDriveMount(&globals.drive, o, blend, floor);
    globals.driveMounted = 1;
    if (sendMount) PlayerMountHackTakeAction(&o->base, kEventMount);
}

// The bounce of a springboard the player stands on.
void springboard(xEnt* ent, xEnt* board)
{
    zPlatform* p = reinterpret_cast<zPlatform*>(board);
    const zPlatformSpring* spring = zPlatform_Spring(p);
    if (!spring || globals.health == 0 || !ent->frame) return;
    // Such a board needs the player to come down on it: standing on the ground with no jump before
    // it gives no bounce.
    if ((spring->flags & ZPLATFORM_SPRING_AIR_ONLY) && zEntPlayer_OnGround() && globals.prevJumpState == 0) return;
    // Bounces made before tmr runs out climb through jumpHeight 0, 1 and 2 and then stay at 2.
    // Once it has run out, the next bounce starts again from the first height.
    if (p->tmr <= 0.0f) p->ctr = 0;
    const int32_t n = p->ctr < 0 ? 0 : p->ctr > 2 ? 2 : p->ctr;
    float height = spring->jumpHeight[n];
    if (zEntPlayer_InState("BbounceAttack01") && spring->bubbleHeight > 0.0f) height = spring->bubbleHeight;
    if (p->ctr < 2) ++p->ctr;
    p->tmr = 1.0f;

    zJumpParam jump = {height, 0.3f, 0.0f, 0.0f};
    CalcJumpImpulse(&jump, nullptr);
    zEntPlayerJumpStart(ent, &jump);
    // Set after the jump start, so the board's own direction decides where the player goes, with
    // the impulse worked out from the height as its speed.
    ent->frame->vel = spring->launchDir * jump.impulse;

    const bool big = board->asset && board->asset->modelInfoID == xStrHash("tree_bounce_bind_top");
    xSndPlay3D(xStrHash(big ? "springboard_big" : "springboard"), 0.77f, 0.0f, 0x80, 0, &board->model->mat->pos, 30.0f,
               SND_CAT_GAME, 0.0f);
    globals.canDoubleJump = 0;
    globals.canJump = 1;
    globals.canBounce = 1;
    globals.bouncedFrom = &board->base;
    globals.springBounce = 1;
    if (spring->flags & ZPLATFORM_SPRING_TAKE_CONTROL)
        zEntPlayerControlOff(CONTROL_OWNER_HURT);
    else
        zEntPlayerControlOn(CONTROL_OWNER_HURT);
    zPlatform_PlaySpring(p);
    globals.jumpFromSpecial = 1;
    zCameraSetBbounce(1);
    zCameraSetHighbounce((spring->flags & ZPLATFORM_SPRING_HIGH_BOUNCE) ? 1 : 0);
    const xVec3& d = spring->launchDir;
    // Long when the launch goes more sideways than up: (0.8, 0.6, 0) compares 0.64 with 0.36 and
    // gives 1, while (0.6, 0.8, 0) gives 0.
    zCameraSetLongbounce(d.x * d.x + d.z * d.z > d.y * d.y ? 1 : 0);
    tslide_inair_tmr = 0.0f;
    tslide_dbl_tmr = 0.0f;
}
}  // namespace

// There is a single waiting slot, so a newer event replaces one still waiting. When the player
// steps from one platform to another, the dismount goes out at once and the mount follows 0.1 s
// later.
void PlayerMountHackTakeAction(xBase* object, uint32_t event)
{
    if (!object) return;
    if (sMount.sinceAction >= kMountHackDelay && !sMount.pending) {
        zEntEvent(&globals.player.base, object, event);
    } else {
        sMount.object = object;
        sMount.event = event;
        sMount.pending = true;
    }
    // Restarted for a queued event too, so the delay counts from the latest request, not from the
    // last event sent.
    sMount.sinceAction = 0.0f;
}

void PlayerMountHackUpdate(float dt)
{
    sMount.sinceAction += dt;
    if (sMount.pending && sMount.sinceAction >= kMountHackDelay) {
        sMount.pending = false;
        zEntEvent(&globals.player.base, sMount.object, sMount.event);
    }
}

void zEntPlayer_ResetDriveStatics()
{
    sMount = MountHack();
}

// Handles a noted launch first, then the waiting event, then compares the entity underfoot with
// the one the drive holds. A change dismounts the old one before mounting the new, because both
// use the same drive record.
void zEntPlayerDriveUpdate(xEnt* ent, xScene*, float dt)
{
    if (!ent || !ent->frame) return;
    if (xEnt* board = sOrlupLaunchBoard) {
        // Cleared before the checks, so a refused launch is dropped and not tried again in the
        // next update.
        sOrlupLaunchBoard = nullptr;
        if (globals.health > 0 && board->base.baseType == kBasePlatform) springboard(ent, board);
    }
    // Runs ahead of the mounting below, so that a waiting event that is due goes out before a new
    // one can take its slot.
    PlayerMountHackUpdate(dt);

    xEntDrive& drv = globals.drive;
    // Without this the flag would stay set, since dismount returns early when there is no driver.
    if (globals.driveMounted && !drv.driver) {
        // The drive let go of what it held.
        globals.driveMounted = 0;
    }
    xEnt* cur = drv.driver;

    const xCollis* floor = zEntPlayer_Floor();
    xEnt* o = floor && (floor->flags & k_HIT_IT) ? zEntPlayer_CollEnt(floor) : nullptr;
    if (!o) {
        // In the air the blend is next to nothing, so the player comes free at once; on the ground
        // it is eased over 0.3.
        if (cur) dismount(zEntPlayer_OnGround() ? 0.3f : 0.0001f, dt);
        return;
    }
    // A damaging surface is never mounted, and what the player already rides is kept.
    if (zSurfaceGetDamageType(zSurfaceGetSurface(floor))) return;
    if (o == cur) return;
    if (cur) dismount(0.3f, dt);

    const bool platform = o->base.baseType == kBasePlatform;
    // The first matching branch wins, and its blend and mount event suit that kind of object. An
    // entity that matches none is simply stood on, with the old mount already released.
    if (isTotem(o) || o->base.baseType == kBaseBoulder) {
        mount(o, 0.15f, false, floor);
    } else if (!platform && (o->moreFlags & 0x22) == 0x22) {
        mount(o, 0.15f, false, floor);
    } else if (o->base.baseType == kBasePendulum) {
        mount(o, 0.3f, true, floor);
    } else if (o->base.baseType == kBaseSimple && o->driver) {
        mount(o, -1.0f, false, floor);
    } else if (platform) {
        zPlatform* p = reinterpret_cast<zPlatform*>(o);
        if (o->subtype == ZPLATFORM_SPRINGBOARD) {
            springboard(ent, o);
        } else if (p->pflags & ZPLATFORM_ON) {
            mount(o, -1.0f, true, floor);
            if (o->subtype == ZPLATFORM_BREAKAWAY) zPlatform_Mount(p);
            if (zPlatform_ShakesOnMount(p)) zPlatform_Shake(p, dt, 0.2f, 37.6991f);
        }
    }
}
