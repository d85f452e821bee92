/*
 * Simulates swinging hangables as point pendulums and lays their models along the rope. Each
 * update saves the old frame, runs the timers and candles, follows a target, applies gravity to
 * the end point and then rebuilds the model matrix, which also raises the start and stop events
 * and steps the candle state. While the player hangs on one, the update stops before the swing.
 * The pivot, end point and velocity are the shared state, and the shared effects must be looked up
 * before candles or the mount burst can show.
 */
#include "game/worldobj/zEntHangable.h"

#include <cmath>

#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zEntEventCommon.h"

namespace {

constexpr uint32_t kHangType = 0x48414E47;  // 'HANG'
constexpr uint8_t kBaseHangable = 23;
constexpr float kDamping = 0.97f;
// Compared with the squared speed, so the end is stopped below about 0.032 units per second.
constexpr float kRestSpeed2 = 0.001f;
constexpr float kCandleStep = 1.0f / 30.0f;

enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kMount = 32,
    kDismount = 33,
    kCollisionOn = 83,
    kCollisionOff = 84,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kSwingerFollow = 206,
    kStartMoving = 226,
    kStopMoving = 227,
    kSetUpdateDistance = 377,
    kFastVisible = 503,
    kFastInvisible = 504,
};

xParEmitter* sCandleEmitter = nullptr;
xParEmitter* sCandleSmokeEmitter = nullptr;
xParEmitter* sMountEmitter = nullptr;
// Filled by zEntHangable_SetupFX; isChandelier compares each asset's model ID with it.
uint32_t sChandelierID = 0;

// Where the chandelier's eight candles stand, in its model's frame.
const xVec3 sCandleOffsets[8] = {
    {0.0f, 0.561f, 0.613f},       {0.4335f, 0.432f, 0.4335f}, {0.613f, 0.543f, 0.0f},
    {0.4335f, 0.526f, -0.4335f},  {0.0f, 0.526f, -0.613f},    {-0.4335f, 0.505f, -0.4335f},
    {-0.613f, 0.543f, 0.0f},      {-0.4335f, 0.48f, 0.4335f},
};

zEntHangable* asHang(xBase* b)
{
    // The type and the entity flag are tested before the cast, because an event may be addressed
    // to an object of another kind.
    if (!b || b->baseType != kBaseHangable || !(b->flags & XBASE_ENTITY)) return nullptr;
    zEntHangable* h = static_cast<zEntHangable*>(reinterpret_cast<xEnt*>(b));
    return h->asset ? h : nullptr;
}

bool isChandelier(const zEntHangable* h) { return h->asset && h->asset->modelInfoID == sChandelierID; }

xVec3 normalised(const xVec3& v)
{
    const float l = std::sqrt(v.dot(v));
    // A zero vector comes back as zero instead of being divided by its length.
    return l > 0.0f ? v / l : xVec3{0.0f, 0.0f, 0.0f};
}

xVec3 cross(const xVec3& a, const xVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The first test keeps an empty shaggy from matching when there is no player entity either.
bool playerHangs(const zEntHangable* h) { return h->shaggy && h->shaggy == zEntPlayer_Entity(); }

// Puts the pendulum at rest, straight below its pivot. With the asset at height 10, a pivot of 2
// and a length of 5, the pivot is at 12 and the end at 7. Both init and reset end here, and
// hangInfo must already be set.
void HangableSetup(zEntHangable* h)
{
    const xEntAsset* a = h->asset;
    h->pflags = 0;
    h->chkby = 0;
    h->penby = 0;
    h->update = [](xEnt* e, xScene* sc, float dt) { zEntHangable_Update(static_cast<zEntHangable*>(e), sc, dt); };
    h->move = nullptr;
    h->base.eventHandler = zEntHangableEventCB;
    h->pivot = a->pos + xVec3{0.0f, h->hangInfo->pivot, 0.0f};
    h->endpos = h->pivot - xVec3{0.0f, h->hangInfo->endg, 0.0f};
    h->vel = {0.0f, 0.0f, 0.0f};
    h->grabTimer = 0.0f;
    h->spin = 0.0f;
    h->state = 0;
    h->shaggy = nullptr;
    h->follow = nullptr;
    h->enabled = 1;
    h->moving = 0;
    h->candle_timer = 3.0f;
    h->candle_state = ZHANG_CANDLE_LIT;
    xMat3x3 rot;
    xMat3x3Euler(&rot, &a->ang);
    h->swingplane = rot.right;
}

// Lit candles use the flame emitter and those going out use the smoke emitter; once out they emit
// nothing. The offsets are turned by the model's frame before the position is added, so the flames
// stay on a swinging model.
void candles(zEntHangable* h)
{
    if (!isChandelier(h) || !xEntIsVisible(h) || h->candle_state == ZHANG_CANDLE_OUT || !h->model) return;
    xParEmitter* em = h->candle_state == ZHANG_CANDLE_LIT ? sCandleEmitter : sCandleSmokeEmitter;
    if (!em) return;
    for (const xVec3& off : sCandleOffsets) {
        xVec3 p;
        xMat3x3RMulVec(&p, xModelGetFrame(h->model), &off);
        p += *xEntGetPos(h);
        zParEmitterEmitAt(em, p, kCandleStep);
    }
}

void mountEffect(zEntHangable* h)
{
    if (!sMountEmitter) return;
    for (int i = 0; i < 10; ++i) zParEmitterEmitAt(sMountEmitter, h->pivot, kCandleStep);
}

}  // namespace

void zEntHangable_Init(void* object, void* asset)
{
    zEntHangable_Init(static_cast<zEntHangable*>(object), static_cast<xEntAsset*>(asset));
}

void zEntHangable_Init(zEntHangable* h, xEntAsset* asset)
{
    zEntInit(h, asset, kHangType);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(asset);
    // Points into the loaded asset itself, so a change to the length or flags through it lasts
    // beyond a reset of the entity.
    h->hangInfo = reinterpret_cast<zEntHangableAsset*>(bytes + kHangablePartAt);
    h->base.links = asset->base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kHangableLinksAt) : nullptr;
    HangableSetup(h);
}

void zEntHangable_SetupFX()
{
    sCandleEmitter = zParEmitterFind("PAREMIT_CHAND_CANDLE");
    sCandleSmokeEmitter = zParEmitterFind("PAREMIT_CHAND_CANDLE_SMOKE");
    sMountEmitter = zParEmitterFind("PAREMIT_HANGABLE_MOUNT");
    sChandelierID = xStrHash("rlii0006");
}

// Advances one step. The order matters: the old matrix is saved before anything moves the model,
// and the follow shift comes before the swing, so the pendulum works from the new pivot.
void zEntHangable_Update(zEntHangable* h, xScene*, float dt)
{
    if (!h->asset) return;
    if (h->frame && h->model) {
        h->frame->oldmat = *xModelGetFrame(h->model);
        h->frame->oldrot = h->frame->rot;
    }
    // Counts a temporary block up to zero and then enables it: from -2, the first update gives -1
    // and the second gives 1. A plain 0 is left alone and stays off.
    if (h->enabled < 0 && ++h->enabled == 0) h->enabled = 1;
    candles(h);
    // Once per loaded asset: the rope is shortened by the player's radius.
    if (!(h->hangInfo->flags & kHangableShortened)) {
        xEnt* player = zEntPlayer_Entity();
        if (player && player->bound.type == k_XBOUNDTYPE_SPHERE) h->hangInfo->endg -= player->bound.sph.r;
        // The mark lives in the asset beside the length, so later updates and resets do not
        // shorten the rope again.
        h->hangInfo->flags |= kHangableShortened;
    }
    h->grabTimer = std::fmax(0.0f, h->grabTimer - dt);
    if (playerHangs(h)) return;
    zEntHangable_FollowUpdate(h);

    const xVec3 d = normalised(h->endpos - h->pivot);
    const xVec3 g = {0.0f, -h->hangInfo->gravity, 0.0f};
    // Removes the part of gravity along the rope. Hanging straight down, d is (0, -1, 0) and the
    // two terms cancel, so there is no pull; the farther it leans, the more remains.
    h->vel += (g - d * d.dot(g)) * dt;
    // Takes out speed along the rope, leaving the end to move across it.
    h->vel -= d * d.dot(h->vel);
    // Applied once per update and not scaled by dt.
    h->vel *= kDamping;
    if (h->vel.dot(h->vel) < kRestSpeed2) h->vel = {0.0f, 0.0f, 0.0f};
    h->endpos += h->vel * dt;
    // The straight step leaves the circle slightly, so the end is pulled back to the exact rope
    // length.
    h->endpos = h->pivot + normalised(h->endpos - h->pivot) * h->hangInfo->endg;
    zEntHangable_SetMatrix(h, dt);
}

// Builds the axes from the rope direction. With the end straight below, up is (0, 1, 0), right is
// (1, 0, 0) and at is (0, 0, 1), so an unspun model stands unturned. The frame before the change
// is kept for the movement and candle tests.
void zEntHangable_SetMatrix(zEntHangable* h, float dt)
{
    if (!h->model) return;
    xMat4x3* m = xModelGetFrame(h->model);
    const xMat4x3 before = *m;
    const xVec3 up = normalised(h->pivot - h->endpos);
    xVec3 right = normalised(cross(up, {0.0f, 0.0f, 1.0f}));
    if (h->spin != 0.0f) {
        // Turned about the rope.
        const xVec3 side = cross(up, right);
        right = right * std::cos(h->spin) + side * std::sin(h->spin);
    }
    const xVec3 at = cross(right, up);
    m->right = right;
    m->up = up;
    m->at = at;
    // The model's origin lies this far down the rope from the pivot. At rest that brings it back
    // to the asset position.
    const xVec3 drop = {0.0f, -h->hangInfo->pivot, 0.0f};
    xVec3 off;
    xMat3x3RMulVec(&off, m, &drop);
    m->pos = h->pivot + off;
    auto same = [](const xVec3& a, const xVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // An exact comparison: the smallest difference in position or axes counts as movement.
    const bool moved =
        !(same(m->pos, before.pos) && same(m->right, before.right) && same(m->up, before.up) && same(m->at, before.at));
    if (moved) {
        // The event goes out on the change alone, because the flag set below stops it from being
        // repeated each update.
        if (h->moving != 1) zEntEvent(&h->base, &h->base, kStartMoving);
        h->moving = 1;
    } else {
        if (h->moving != 0) zEntEvent(&h->base, &h->base, kStopMoving);
        h->moving = 0;
    }
    if (!isChandelier(h)) return;
    float& t = h->candle_timer;
    // Compares the model's position before and after this step; the two angle arguments are not
    // read.
    const bool tooMuch = HangableIsMovingTooMuch(nullptr, nullptr, &before.pos, &m->pos);
    switch (h->candle_state) {
    case ZHANG_CANDLE_LIT:
        // Lit candles are protected while the timer runs. At zero it is held there, and the first
        // step that is too strong starts them going out, for 10 s plus a random part.
        t -= dt;
        if (t <= 0.0f) {
            t = 0.0f;
            if (tooMuch) {
                h->candle_state = ZHANG_CANDLE_GOING_OUT;
                t = 10.0f + 10.0f * xurand();
            }
        }
        break;
    case ZHANG_CANDLE_GOING_OUT:
        t -= dt;
        if (t <= 0.0f) {
            t = 10.0f + 5.0f * xurand();
            h->candle_state = ZHANG_CANDLE_OUT;
        }
        break;
    default:
        // Once the wait is over, the candles light again on the first calm step, with a new 3 s of
        // protection.
        t -= dt;
        if (t <= 0.0f) {
            t = 0.0f;
            if (!tooMuch) {
                t = 3.0f;
                h->candle_state = ZHANG_CANDLE_LIT;
            }
        }
        break;
    }
}

bool HangableIsMovingTooMuch(const xVec3*, const xVec3*, const xVec3* oldPos, const xVec3* newPos)
{
    // Takes the difference of the squared lengths of the two positions: from (10, 0, 0) to (11, 0,
    // 0) it is 121 - 100 = 21, which is over the limit of 20.
    const float s = newPos->dot(*newPos) - oldPos->dot(*oldPos);
    return s > 20.0f || s < -20.0f;
}

void zEntHangable_SetFollow(zEntHangable* h, xEnt* target)
{
    h->follow = target;
    // Moves to the target at once instead of waiting for the next update. A null target ends the
    // following and leaves the pivot where it is.
    if (target) zEntHangable_FollowUpdate(h);
}

// Shifts the pivot, the end, the model and a hanging player by the same amount, so the rope keeps
// its angle and length. The model has already moved when zEntHangable_SetMatrix takes its copy, so
// following is not measured as swing.
void zEntHangable_FollowUpdate(zEntHangable* h)
{
    if (!h->follow) return;
    const xVec3 pivot = *xEntGetPos(h->follow) + xVec3{0.0f, h->hangInfo->pivot, 0.0f};
    const xVec3 delta = pivot - h->pivot;
    h->pivot = pivot;
    if (playerHangs(h) && h->shaggy->model) xModelGetFrame(h->shaggy->model)->pos += delta;
    h->endpos += delta;
    if (h->model) xModelGetFrame(h->model)->pos += delta;
}

void zEntHangable_Reset(zEntHangable* h)
{
    if (!h->asset) return;
    h->shaggy = nullptr;
    h->follow = nullptr;
    zEntReset(h);
    HangableSetup(h);
}

// Handles the events and returns 1 in every case, also for a target that is not a hangable. Events
// without a case, such as its own start and stop of movement, change nothing here.
int32_t zEntHangableEventCB(xBase* from, xBase* to, uint32_t event, const float* p, xBase*)
{
    zEntHangable* h = asHang(to);
    if (!h) return 1;
    // Taken before the switch, so that the end of the function can tell a hidden hangable that has
    // just been shown.
    const bool wasVisible = xEntIsVisible(h);
    switch (event) {
    case kVisible:
    case kFastVisible: xEntShow(h); break;
    case kInvisible:
    case kFastInvisible: xEntHide(h); break;
    case kReset: zEntHangable_Reset(h); break;
    case kMount:
        mountEffect(h);
        // Renews the protection, so the jerk of being grabbed does not put the candles out for 3
        // s.
        if (h->candle_state == ZHANG_CANDLE_LIT) h->candle_timer = 3.0f;
        break;
    // Blocks a new grab until the second update from now, when the count reaches zero and turns to
    // 1.
    case kDismount: h->enabled = -2; break;
    case kCollisionOn: h->enabled = 1; break;
    case kCollisionOff: h->enabled = 0; break;
    case kCollisionVisibleOn:
        xEntShow(h);
        h->enabled = 1;
        break;
    case kCollisionVisibleOff:
        xEntHide(h);
        h->enabled = 0;
        break;
    case kSwingerFollow:
        // The sender of the event is what it follows, so it must be an entity with a position.
        if (from && (from->flags & XBASE_ENTITY)) zEntHangable_SetFollow(h, reinterpret_cast<xEnt*>(from));
        break;
    case kSetUpdateDistance: zEntEventSetUpdateDistance(h, p); break;
    default: break;
    }
    // Shown again, it hangs straight down at rest.
    if (!wasVisible && xEntIsVisible(h)) {
        h->vel = {0.0f, 0.0f, 0.0f};
        h->endpos = h->pivot - xVec3{0.0f, h->hangInfo->endg, 0.0f};
    }
    return 1;
}

// The entity bits: enabled and visible.
void zEntHangable_Save(zEntHangable* o, xSerial* s) { xEntSave(o, s); }
void zEntHangable_Load(zEntHangable* o, xSerial* s) { xEntLoad(o, s); }
