// The rolling-ball ride: the scene's "BOULDER_VEHICLE" boulder becomes a ball
// the pad pushes around relative to the camera, the player riding inside it.
// While it runs the player's update and move hooks are the ride's.
#include <cmath>

#include "engine/entity/xEntFrame.h"
#include "engine/shadow/xShadow.h"
#include "game/camera/zCamera.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zEntPickup.h"

xEnt* boulderVehicle = nullptr;
int32_t boulderRollShouldStart = 0;
int32_t boulderRollShouldEnd = 0;
int32_t gFloskBall = 0;

namespace {
constexpr uint32_t kPadRight = 0x20, kPadLeft = 0x80, kPadDown = 0x40, kPadUp = 0x10;
constexpr float kPushPerFrame = 0.15f;
constexpr uint8_t kBaseBoulder = 47;
constexpr uint32_t kBoulderHurts = 0x2;  // asset flag: touching it hurts

// A hurtful boulder the ball touched (its id, 0 none): it ends the ride and
// knocks the player back once the normal frame runs again. Kept by id, found
// again then, so that a scene change leaves nothing dangling.
uint32_t sHurtBy = 0;

xEntBoulder* hurtfulContact(const xEntCollis& c)
{
    for (uint32_t i = 0; i < c.count && i < 18; ++i) {
        const xCollis& k = c.colls[i];
        xBase* o = k.object;
        if (!(k.flags & k_HIT_IT) || !o || o->baseType != kBaseBoulder || !(o->flags & XBASE_ENTITY)) continue;
        xEntBoulder* b = reinterpret_cast<xEntBoulder*>(o);
        if (b->basset && (b->basset->flags & kBoulderHurts)) return b;
    }
    return nullptr;
}

// The ride is over: the normal frame runs in its place, then a hurtful
// boulder's knock.
void endRide(xEnt* ent, xScene* sc, float dt)
{
    BoulderRollDoneCB(nullptr, nullptr, ent);
    zEntPlayer_Update(ent, sc, dt);
    xBase* b = sHurtBy ? zSceneFindObject(sHurtBy) : nullptr;
    sHurtBy = 0;
    if (b && b->baseType == kBaseBoulder && (b->flags & XBASE_ENTITY)) {
        xEnt* e = reinterpret_cast<xEnt*>(b);
        zEntPlayer_DamageNPCKnockBack(b, 1, xBoundCenter(&e->bound));
    }
}

// Turns the ball's model by 0.01 of the angle between its up axis and the
// axis it spins about, toward the spin axis.
void tiltBall(xEntBoulder* ball)
{
    xMat4x3* m = ball->ent.model ? ball->ent.model->mat : nullptr;
    if (!m) return;
    xVec3 axis;
    xVec3Cross(&axis, &m->up, &ball->rotVec);
    const float l = axis.length();
    if (l < 1e-6f) return;
    axis *= 1.0f / l;
    const float angle = xacos(std::fmax(-1.0f, std::fmin(1.0f, m->up.dot(ball->rotVec))));
    xMat3x3 r;
    xMat3x3Rot(&r, &axis, 0.01f * angle);
    const xVec3 pos = m->pos;
    xMat3x3Mul(m, m, &r);
    m->pos = pos;
}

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
        endRide(ent, sc, dt);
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
    xEntBoulder* hurt = ballCollis ? hurtfulContact(rideCollis) : nullptr;

    if (ball->vel.length2() > 4.0f) bvTimeToIdle = 2.0f;
    if (std::fabs(ball->angVel) > 4.0f && d.x * d.x + d.y * d.y > 0.25f) tiltBall(ball);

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
    if (hurt) {
        sHurtBy = hurt->ent.base.id;
        zEntPlayer_setBoulderMode(0);
    }
    if (BoulderRollDoneCheck()) {
        endRide(ent, sc, dt);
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

int32_t BoulderVEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget)
{
    constexpr uint32_t kEventKill = 37, kEventHit = 58;
    if (event == kEventKill || event == kEventHit) zEntPlayer_setBoulderMode(0);
    return xEntBoulderEventCB(from, to, event, param, widget);
}
