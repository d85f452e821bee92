/*
 * Drives the game camera once per frame. zCameraUpdate tries the modes in a fixed order (cutscene,
 * conversation, reward, fly-through, stopped tracking) and the first that claims the frame
 * returns; otherwise followCamera works out distance, height, yaw and pitch goals and passes them
 * to the engine camera. The setters mostly change file-level state that the next update reads, so
 * their effect shows a frame later. Cutscenes and conversations save the whole camera on entry and
 * put it back when they end.
 */
#include "game/camera/zCamera.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/cutscene/xCutscene.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "game/camera/zCameraFly.h"
#include "game/camera/zCameraTweak.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "platform/camera/iCamera.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDeg = kPi / 180.0f;

}  // namespace

// Bit 0 is the player's near or far choice, bit 1 is set while the scene forces near. Any non-zero
// value counts as near, so a far choice of 0 becomes 2 in a forced scene and is 0 again
// afterwards.
uint32_t zcam_near = 0;
int32_t zcam_bbounce = 0, zcam_lbbounce = 0;
int32_t zcam_longbounce = 0, zcam_highbounce = 0;
int32_t zcam_convers = 0, zcam_lconvers = 0;
int32_t zcam_cutscene = 0;
int32_t zcam_reward = 0;
int32_t zcam_fly = 0, zcam_flypaused = 0;
xVec3* zcam_playervel = nullptr;
float zcam_mintgtheight = -1e38f;
float zcam_overrot_tmr = 0.0f;
float zcam_fovcurr = XCAM_DEFAULT_FOV, zcam_fovdest = XCAM_DEFAULT_FOV;
// Borrowed, not copied: the position is read from the asset on every frame of the move, so the
// asset must outlive it.
const xCamAsset* zcam_dest = nullptr;
xQuat zcam_quat = {{0.0f, 0.0f, 0.0f}, 1.0f};
// Time left and full length of the conversation move.
float zcam_tmr = 0.0f, zcam_ttm = 0.0f;
// Two records, so that a cutscene starting during a conversation does not overwrite the camera the
// conversation has to return to.
xCamera zcam_backupcam, zcam_backupconvers;

float zcam_pad_pyaw_scale = 0.18124573f, zcam_pad_pitch_scale = 0.01923077f;
float zcam_near_d = 3.0f, zcam_near_h = 1.8f, zcam_near_pitch = 10.0f * kDeg;
float zcam_far_d = 5.0f, zcam_far_h = 3.0f, zcam_far_pitch = 15.0f * kDeg;
float zcam_above_d = 0.2f, zcam_above_h = 2.2f, zcam_above_pitch = 70.0f * kDeg;
float zcam_below_d = 0.6f, zcam_below_h = 0.2f, zcam_below_pitch = -70.0f * kDeg;
float zcam_highbounce_d = 0.2f, zcam_highbounce_h = 5.0f, zcam_highbounce_pitch = 89.0f * kDeg;
float zcam_wall_d = 7.5f, zcam_wall_h = 2.0f, zcam_wall_pitch = 18.0f * kDeg;
float zcam_overrot_min = 25.0f * kDeg, zcam_overrot_mid = 90.0f * kDeg, zcam_overrot_max = 170.0f * kDeg;
float zcam_overrot_rate = 0.1f;
float zcam_overrot_tstart = 1.5f, zcam_overrot_tend = 2.5f;
float zcam_overrot_velmin = 3.0f, zcam_overrot_velmax = 5.0f;
float zcam_overrot_tmanual = 1.5f;
float gSkipTimeFlythrough = 1.0f;

float rewardMove, rewardMoveSpeed, rewardZoomSpeed, rewardZoomAmount, rewardTiltTime, rewardTiltAmount;

namespace {

// One bit per owner that has stopped tracking; the camera follows again once the last bit is
// cleared.
uint32_t stop_track = 0;
bool input_enabled = true;
bool lassocam_enabled = false;
float lassocam_factor = 1.0f;
int32_t wall_jump_enabled = 0;  // 0 off, 3 starting, 2 running, 1 ending
xVec3 wall_jump_view = {0.0f, 0.0f, 1.0f};
// mvtm and lktm are the times given to the move and the look. A change of framing raises them to
// 0.3 and they run back down to 0.1 with dt.
float mvtm = 0.1f, lktm = 0.1f, pitch_s = 0.0f;
bool sConversBackedUp = false;

// The right stick beyond its dead zone, capped: -78 to 78.
constexpr int kStickDead = 32, kStickFull = 110;
constexpr float kStickSteps = 60.0f;

// Packs the first letter into the top byte: "QH02" gives 0x51483032.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

// Without a scene the id is 0, which matches none of the listed codes.
uint32_t sceneId() { return globals.sceneCur ? globals.sceneCur->id : 0; }

bool sceneIn(std::initializer_list<uint32_t> ids) {
    const uint32_t id = sceneId();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Scenes where the near setting is forced and the Z trigger does nothing.
bool nearForcedScene() {
    return sceneIn({fourcc("QH02"), fourcc("QH03"), fourcc("QH04"), fourcc("QH06"), fourcc("QH07"),
                    fourcc("QH08"), fourcc("QH09"), fourcc("QH10")});
}

// The dead zone is subtracted, so the result grows from 1 instead of jumping: 32 gives 0, 33 gives
// 1, and 110 or more gives 78. Widening to int first lets -128 be negated.
float stickSteps(int8_t v) {
    const int a = std::abs(int(v));
    if (a <= kStickDead) return 0.0f;
    return float(v > 0 ? 1 : -1) * float(std::min(a, kStickFull) - kStickDead);
}

// A high bounce wins over a wall jump, and the wall values apply just in the running state, not
// while it starts or ends.
float currentDistance() {
    if (zcam_highbounce) return zcam_highbounce_d;
    if (wall_jump_enabled == 2) return zcam_wall_d;
    return zCameraTweakGlobal_GetD();
}

float currentHeight() {
    if (zcam_highbounce) return zcam_highbounce_h;
    if (wall_jump_enabled == 2) return zcam_wall_h;
    return zCameraTweakGlobal_GetH();
}

float currentPitch() { return zcam_highbounce ? zcam_highbounce_pitch : zCameraTweakGlobal_GetPitch(); }

// Runs from 0 to 1 with a gentle start and a flat end: 0.5 gives 0.5625, and the slope at 1 is 0.
float easeInOut(float x) { return x * (0.5f + 2.0f * x - 1.5f * x * x); }

const xMat4x3* playerFrame(const xCamera* cam) {
    const xEnt* player = zEntPlayer_Entity();
    if (player && player->model && player->model->mat) return player->model->mat;
    return cam->tgt_mat;
}

void restoreFrom(xCamera* cam, const xCamera* backup) {
    if (cam == &globals.camera) {
        zCameraFlyRestoreBackup(backup);
        return;
    }
    // Another camera record than the main one: the same fields by hand.
    const xCamera keep = *cam;
    *cam = *backup;
    // What ties the record to its live target, scene and low-level camera must survive the copy.
    // The field of view is kept too, which is why the callers set it themselves afterwards.
    cam->base = keep.base;
    cam->lo_cam = keep.lo_cam;
    cam->tgt_mat = keep.tgt_mat;
    cam->tgt_omat = keep.tgt_omat;
    cam->tgt_bound = keep.tgt_bound;
    cam->scene = keep.scene;
    cam->tran_accum = keep.tran_accum;
    cam->fov = keep.fov;
    for (int i = 0; i < 12; ++i) cam->frustplane[i] = keep.frustplane[i];
}

// Undoes a fly-through in one go: player control, letterbox, camera and field of view.
// zcam_backupcam must still hold the view from before the flight.
void endFlyThrough(xCamera* cam) {
    zcam_fly = 0;
    zcam_flypaused = 0;
    zEntPlayerControlOn(ZCAM_PLAYER_CONTROL_OWNER);
    xScrFxLetterbox(0);
    restoreFrom(cam, &zcam_backupcam);
    zcam_flyasset_current = 0;
    xCameraSetFOV(cam, XCAM_DEFAULT_FOV);
}

void chooseRewardValues() {
    if (!zcam_near) {
        rewardMove = 1.5f, rewardMoveSpeed = 1.1f, rewardZoomSpeed = 5.9f, rewardZoomAmount = 100.0f;
        rewardTiltTime = 1.5f, rewardTiltAmount = -0.2f;
    } else if (gCurrentPlayer == 1) {
        rewardMove = 1.6f, rewardMoveSpeed = 0.68f, rewardZoomSpeed = 7.1f, rewardZoomAmount = 108.0f;
        rewardTiltTime = 1.0f, rewardTiltAmount = -0.25f;
    } else {
        rewardMove = 1.3f, rewardMoveSpeed = 0.68f, rewardZoomSpeed = 7.1f, rewardZoomAmount = 108.0f;
        rewardTiltTime = 1.5f, rewardTiltAmount = -0.22f;
    }
}

void zCameraRewardUpdate(xCamera* cam, float dt) {
    xCameraUpdate(cam, dt);
    chooseRewardValues();
    const xMat4x3* player = playerFrame(cam);
    if (player) {
        xVec3 aim = player->pos;
        aim.y -= 0.7f;
        // The approach and zoom are asked for just while the player is farther off than
        // rewardMove, so the camera stops short of the player; the tilt below is asked for every
        // frame.
        if (xVec3Dist(&cam->mat.pos, &player->pos) > rewardMove) {
            xCameraMove(cam, aim, rewardMoveSpeed * dt);
            xCameraFOV(cam, rewardZoomAmount, rewardZoomSpeed, dt);
        }
    }
    xCameraLookYPR(cam, 0, cam->yaw_cur, rewardTiltAmount, cam->roll_cur, rewardTiltTime, 0.1f, 0.1f);
}

// Moves the camera toward zcam_dest by blending from wherever it is now, so no start pose has to
// be stored. With no destination or no time left, the camera stays put.
void zCameraConversUpdate(xCamera* cam, float dt) {
    if (!zcam_dest || !(zcam_tmr > 0.0f)) {
        zcam_tmr = 0.0f;
        return;
    }
    const xCamAsset* d = zcam_dest;
    // A frame longer than the time left would overshoot, so it takes the destination's pose
    // directly.
    if (dt / zcam_tmr <= 1.0f) {
        const float e0 = easeInOut(1.0f - zcam_tmr / zcam_ttm);
        const float e1 = easeInOut(1.0f - (zcam_tmr - dt) / zcam_ttm);
        // Turns eased progress into a share of the way still to go. With 1 of 2 seconds left and
        // dt 0.5, progress goes from 0.5625 to about 0.867, so this frame covers 0.305 / 0.4375,
        // about 0.70 of the rest.
        const float t = e0 < 1.0f ? (e1 - e0) / (1.0f - e0) : 1.0f;
        xQuat from, to;
        xQuatFromMat(&from, &cam->mat);
        xQuatSlerp(&to, &from, &zcam_quat, t);
        xMat3x3 r;
        xQuatToMat(&to, &r);
        cam->mat.right = r.right;
        cam->mat.up = r.up;
        cam->mat.at = r.at;
        xVec3Lerp(&cam->mat.pos, &cam->mat.pos, &d->pos, t);
        zcam_fovcurr = zcam_fovcurr * (1.0f - t) + zcam_fovdest * t;
    } else {
        cam->mat.right = d->right;
        cam->mat.up = d->up;
        cam->mat.at = d->at;
        cam->mat.pos = d->pos;
        zcam_fovcurr = d->fov;
    }
    zcam_tmr = std::max(0.0f, zcam_tmr - dt);
}

// Goals with the stick leaning the view, the lasso tightening it, or a bounce
// framing the player from above.
void zCameraFreeLookSetGoals(xCamera* cam, float& d, float& h, float& pitch, float dt) {
    if (!zcam_bbounce) {
        d = currentDistance();
        h = currentHeight();
        pitch = currentPitch();
        if (lassocam_enabled && !stop_track) {
            // A factor of 1 keeps the normal framing and 0 gives the near one: distance 5 with
            // near 3 and factor 0.5 becomes 4. The return leaves out the stick's lean.
            const float f = lassocam_factor;
            d = f * (d - zcam_near_d) + zcam_near_d;
            h = f * (h - zcam_near_h) + zcam_near_h;
            pitch = f * (pitch - zcam_near_pitch) + zcam_near_pitch;
            return;
        }
        const float p = pitch_s;
        // A lean at or below zero swings toward the view from above, one above
        // zero toward the view from below, its pitch eased in by the cube.
        if (p <= 0.0f) {
            d += (zcam_above_d - d) * -p;
            h += (zcam_above_h - h) * -p;
            pitch += (zcam_above_pitch - pitch) * -p;
        } else {
            d += (zcam_below_d - d) * p;
            h += (zcam_below_h - h) * p;
            pitch += (zcam_below_pitch - pitch) * (p * p * p);
        }
        lktm = std::max(0.1f, lktm - dt);
        return;
    }
    if (zcam_highbounce) {
        d = currentDistance();
        h = currentHeight();
        pitch = currentPitch();
        return;
    }
    if (zcam_near) {
        d = 3.5f;
        h = 2.4f;
    } else {
        d = currentDistance();
        h = currentHeight();
    }
    // Pitch runs from 20 degrees to 40 as the player's velocity turns against the view direction.
    // Moving along the view or across it leaves c at 0; moving straight against it gives 1.
    if (zcam_longbounce && zcam_near) {
        float c = 0.0f;
        if (zcam_playervel) {
            xVec3 v;
            // A zero velocity has no direction to normalize, so c stays 0.
            if (xVec3Length(zcam_playervel) > 0.0f) {
                xVec3Normalize(&v, zcam_playervel);
                c = -std::min(0.0f, xVec3Dot(&cam->mat.at, &v));
            }
        }
        pitch = 20.0f * kDeg + 20.0f * kDeg * c;
    } else {
        pitch = zcam_near ? 40.0f * kDeg : 30.0f * kDeg;
    }
}

// Swings the camera behind a player who keeps running across the view. The turn goes into yaw for
// this frame and into the camera's current and goal angle alike, which leaves the gap between
// those two unchanged.
void overRotate(xCamera* cam, const xVec3& tran, float rigid, float& yaw, float dt) {
    const xMat4x3* tgt = cam->tgt_mat;
    const xMat4x3* old = cam->tgt_omat;
    // dt is a divisor below, and a camera already moving rigidly with the target is not turned.
    if (dt <= 1e-5f || !tgt || !old || rigid >= 0.9999f) return;
    // Movement added through zCameraTranslate is taken out so that it does not count as running
    // speed.
    const xVec3 move = tgt->pos - old->pos - tran;
    const xVec3 vel = {move.x / dt, 0.0f, move.z / dt};
    const float v = xsqrt(vel.x * vel.x + vel.z * vel.z);
    const xVec3 c = {tgt->pos.x - cam->mat.pos.x, 0.0f, tgt->pos.z - cam->mat.pos.z};
    const float clen = xsqrt(c.x * c.x + c.z * c.z);
    // A negative timer, left by the stick, counts up even while the player stands still.
    if (v > zcam_overrot_velmin || zcam_overrot_tmr < 0.0f) {
        zcam_overrot_tmr += dt;
    } else {
        // Capping at the end time keeps a long run from storing up delay: from 2.5, one second of
        // slow movement brings the timer to 1.5, where the turning stops.
        if (zcam_overrot_tmr > 0.0f) zcam_overrot_tmr = std::min(zcam_overrot_tmr, zcam_overrot_tend);
        zcam_overrot_tmr = std::max(0.0f, zcam_overrot_tmr - dt);
    }
    if (!(zcam_overrot_tmr > zcam_overrot_tstart && clen > 1.2f && v > zcam_overrot_velmin)) return;
    // The angle between the line from camera to player and the direction of running: 0 is straight
    // away from the camera. The checks above keep the divisor above zero, and the clamp keeps
    // rounding from pushing the cosine out of range.
    const float theta = xacos(std::clamp((c.x * vel.x + c.z * vel.z) / (clen * v), -1.0f, 1.0f));
    if (!(theta > zcam_overrot_min && theta < zcam_overrot_max)) return;
    // Rises from 0 at 25 degrees to 1 at 90 and falls to 0 at 170, so 57.5 and 130 degrees both
    // give 0.5. Running straight away from the camera or straight at it causes no turn.
    const float angleW = theta <= zcam_overrot_mid ? (theta - zcam_overrot_min) / (zcam_overrot_mid - zcam_overrot_min)
                                                  : (zcam_overrot_max - theta) / (zcam_overrot_max - zcam_overrot_mid);
    const float speedW = std::clamp((v - zcam_overrot_velmin) / (zcam_overrot_velmax - zcam_overrot_velmin), 0.0f, 1.0f);
    const float timeW =
        std::clamp((zcam_overrot_tmr - zcam_overrot_tstart) / (zcam_overrot_tend - zcam_overrot_tstart), 0.0f, 1.0f);
    // With the timer at 2.0, speed 4 and an angle of 90 degrees the weights are 0.5, 0.5 and 1,
    // which gives a turn of 0.025 radians.
    float turn = timeW * zcam_overrot_rate * speedW * angleW;
    if (lassocam_enabled) turn *= 0.2f;
    // The sign of the cross product tells on which side of the view line the player is running.
    if (c.z * vel.x - c.x * vel.z <= 0.0f) turn = -turn;
    yaw += turn;
    cam->pcur += turn;
    cam->pgoal += turn;
}

// The ordinary camera behind the player. The steps depend on their order: the target's height is
// changed for the calculation and put back at the end, and stick and swing settle the yaw before
// the goals are handed over.
void followCamera(xCamera* cam, const xVec3& tran, float dt) {
    xMat4x3* tgt = cam->tgt_mat;
    xMat4x3* old = cam->tgt_omat;
    // 1. A target below the lowest height is followed as if at that height.
    const float tgtY = tgt ? tgt->pos.y : 0.0f, oldY = old ? old->pos.y : 0.0f;
    if (tgt && tgt->pos.y < zcam_mintgtheight) {
        const float lift = zcam_mintgtheight - tgt->pos.y;
        tgt->pos.y += lift;
        // Raising the old position by the same amount keeps the difference between the two, from
        // which movement is measured.
        if (old) old->pos.y += lift;
    }

    // 2. Looking nearly straight down, or standing nearly on the target, the
    // camera moves with it rigidly.
    float rigid = 0.0f;
    if (tgt) {
        // 1.2217305 is 70 degrees in radians, so f1 goes from 0 at a pitch of 70 degrees to 1 at
        // 80, up or down.
        const float f1 = std::clamp(5.729578f * (std::fabs(cam->pitch_cur) - 1.2217305f), 0.0f, 1.0f);
        const float dx = cam->mat.pos.x - tgt->pos.x, dz = cam->mat.pos.z - tgt->pos.z;
        // Goes from 0 at a horizontal distance of 1.2 to 1 at 0.6; at 0.9 it is 0.5.
        const float f2 = std::clamp(1.6666666f * (1.2f - xsqrt(dx * dx + dz * dz)), 0.0f, 1.0f);
        rigid = std::max(f1, f2);
        if (rigid != 0.0f && old) {
            // tran is already in the camera's position, so it is subtracted here to avoid applying
            // it twice.
            cam->mat.pos += (tgt->pos - old->pos - tran) * rigid;
            cam->omat.pos = cam->mat.pos;
        }
    }

    // 3. Wall jumps start and end with a quick move.
    if (wall_jump_enabled == 3 || wall_jump_enabled == 1) {
        mvtm = lktm = 0.3f;
        // The starting state lasts a single call. The ending state is kept until the wall step
        // further down has settled the camera.
        if (wall_jump_enabled == 3) wall_jump_enabled = 2;
    }

    // 4. The Z trigger toggles near and far.
    const _tagxPad* pad = globals.activePad;
    const uint32_t pressed = pad ? pad->pressed : 0;
    if (!(pressed & ZCAM_NEAR_TOGGLE)) {
        // A bounce that began or ended since the last call restarts the move and drops the lean.
        if (zcam_bbounce != zcam_lbbounce) {
            mvtm = lktm = 0.3f;
            pitch_s = 0.0f;
        } else {
            mvtm = std::max(0.1f, mvtm - dt);
        }
    } else if (input_enabled && !(zcam_near & 2)) {
        // Flips bit 0 alone; the test above ignores the trigger while the scene forces near.
        zcam_near ^= 1;
        mvtm = lktm = 0.3f;
        pitch_s = 0.0f;
    }

    // 5. Goals.
    float d = currentDistance(), h = currentHeight(), yaw = cam->pcur;
    float pitch = zcam_near ? zcam_near_pitch : zcam_far_pitch;
    const bool lasso = lassocam_enabled && !stop_track;
    if (lasso) {
        d = lassocam_factor * (d - zcam_near_d) + zcam_near_d;
        h = lassocam_factor * (h - zcam_near_h) + zcam_near_h;
    }

    // 6, 7. The right stick turns the camera and leans it up or down.
    if (pad && input_enabled && !wall_jump_enabled) {
        const float sx = stickSteps(pad->cstickX);
        if (sx != 0.0f) {
            float turn = sx / kStickSteps * zcam_pad_pyaw_scale;
            if (lassocam_enabled) turn *= 0.2f;
            yaw += turn;
            cam->pcur += turn;
            cam->pgoal += turn;
            lktm = std::max(0.025f, lktm - dt);
            // Holds the automatic swing back after a manual turn: from -1.5 the timer needs 1.5
            // seconds to reach 0 and, if the player keeps running, another 1.5 before the swing
            // begins.
            zcam_overrot_tmr = -zcam_overrot_tmanual;
        }
    }
    // Cleared on every call, so the view levels out again once the stick is released.
    pitch_s = 0.0f;
    if (pad && input_enabled && !wall_jump_enabled && !zcam_highbounce) {
        const float sy = stickSteps(pad->cstickY);
        if (sy != 0.0f) {
            pitch_s = std::clamp(sy / kStickSteps * zcam_pad_pitch_scale, -1.0f, 1.0f);
            zcam_overrot_tmr = -zcam_overrot_tmanual;
        }
    }

    // 8. Running on, the camera swings round behind the player.
    overRotate(cam, tran, rigid, yaw, dt);

    // 9-11.
    zCameraFreeLookSetGoals(cam, d, h, pitch, dt);
    float lookYaw = cam->yaw_cur;
    // Aims at the target from the camera's present position; without a target the present yaw is
    // kept.
    if (tgt) lookYaw = xatan2(tgt->pos.x - cam->mat.pos.x, tgt->pos.z - cam->mat.pos.z);
    xCameraMove(cam, lasso ? XCAM_WORLD_YAW : XCAM_WORLD_YAW | XCAM_HOLD_YAW, d, h, yaw, mvtm, 0.0f, 0.0f);
    xCameraLookYPR(cam, 0, lookYaw, pitch, 0.0f, lktm, 0.0f, 0.0f);

    // 12. Along a wall.
    if (wall_jump_enabled == 2) {
        xCameraRotate(cam, wall_jump_view, 0.0f, 0.5f, 0.1f, 0.1f);
        cam->dcur = cam->dgoal;
        if (tgt) {
            // Behind the target along the wall, raised by half the height. The approach is limited
            // to 25 units per second.
            xVec3 point = tgt->pos - wall_jump_view * cam->dcur;
            point.y += 0.5f * h;
            xCameraMove(cam, point, 25.0f * dt);
        }
        cam->flags |= XCAM_WORLD_YAW;
    } else if (wall_jump_enabled == 1) {
        // Current values jump to their goals so that the follow camera starts without a leftover
        // from the wall framing.
        cam->dcur = cam->dgoal;
        cam->pcur = cam->pgoal;
        cam->hcur = cam->hgoal;
        wall_jump_enabled = 0;
    }

    // 13, 14.
    xCameraUpdate(cam, dt);
    // The next call takes its yaw from pcur, so with the lasso it has to start from the yaw chosen
    // here.
    if (lassocam_enabled) cam->pcur = yaw;
    // Recorded after its use above, so a change of bounce is noticed by one call.
    zcam_lbbounce = zcam_bbounce;
    // The lift was meant for the camera alone; without this the player's own matrix would stay
    // raised.
    if (tgt) tgt->pos.y = tgtY;
    if (old) old->pos.y = oldY;
}

}  // namespace

// Bounce and wall jump are cleared before the framing is read, since either would supply its own
// distance and height. Bit 0 of zcam_near is left alone, so the player's near or far choice
// survives a reset.
void zCameraReset(xCamera* cam) {
    zcam_bbounce = zcam_lbbounce = 0;
    zcam_longbounce = zcam_highbounce = 0;
    zcam_convers = zcam_lconvers = 0;
    zcam_fly = zcam_flypaused = 0;
    zcam_cutscene = 0;
    zcam_reward = 0;
    zcam_overrot_tmr = 0.0f;
    wall_jump_enabled = 0;
    lassocam_enabled = false;
    stop_track = 0;
    zcam_fovcurr = XCAM_DEFAULT_FOV;
    zcam_mintgtheight = -1e38f;
    xCameraSetFOV(cam, XCAM_DEFAULT_FOV);
    zCameraTweakGlobal_Update(0.0f);
    xCameraReset(cam, currentDistance(), currentHeight(), currentPitch());
    input_enabled = true;
}

void zCameraUpdate(xCamera* cam, float dt) {
    if (nearForcedScene()) zcam_near |= 2;
    else zcam_near &= ~2u;

    zCameraTweakGlobal_Update(dt);
    const xVec3 tran = cam->tran_accum;
    // Emptied before any mode can return, so movement gathered during a cutscene or conversation
    // does not reach a later follow frame.
    cam->tran_accum = {0.0f, 0.0f, 0.0f};

    xCutscene* csn = globals.activeCutsceneMgr ? globals.activeCutsceneMgr->csn : nullptr;
    // A cutscene runs from the moment it is loaded until its manager lets it go.
    if (csn && csn->Info && csn->Ready) {
        // Must come before the backup below: it restores the view from before the flight out of
        // zcam_backupcam, and that view is then saved for the cutscene.
        if (zcam_flypaused) endFlyThrough(cam);
        // Saved on the first cutscene frame alone; a later save would store the cutscene's own
        // view.
        if (!zcam_cutscene) {
            zcam_backupcam = *cam;
            zcam_cutscene = 1;
        }
        xCutscene_SetCamera(csn, cam);
        iCameraUpdatePos(cam->lo_cam, &cam->mat);
        return;
    }
    if (zcam_cutscene) {
        restoreFrom(cam, &zcam_backupcam);
        xCameraSetFOV(cam, XCAM_DEFAULT_FOV);
        zcam_cutscene = 0;
    }

    if (zcam_convers) {
        zCameraConversUpdate(cam, dt);
        iCameraUpdatePos(cam->lo_cam, &cam->mat);
        xCameraSetFOV(cam, zcam_fovcurr);
        zcam_lconvers = zcam_convers;
        return;
    }

    if (zcam_reward) {
        if (stop_track & CO_REWARDANIM) {
            zCameraRewardUpdate(cam, dt);
            return;
        }
        const float reach = zcam_near ? 12.14f : 33.9f;
        // Both sides are squared lengths. The near values 3.0 and 1.8 give 12.24 against 12.14,
        // the far values 5 and 3 give 34 against 33.9, so tracking stops once the camera has drawn
        // back to about its normal framing. The reward motion itself starts on the next update.
        if (cam->dcur * cam->dcur + cam->hcur * cam->hcur > reach) zCameraDisableTracking(CO_REWARDANIM);
    }

    if (zcam_fly) {
        if (zCameraFlyUpdate(cam, dt)) {
            iCameraUpdatePos(cam->lo_cam, &cam->mat);
            return;
        }
        if (!zcam_flypaused) zCameraFlyProcessStopEvent();
        if (globals.activeCutsceneMgr) {
            // With a cutscene manager active the flight is held instead of ended, so the player's
            // view and controls do not come back in the gap before the cutscene starts.
            zcam_flypaused = 1;
            return;
        }
        endFlyThrough(cam);
    }

    // Someone has stopped tracking: no new goals are set. For CO_OOB the engine camera still
    // finishes its running motion; for other owners the matrix is passed on as it stands.
    if (stop_track) {
        if (stop_track & CO_OOB) xCameraUpdate(cam, dt);
        else iCameraUpdatePos(cam->lo_cam, &cam->mat);
        return;
    }

    followCamera(cam, tran, dt);
}

void zCameraSetBbounce(int32_t on) { zcam_bbounce = on; }

void zCameraSetLongbounce(int32_t on) {
    // Long and high bounce exclude each other. Zeroing the remembered bounce makes a switch
    // between them during a bounce look like a new one, which restarts the move in followCamera.
    if (zcam_highbounce || zcam_longbounce != on) zcam_lbbounce = 0;
    zcam_longbounce = on;
    zcam_highbounce = 0;
}

void zCameraSetHighbounce(int32_t on) {
    if (zcam_longbounce || zcam_highbounce != on) zcam_lbbounce = 0;
    zcam_highbounce = on;
    zcam_longbounce = 0;
}

// Keeps the pointer, so the vector must stay valid until it is replaced or set to null.
void zCameraSetPlayerVel(xVec3* vel) { zcam_playervel = vel; }

void zCameraDisableTracking(uint32_t owner) { stop_track |= owner; }
void zCameraEnableTracking(uint32_t owner) { stop_track &= ~owner; }
uint32_t zCameraIsTrackingDisabled() { return stop_track; }

void zCameraDisableInput() { input_enabled = false; }
void zCameraEnableInput() { input_enabled = true; }

void zCameraDisableLassoCam() { lassocam_enabled = false; }
void zCameraEnableLassoCam() { lassocam_enabled = true; }
void zCameraSetLassoCamFactor(float f) { lassocam_factor = f; }
float zCameraGetLassoCamFactor() { return lassocam_factor; }

// A reward cannot begin while any owner has tracking stopped.
void zCameraSetReward(int32_t on) { zcam_reward = stop_track ? 0 : on; }

int32_t zCameraGetConvers() { return zcam_convers; }

void zCameraSetConvers(int32_t on) {
    xCamera* cam = &globals.camera;
    if (on) {
        // A second start keeps the camera of the first as the one to go back to.
        if (!zcam_convers) {
            zcam_backupconvers = *cam;
            sConversBackedUp = true;
        }
        zcam_convers = 1;
        zcam_dest = nullptr;
        zcam_tmr = 0.0f;
        return;
    }
    zcam_convers = 0;
    xCameraSetFOV(cam, XCAM_DEFAULT_FOV);
    zcam_fovcurr = XCAM_DEFAULT_FOV;
    // Ending a conversation that was never started resets the field of view but restores nothing,
    // as the backup would not hold a saved camera.
    if (sConversBackedUp) {
        sConversBackedUp = false;
        zCameraFlyRestoreBackup(&zcam_backupconvers);
        xCameraMove(cam, 0x2E, cam->dcur, cam->hcur, cam->pcur, 0.0f, 0.0f, 0.0f);
    }
}

// A time of zero or less means the asset's own transition time; if that is not positive either,
// the main camera cuts to the asset at once. Otherwise only the destination is set up here and
// zCameraConversUpdate does the moving.
void zCameraDoTrans(const xCamAsset* asset, float time) {
    if (!asset) return;
    zcam_dest = asset;
    if (time <= 0.0f) time = asset->trans_time;
    if (time > 0.0f) {
        xMat3x3 axes;
        xMat3x3Identity(&axes);
        axes.right = asset->right;
        axes.up = asset->up;
        axes.at = asset->at;
        xQuatFromMat(&zcam_quat, &axes);
        zcam_fovdest = asset->fov;
        zcam_tmr = zcam_ttm = time;
        return;
    }
    xCamera* cam = &globals.camera;
    cam->mat.right = asset->right;
    cam->mat.up = asset->up;
    cam->mat.at = asset->at;
    cam->mat.pos = asset->pos;
    zcam_fovcurr = zcam_fovdest = asset->fov;
    zcam_tmr = 0.0f;
}

void zCameraTranslate(xCamera* cam, float x, float y, float z) {
    const xVec3 v = {x, y, z};
    zCameraTranslate(cam, &v);
}

void zCameraTranslate(xCamera* cam, const xVec3* vec) {
    cam->mat.pos += *vec;
    // Recorded as well as applied, so that followCamera can tell this shift from the target's own
    // movement.
    cam->tran_accum += *vec;
}

void zCameraEnableWallJump(xCamera* cam, const xVec3& wallNormal) {
    // A wall jump already running is not restarted, though its view direction is still refreshed.
    if (wall_jump_enabled != 2) wall_jump_enabled = 3;
    const xVec3 up = {0.0f, 1.0f, 0.0f};
    xVec3 view;
    // The cross product lies level along the wall: a normal of (1, 0, 0) gives (0, 0, 1). The
    // normal must not be vertical, or the result has no length.
    xVec3Cross(&view, &wallNormal, &up);
    xVec3Normalize(&view, &view);
    // Of the two directions along the wall, takes the one nearer the present view, so the camera
    // does not swing right round.
    if (xVec3Dot(&view, &cam->mat.at) < 0.0f) view = -view;
    wall_jump_view = view;
}

void zCameraDisableWallJump(xCamera*) {
    // Only asks for the end; followCamera settles the camera and then switches the state off.
    if (wall_jump_enabled != 0) wall_jump_enabled = 1;
}

void zCameraMinTargetHeightSet(float h) { zcam_mintgtheight = h; }
void zCameraMinTargetHeightClear() { zcam_mintgtheight = -1e38f; }

int32_t zCamera_FlyOnly() {
    return sceneIn({fourcc("DY02"), fourcc("VG05"), fourcc("PG12"), fourcc("YR02"), fourcc("YR03"), fourcc("YR04")})
               ? 1
               : 0;
}
