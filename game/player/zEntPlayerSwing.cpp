// The lasso swing, a pendulum on a rope of about four units from the anchor
// the third character has roped, and the rotation match that tilts the
// player's up vector toward the floor on surfaces that ask for it.
#include <cmath>

#include "engine/entity/xFFX.h"
#include "game/camera/zCamera.h"
#include "engine/entity/xEntFrame.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/player/zEntPlayerLasso.h"
#include "game/worldobj/zSurface.h"
#include "engine/surface/xSurface.h"

// Moves the roped player and tilts globals.upVector, which both update routines write. The swing
// adds the input push and gravity to globals.swingStartVelocity, steps the position, draws it back
// toward the rope's length and points up along the rope; animation blend, stretch sound and camera
// follow from that. The rotation match keeps its state in the caller's record and turns up toward
// the floor normal, or back to vertical, by a share of the remaining angle per call.
float sSwingBlendIn = 0.0f;
float sUpSettleTimer = 0.0f;

namespace {
constexpr float kRopeTaut = 3.96f;

xVec3 Unit(const xVec3& v)
{
    xVec3 o = v;
    const float l = v.length();
    if (l > 0.0f) o *= 1.0f / l;
    return o;
}

// v turned about a unit axis by an angle.
xVec3 Rotate(const xVec3& v, const xVec3& axis, float a)
{
    xMat3x3 m;
    xMat3x3RotC(&m, axis.x, axis.y, axis.z, a);
    return m.right * v.x + m.up * v.y + m.at * v.z;
}

float BoundRadius(const xEnt* ent) { return ent->bound.type == k_XBOUNDTYPE_SPHERE ? ent->bound.sph.r : kPlayerRadius; }
}  // namespace

void PlayerSwingUpdate(xEnt* ent, float m, float a, float dt)
{
    xEnt* anchorEnt = zEntPlayer_LassoSwingTarget();
    if (!ent || !ent->frame || !anchorEnt || !anchorEnt->model || !anchorEnt->model->mat) return;
    const xVec3 anchor = anchorEnt->model->mat->pos;
    const float radius = BoundRadius(ent);
    const xMat4x3* mm = zEntPlayer_ModelMat();
    xVec3 p = (mm ? mm->pos : ent->frame->mat.pos) + xVec3{0.0f, radius, 0.0f};

    xVec3 input = {2.0f * m * std::sin(a), 0.0f, 2.0f * m * std::cos(a)};
    const xVec3 u = Unit(input);
    xVec3& v = globals.swingStartVelocity;
    if (ent->collis)
        for (int slot = 2; slot <= 5; ++slot) {
            const xCollis& c = ent->collis->colls[slot];
            if (c.flags & k_HIT_IT) v -= c.normal * v.dot(c.normal);
        }
    const xVec3 w = Unit(v);

    xVec3 rope = p - anchor;
    float L = rope.length();
    xVec3 r = L > 0.0f ? rope * (1.0f / L) : xVec3{0.0f, -1.0f, 0.0f};
    xVec3 across = input - r * input.dot(r);
    // Below this length the push is absent or lies along the rope, with no usable direction across
    // it. Otherwise a push against the swing is flipped to feed it, and velocity off the push line
    // is damped at 1.5 per second.
    if (across.length() > 1e-5f) {
        const xVec3 t = Unit(across);
        const float d = t.dot(v);
        if (d < 0.0f) input = -input;
        input -= (v - t * d) * 1.5f;
    }
    input.y -= 15.0f;
    v += input * dt;
    // Only outward speed is removed, and only on a taut rope; a slack one leaves the fall free.
    if (L > kRopeTaut && r.dot(v) > 0.0f) v -= r * r.dot(v);

    p += v * dt;
    rope = p - anchor;
    L = rope.length();
    if (L > 0.0f) r = rope * (1.0f / L);
    // Closes 5 percent of the gap to length 4 per call: 5 becomes 4.95, while 4 stays 4.
    if (L > kRopeTaut) L = 0.95f * L + 0.2f;
    globals.upVector = -r;
    sUpSettleTimer += dt;
    ent->frame->mat.pos = anchor + r * L - xVec3{0.0f, radius, 0.0f};
    ent->frame->mode |= XENT_FRAME_DPOS;

    if (sSwingBlendIn < 1.0f) sSwingBlendIn = std::fmin(1.0f, sSwingBlendIn + 5.0f * dt);

    if (xAnimSingle* s = zEntPlayer_Single()) {
        // With m = 1, pushing along the motion aims at 0 and pushing against it at 2; no push aims
        // at 1.
        const float target = 1.0f - m * u.dot(w);
        const float b = s->bilinearLerp[0];
        const float delta = 6.0f * dt * (target - b);
        s->bilinearLerp[0] = b + delta;
        if (s->blend) s->blend->bilinearLerp[0] += delta;
        const float nb = s->bilinearLerp[0];
        // Old and new blend are compared so that the sound starts once as an extreme is entered,
        // not on each frame spent there.
        if ((b <= 1.8f && nb > 1.8f) || (b >= 0.2f && nb < 0.2f)) zEntPlayer_SNDPlay(25, 0.0f);
    }
    sSwingTimeElapsed += dt;

    const xVec3 camAt = globals.camera.mat.at;
    zCameraSetLassoCamFactor(0.8f * zCameraGetLassoCamFactor() + 0.2f * 0.5f * (1.0f - camAt.dot(r)));
}

void PlayerRotMatchUpdateEnt(xEnt* ent, xScene*, float dt, void* record)
{
    xFFXRotMatchState* rm = static_cast<xFFXRotMatchState*>(record);
    if (!rm || !ent || !ent->collis || !ent->frame) return;
    const xCollis& fl = ent->collis->colls[k_XCOLLIS_FLOOR];
    bool matching = false;
    if (fl.flags & k_HIT_IT) {
        const xSurface* s = zSurfaceGetSurface(&fl);
        const uint8_t* asset = s && s->props ? s->props->asset : nullptr;
        matching = s && (!asset || asset[0] == 0) && zSurfaceGetMatchOrient(s);
    }
    xVec3& upv = globals.upVector;
    if (matching) {
        if (!rm->wasMatching) rm->timer = 0.0f;
        const xVec3 n = Unit(globals.floorNormal);
        const xVec3 up = Unit(upv);
        // Clamped because rounding can carry a unit vector's component just past 1, where acos
        // yields NaN.
        const float an = std::acos(std::fmax(-1.0f, std::fmin(1.0f, n.y)));
        const float au = std::acos(std::fmax(-1.0f, std::fmin(1.0f, up.y)));
        if (!(an >= rm->maxAngle && au >= rm->maxAngle)) {
            xVec3 axis = {up.y * n.z - up.z * n.y, up.z * n.x - up.x * n.z, up.x * n.y - up.y * n.x};
            axis = Unit(axis);
            const float theta = std::acos(std::fmax(-1.0f, std::fmin(n.dot(up), 1.0f)));
            if (theta != 0.0f && axis.length2() > 0.0f) {
                float f = rm->matchTime > 0.0f ? std::fmin(1.0f, dt / rm->matchTime) : 1.0f;
                // On a floor steeper than maxAngle the share is capped so that up stops about at
                // the limit: with au = 20, an = 60 and a limit of 40 degrees, f is at most 20 / 40
                // = 0.5.
                if (an >= rm->maxAngle && an != au) f = std::fmin(f, (rm->maxAngle - au) / (an - au));
                if (f != 0.0f) {
                    upv = Rotate(up, axis, f * theta - 0.001f);
                    sUpSettleTimer = 0.0f;
                }
            }
        }
    } else if (!globals.hanger) {
        // Leaving a matching floor sets the timer below zero, so up keeps its tilt for about 0.1 s
        // before it relaxes, and a brief loss of contact does not start the return to vertical.
        if (rm->wasMatching) rm->timer = -0.1f;
        if (rm->timer > 0.0f) {
            const xVec3 up = Unit(upv);
            const xVec3 axis = Unit(xVec3{-up.z, 0.0f, up.x});
            const float theta = std::acos(std::fmax(-1.0f, std::fmin(1.0f, up.y)));
            if (theta != 0.0f && axis.length2() > 0.0f) {
                const float k = rm->relaxTime > 0.0f ? std::fmin(1.0f, dt / rm->relaxTime) : 1.0f;
                upv = Rotate(up, axis, k * theta);
                sUpSettleTimer = 0.0f;
            }
        }
    }
    if (std::fabs(upv.y - 1.0f) < 1e-5f) {
        upv = {0.0f, 1.0f, 0.0f};
        sUpSettleTimer = 0.0f;
    }
    rm->timer += dt;
    rm->wasMatching = matching ? 1 : 0;
}
