// The events a platform answers.
#include "game/worldobj/zPlatform.h"

#include <cmath>

#include "engine/cull/xUpdateCull.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/sky/xSkyDome.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/collision/zCollGeom.h"
#include "game/entity/zEnt.h"
#include "game/fx/zFX.h"
#include "game/scene/zScene.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zRumble.h"
#include "game/worldobj/zEntEventCommon.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zPlatformInternal.h"

namespace {

// Values the callback below receives as toEvent. Three runs are matched by range in its default
// branch instead of by name: 195 to 202, 378 to 383 and 384 to 389.
enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kToggle = 15,
    kRun = 18,
    kStop = 19,
    kMount = 32,
    kDismount = 33,
    kOn = 38,
    kOff = 39,
    kCollisionOn = 83,
    kCollisionOff = 84,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kAnimFirst = 195,
    kAnimLast = 202,
    kSetSpeed = 203,
    kAccelerate = 204,
    kForward = 298,
    kReverse = 299,
    kSetAsSkydome = 306,
    kSetAsGoo = 315,
    kSetUpdateDistance = 377,
    // The twelve values from here to kRotateLast must stay contiguous and in the order of the FM
    // channels, because the channel is found by subtraction: 378 gives channel 0, and 384 gives
    // channel 6, the first local turn.
    kTranslateFirst = 378,  // Translate Local X .. World Z
    kRotateFirst = 384,     // Rotate Local X .. World Z
    kRotateLast = 389,
    kGooSetWarb = 431,
    kGooSetFreeze = 432,
    kGooMelt = 433,
    kLaunchShrapnel = 469,
    kFastVisible = 503,
    kFastInvisible = 504,
    kCameraCollideOff = 520,
    kCameraCollideOn = 521,
    kPlatformPause = 537,
    kPlatformUnpause = 538,
};

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr uint32_t kScenePG12 = 0x50473132;  // 'PG12'

// Switching collision on also refreshes the bound at the model's present position, so that checks
// do not start with a bound left from an earlier place. Without a model or a bound callback only
// chkby changes.
void setCollision(xEnt* ent, bool on)
{
    ent->chkby = on ? 0x18 : 0;
    if (on && ent->bupdate && ent->model) ent->bupdate(ent, &xModelGetFrame(ent->model)->pos);
}

// Blend time for the drive calls. A missing array or a zero becomes 1e-5, so the drive never gets
// an exact zero; a negative value passes through unchanged.
float blendOf(const float* p) { return p && p[0] != 0.0f ? p[0] : 1e-5f; }

// The skate park's bumpers and flippers flash, sound and rumble when run.
void bumperEffect(zPlatform* plat)
{
    static const uint32_t kBumper = xStrHash("skatepark_bumper");
    static const uint32_t kFlipper = xStrHash("skatepark_flipper");
    xEnt& ent = plat->ent;
    zScene* s = zSceneGetCurrent();
    // run() calls this for every subtype that reaches its motion, so the scene and the model's
    // hash pick out the few platforms that get the effect.
    if (!s || s->id != kScenePG12 || !ent.asset || !ent.model) return;
    const uint32_t info = ent.asset->modelInfoID;
    if (info != kBumper && info != kFlipper) return;
    xVec3 pos = xModelGetFrame(ent.model)->pos;
    if (info == kBumper) {
        // Each draw is named so the order of the draws does not depend on the
        // compiler's order of evaluating arguments.
        float u = xurand();
        float size = 3.0f + 4.0f * xurand();
        const float intensity = 0.5f + 0.5f * xurand();
        xScrFXGlareAdd(&pos, 0.5f + 0.5f * u, intensity, size, 1.0f, 0.7f, 0.5f, 1.0f, nullptr);
        u = xurand();
        const float v = xurand();
        // Drawn in the order blue, green, red but passed on as red, green, blue; reordering these
        // would change which draw feeds which colour.
        const float b = xurand(), g = xurand(), r = xurand();
        size = 3.0f + xurand();
        xScrFXGlareAdd(&pos, 0.5f * u, 0.8f * v, size, r, g, b, 1.0f, nullptr);
    }
    // Reached by both models: the flipper skips the two glares but shares the sound and the
    // rumble.
    xSndPlay3D(xStrHash("Check1"), 0.77f, 0.0f, 128, 0, &pos, 0.0f, SND_CAT_GAME, 0.0f);
    zRumbleStartDistance(globals.activePadIndex, 10.0f * xurand(), 48.0f, 7, 0.35f);
}

// Reads p without a null check in the paddle's case, so the caller passes its zero-filled
// substitute when the event has no parameters. Breakaway, FM and paddle platforms return early and
// never start their entity motion here.
void run(zPlatform* plat, const float* p)
{
    xEnt& ent = plat->ent;
    switch (ent.subtype) {
    case ZPLATFORM_BREAKAWAY:
        // A floor already breaking, falling or landed ignores the event, so a repeated run does
        // not restart the trembling.
        if (plat->state == ZPLATFORM_BA_IDLE || plat->state == ZPLATFORM_BA_SNEAKED) {
            plat->state = ZPLATFORM_BA_BREAKING;
            zPlatformTrembleOnBreak(plat);
        }
        return;
    // Only lifts the pause that kStop sets; the channels themselves are started by the translate
    // and rotate events.
    case ZPLATFORM_FM: plat->pflags &= uint16_t(~ZPLATFORM_FM_PAUSED); return;
    case ZPLATFORM_PADDLE: zPlatformPaddleRun(plat, p); return;
    default: break;
    }
    bumperEffect(plat);
    // A mechanism that has finished in either end state is reset before it runs again; one in
    // mid-move carries on from where it is.
    if (plat->motion.type == k_XENTMOTIONTYPE_MECH &&
        (plat->motion.mech.state == k_XENTMECH_DONE || plat->motion.mech.state == k_XENTMECH_UNDONE))
        xEntMotionReset(&plat->motion, zSceneGetCurrent());
    xEntMotionRun(&plat->motion);
}

// Without a time the scale jumps at once and any ramp under way is cancelled; the paused scale is
// 1e-6, not zero. With a time only the step per update is set: t = 20 gives -0.05 for a pause and
// +0.05 for a resume.
void pause(zPlatform* plat, const float* p, bool resume)
{
    if (plat->ent.subtype == ZPLATFORM_BREAKAWAY) return;
    const float t = p ? p[0] : 0.0f;
    if (t == 0.0f) {
        plat->speed = resume ? 1.0f : 1e-6f;
        plat->speedChange = 0.0f;
    } else {
        plat->speedChange = (resume ? 1.0f : -1.0f) / t;
    }
}

}  // namespace

// The speed stops at zero, so a negative delta can slow the platform but not reverse it: speed 2
// with delta -3 gives 0. It writes the move-point fields without checking the motion's type, which
// is left to the caller.
void xEntMPAccelerate(xEntMotion* motion, float delta)
{
    motion->mp.speed = std::fmax(motion->mp.speed + delta, 0.0f);
}

// Returns 1 for every event, including those it ignores. The cast relies on the entity being the
// platform's first member.
int32_t zPlatformEventCB(xBase*, xBase* to, uint32_t toEvent, const float* p, xBase* widget)
{
    zPlatform* plat = reinterpret_cast<zPlatform*>(to);
    xEnt* ent = &plat->ent;
    // Stands in for missing parameters where entries are read directly; four entries cover the
    // highest index used, params[3]. Helpers that must tell "no parameters" from zeros get the raw
    // p instead.
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float* params = p ? p : zero;
    switch (toEvent) {
    case kVisible:
    case kFastVisible: zEntEventShow(ent, p); break;
    case kInvisible:
    case kFastInvisible: zEntEventHide(ent, p); break;
    case kCollisionVisibleOn:
        zEntEventShow(ent, p);
        setCollision(ent, true);
        break;
    case kCollisionOn: setCollision(ent, true); break;
    case kCollisionVisibleOff:
        zEntEventHide(ent, p);
        setCollision(ent, false);
        break;
    case kCollisionOff: setCollision(ent, false); break;
    case kReset: zPlatform_Reset(plat, zSceneGetCurrent()); break;
    case kToggle: plat->pflags ^= ZPLATFORM_ON; break;
    case kOn: plat->pflags |= ZPLATFORM_ON; break;
    case kOff: plat->pflags &= uint16_t(~ZPLATFORM_ON); break;
    case kRun: run(plat, params); break;
    case kStop:
        if (ent->subtype == ZPLATFORM_FM)
            plat->pflags |= ZPLATFORM_FM_PAUSED;
        else
            xEntMotionStop(&plat->motion);
        break;
    case kMount:
        // Only an entity can carry the platform.
        if (widget && (widget->flags & XBASE_ENTITY))
            xEntDriveMount(&plat->drive, reinterpret_cast<xEnt*>(widget), blendOf(p), nullptr);
        break;
    case kDismount:
        // The widget only has to be present; it is not compared with the entity that currently
        // carries the platform.
        if (widget) xEntDriveDismount(&plat->drive, blendOf(p));
        break;
    case kSetSpeed:
        // Speed and acceleration apply to move-point followers alone, since both change the
        // move-point part of the motion.
        if (ent->subtype == ZPLATFORM_MP) xEntMPSetSpeed(&plat->motion, params[0]);
        break;
    case kAccelerate:
        if (ent->subtype == ZPLATFORM_MP) xEntMPAccelerate(&plat->motion, params[0]);
        break;
    case kForward:
        if (ent->subtype == ZPLATFORM_MECH) xEntMechForward(&plat->motion);
        break;
    case kReverse:
        if (ent->subtype == ZPLATFORM_MECH) xEntMechReverse(&plat->motion);
        break;
    case kSetAsSkydome: xSkyDome_AddEntity(ent, int32_t(params[0]), int32_t(params[1])); break;
    case kSetAsGoo: zGooAdd(ent, params[0], int32_t(params[1])); break;
    case kSetUpdateDistance: zEntEventSetUpdateDistance(ent, p); break;
    case kGooSetWarb: zFXGooEventSetWarb(ent, params); break;
    case kGooSetFreeze: zFXGooEventSetFreezeDuration(ent, params[0]); break;
    case kGooMelt: zFXGooEventMelt(ent); break;
    case kLaunchShrapnel: zEntEventLaunchShrapnel(ent, widget); break;
    case kCameraCollideOff: zCollGeom_CamDisable(ent); break;
    case kCameraCollideOn: zCollGeom_CamEnable(ent); break;
    case kPlatformPause: pause(plat, p, false); break;
    case kPlatformUnpause: pause(plat, p, true); break;
    default:
        if (toEvent >= kAnimFirst && toEvent <= kAnimLast) {
            zEntAnimEvent(&plat->ent, toEvent, p);
        } else if (toEvent >= kTranslateFirst && toEvent < kRotateFirst) {
            // With no parameters the zero array gives a total time of 0, which zPlatFM_EventSetup
            // rejects, so no channel starts. It also ignores a channel that is still running.
            if (ent->subtype == ZPLATFORM_FM) zPlatFM_EventSetup(plat, params, int32_t(toEvent - kTranslateFirst));
        } else if (toEvent >= kRotateFirst && toEvent <= kRotateLast) {
            if (ent->subtype == ZPLATFORM_FM) {
                // Only the first entry is an angle, and the FM update turns the matrix in radians;
                // the total, speed-up and slow-down times are copied as they are. A turn of 90
                // degrees arrives as about 1.571.
                const float turned[4] = {params[0] * kDegToRad, params[1], params[2], params[3]};
                // Subtracts the first translate event, not the first rotate event, so that turns
                // land on channels 6 to 11: event 385 becomes channel 7, the local Y axis.
                zPlatFM_EventSetup(plat, turned, int32_t(toEvent - kTranslateFirst));
            }
        }
        break;
    }
    return 1;
}
