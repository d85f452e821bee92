// The rolling-ball ride: the scene's "BOULDER_VEHICLE" boulder becomes a ball
// the pad pushes around relative to the camera, the player riding inside it.
// While it runs the player's update and move hooks are the ride's.
#include <cmath>

#include "engine/entity/xEntFrame.h"
#include "engine/shadow/xShadow.h"
#include "game/camera/zCamera.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zEntPickup.h"

xEnt* boulderVehicle = nullptr;
int32_t boulderRollShouldStart = 0;
int32_t boulderRollShouldEnd = 0;
int32_t gFloskBall = 0;

namespace {
constexpr uint32_t kPadRight = 0x20, kPadLeft = 0x80, kPadDown = 0x40, kPadUp = 0x10;
constexpr float kPushPerFrame = 0.15f;

xVec3 Flat(xVec3 v, const xVec3& fallback)
{
    v.y = 0.0f;
    const float l = v.length();
    return l > 1e-5f ? v * (1.0f / l) : fallback;
}
}  // namespace

uint32_t zEntPlayer_setBoulderMode(uint32_t on)
{
    boulderRollShouldStart = on ? 1 : 0;
    boulderRollShouldEnd = on ? 0 : 1;
    return on ? 1 : 0;
}

void getPadDefl(const int8_t stick[2], xVec2* out)
{
    *out = {0.0f, 0.0f};
    const int32_t x = stick[0], y = stick[1];
    const float span = float(127 - globals.AnalogMin);
    if (x > 45 && x < globals.AnalogMax) out->x = span != 0.0f ? float(x - 45) / span : 1.0f;
    else if (x > 45) out->x = 1.0f;
    else if (x < -45 && x > -127) out->x = span != 0.0f ? float(x + 45) / span : -1.0f;
    else if (x <= -127) out->x = -1.0f;
    if (y > 45 && y < 127) out->y = float(y - 45) / 82.0f;
    else if (y >= 127) out->y = 1.0f;
    else if (y < -45 && y > -127) out->y = float(y + 45) / 82.0f;
    else if (y <= -127) out->y = -1.0f;
}

void zEntPlayer_BoulderVehicleUpdate(xEnt* ent, xScene* sc, float dt)
{
    gFloskBall = 1;
    zEntPlayer_PredictionUpdate(ent, dt);
    if (ent->frame) ent->frame->oldmat.pos = ent->frame->mat.pos;
    const uint8_t chk = ent->collis ? ent->collis->checkMask : 0;
    const uint8_t pen = ent->collis ? ent->collis->penMask : 0;
    auto restore = [&] {
        if (ent->collis) ent->collis->checkMask = chk, ent->collis->penMask = pen;
    };
    if (ent->collis) ent->collis->checkMask = ent->collis->penMask = 0;

    xEntBoulder* ball = reinterpret_cast<xEntBoulder*>(boulderVehicle);
    if (!ball || globals.controlOffMask) {
        restore();
        BoulderRollDoneCB(nullptr, nullptr, ent);
        zEntPlayer_Update(ent, sc, dt);
        return;
    }

    bvTimeToIdle -= dt;
    xVec2 d = {0.0f, 0.0f};
    if (globals.activePad) {
        const int8_t stick[2] = {globals.activePad->stickX, globals.activePad->stickY};
        getPadDefl(stick, &d);
    }
    const uint32_t held = zEntPlayer_PadHeld();
    if (held & kPadRight) d.x = 1.0f;
    if (held & kPadLeft) d.x = -1.0f;
    if (held & kPadDown) d.y = 1.0f;
    if (held & kPadUp) d.y = -1.0f;
    const xMat4x3* pm = zEntPlayer_ModelMat();
    const xVec3 right = Flat(globals.camera.mat.right, pm ? pm->right : xVec3{1, 0, 0});
    const xVec3 fwd = Flat(globals.camera.mat.at, pm ? pm->at : xVec3{0, 0, 1});
    ball->vel += right * (-kPushPerFrame * d.x * 60.0f * dt) + fwd * (-kPushPerFrame * d.y * 60.0f * dt);

    if (globals.playerVisible) xEntShow(&ball->ent);
    else xEntHide(&ball->ent);
    // The ball's own frame, with a collision record of its own for the ride.
    xEntCollis rideCollis = {};
    xEntCollis* ballCollis = ball->ent.collis;
    if (ballCollis) rideCollis = *ballCollis;
    ball->ent.collis = ballCollis ? &rideCollis : nullptr;
    xEntBoulder_Update(&ball->ent, sc, dt);
    ball->ent.collis = ballCollis;

    if (ball->vel.length2() > 4.0f) bvTimeToIdle = 2.0f;

    // The player rides at the ball's centre.
    if (ent->frame && ball->ent.model && ball->ent.model->mat) {
        ent->frame->mat.pos = *xBoundCenter(&ball->ent.bound);
        if (xMat4x3* m = zEntPlayer_ModelMat()) m->pos = ent->frame->mat.pos;
    }
    zEntPlayerCollTrigger(ent, sc);
    float angle = 0.0f, mag = 0.0f;
    DampenControls(&angle, &mag, d.x, d.y);
    if (const zPlayerSettings* ps = globals.playerSettings)
        globals.moveMode = mag <= ps->MoveSpeed[3] ? 0 : mag < ps->MoveSpeed[4] ? 1 : 2;
    ent->move = zEntPlayer_BoulderVehicleMove;
    zCameraSetPlayerVel(&ball->vel);
    if (pm) globals.lastCameraMat = *pm;

    restore();
    if (BoulderRollDoneCheck()) {
        BoulderRollDoneCB(nullptr, nullptr, ent);
        zEntPlayer_Update(ent, sc, dt);
        return;
    }
    zEntPickup_CheckAllPickupsAgainstPlayer(sc, dt);
}

void zEntPlayer_BoulderVehicleMove(xEnt*, xScene*, float, xEntFrame* frame)
{
    if (frame) frame->mode = 0x30000;
}

void zEntPlayer_BoulderVehicleRender(xEnt*)
{
    if (boulderVehicle) xShadow_ListAdd(boulderVehicle);
}

int32_t BoulderVEventCB(xBase*, xBase*, uint32_t event, const float*, xBase*)
{
    constexpr uint32_t kEventKill = 37, kEventHit = 58;
    if (event == kEventKill || event == kEventHit) zEntPlayer_setBoulderMode(0);
    // The boulder's own handling comes with the boulders.
    return 1;
}
