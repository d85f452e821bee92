// Slide tracks: tube slides that take over the steering while the player is
// on them, found by the nearest track triangle under the player.
#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/entity/xEntFrame.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "platform/collision/iCollideModel.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/world/rpcollis.h"

// Borrowed pointers into the current scene, valid up to sSlideTrackCount. They have to be gathered
// again when the scene changes.
xEnt* sSlideTracks[kSlideTrackMax];
uint32_t sSlideTrackCount = 0;
// Level unit vector pointing downhill. It keeps its last value when the triangle underfoot gives
// no usable slope.
xVec3 tslide_dir = {0.0f, 0.0f, 1.0f};
// Horizontal slide velocity in world space: x is world x, and y holds world z.
xVec2 tslide_vel = {0.0f, 0.0f};
float tslide_airtime = 0.0f;
float tslide_maxspd = 0.0f;
float tslide_maxspd_tmr = 0.0f;
// The frame velocity of the last update off a track. It becomes the slide velocity on landing.
xVec3 tslide_lastrealvel = {0.0f, 0.0f, 0.0f};
// Zero means idle; a positive value is the time since the player left the track in the air.
float tslide_inair_tmr = 0.0f;
float tslide_dbl_tmr = 0.0f;
int32_t tslide_ground = 0;
// Sideways lean from -1 to 1; the tongue's slide animation is also posed from it.
float tslide_lean = 0.0f;

namespace {
// The probe gathers triangles from a wider area than counts as being on the track; the smaller
// distance below then decides.
constexpr float kTrackProbeRadius = 2.0f;
constexpr float kOnTrackDistance = 1.1f;

// Ten inclusive id ranges, checked only inside their overall span.
const uint32_t kTrackRanges[20] = {
    0x5904A48F, 0x5904A498, 0x5904A512, 0x5904A51B, 0x5904A595, 0x5904A59E, 0x5904A618, 0x5904A621,
    0x5904A69B, 0x5904A6A4, 0x5904A71E, 0x5904A727, 0x5904A7A1, 0x5904A7AA, 0x5904A824, 0x5904A82D,
    0x5904A8A7, 0x5904A8B0, 0x5904A92A, 0x5904A933,
};

struct NearestTrack {
    xVec3 pos;       // the player
    xMat4x3 mat;     // the track model's world frame
    float best;      // horizontal distance to the nearest triangle so far
    xVec3 tri[3];    // its corners in world space
};

// Horizontal distance from p to the segment ab.
float segDist2D(float px, float pz, float ax, float az, float bx, float bz)
{
    const float dx = bx - ax, dz = bz - az;
    const float l2 = dx * dx + dz * dz;
    // Position of the closest point along the segment, clamped to its ends. For a = (0,0), b =
    // (4,0) and p = (7,4) it is 1.75, cut to 1, so the distance is measured from b and comes to 5.
    // A segment of no length uses a.
    float t = l2 > 0.0f ? ((px - ax) * dx + (pz - az) * dz) / l2 : 0.0f;
    t = range_limit(t, 0.0f, 1.0f);
    const float ex = ax + t * dx - px, ez = az + t * dz - pz;
    return std::sqrt(ex * ex + ez * ez);
}

float cross2D(float ax, float az, float bx, float bz, float px, float pz)
{
    // The sign tells on which side of the line ab the point lies; zero means on the line.
    return (bx - ax) * (pz - az) - (bz - az) * (px - ax);
}

RpCollisionTriangle* nearestTrackCBImpl(RpIntersection*, RpCollisionTriangle* tri, RwReal, void* data)
{
    NearestTrack& n = *static_cast<NearestTrack*>(data);
    xVec3 w[3];
    for (int i = 0; i < 3; ++i) {
        const xVec3 local = {tri->vertices[i]->x, tri->vertices[i]->y, tri->vertices[i]->z};
        // The corners come in model space, so the caller must put the matrix of the track being
        // tested in n.mat before starting the walk.
        xMat4x3Toworld(&w[i], &n.mat, &local);
    }
    const float px = n.pos.x, pz = n.pos.z;
    const float c0 = cross2D(w[0].x, w[0].z, w[1].x, w[1].z, px, pz);
    const float c1 = cross2D(w[1].x, w[1].z, w[2].x, w[2].z, px, pz);
    const float c2 = cross2D(w[2].x, w[2].z, w[0].x, w[0].z, px, pz);
    float d;
    // Equal signs on all three sides mean the point is inside or on an edge, seen from above. Both
    // sign sets are accepted because the triangle may wind either way.
    if ((c0 >= 0 && c1 >= 0 && c2 >= 0) || (c0 <= 0 && c1 <= 0 && c2 <= 0)) {
        d = 0.0f;
    } else {
        d = segDist2D(px, pz, w[0].x, w[0].z, w[1].x, w[1].z);
        d = std::fmin(d, segDist2D(px, pz, w[1].x, w[1].z, w[2].x, w[2].z));
        d = std::fmin(d, segDist2D(px, pz, w[2].x, w[2].z, w[0].x, w[0].z));
    }
    // Height plays no part in the comparison; the probe sphere limits that. On a tie the earlier
    // triangle stays.
    if (d < n.best) {
        n.best = d;
        for (int i = 0; i < 3; ++i) n.tri[i] = w[i];
    }
    // Returning the triangle keeps the walk going; a null would end it.
    return tri;
}
}  // namespace

RpCollisionTriangle* nearestTrackCB(RpIntersection* isx, RpCollisionTriangle* tri, RwReal dist, void* data)
{
    return nearestTrackCBImpl(isx, tri, dist, data);
}

float det3x3top1(float a, float b, float c, float d, float e, float f)
{
    // | 1 1 1 |
    // | a b c |
    // | d e f |
    return (b * f - c * e) - (a * f - c * d) + (a * e - b * d);
}

bool zEntPlayer_ObjIDIsTrack(uint32_t id)
{
    if (id == 0xCD8DD617u) return true;
    if (id >= 0x2F948DF5u && id <= 0x2F948DFEu) return true;
    // A quick reject that relies on the ranges being in ascending order. The ids tested above lie
    // outside this span, so they must come first.
    if (id < kTrackRanges[0] || id > kTrackRanges[19]) return false;
    for (int i = 0; i < 20; i += 2)
        if (id >= kTrackRanges[i] && id <= kTrackRanges[i + 1]) return true;
    return false;
}

void zEntPlayer_GatherSlideTracks()
{
    sSlideTrackCount = 0;
    zScene* s = globals.sceneCur;
    if (!s || !s->objects) return;
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xBase* b = s->objects[i];
        // The entity flag is what makes the cast to xEnt below valid.
        if (!b || (b->baseType != kBaseSimple && b->baseType != kBasePlatform) || !(b->flags & XBASE_ENTITY)) continue;
        if (!zEntPlayer_ObjIDIsTrack(b->id)) continue;
        // Tracks beyond the table's size are left out and keep their collision settings.
        if (sSlideTrackCount >= kSlideTrackMax) break;
        xEnt* e = reinterpret_cast<xEnt*>(b);
        // Slide tracks are found by the triangle probe in SlideTrackUpdate, so their collision
        // masks are cleared here.
        e->miscFlags &= uint8_t(~0x18);
        e->chkby = 0;
        e->penby = 0;
        sSlideTracks[sSlideTrackCount++] = e;
    }
}

// Sets bit 0 of the track flags when a track lies under the player, and the
// track's downhill direction.
void SlideTrackUpdate(xEnt* ent)
{
    const xMat4x3* m = zEntPlayer_ModelMat();
    if (!m || !sSlideTrackCount) return;
    xSphere probe = {m->pos, kTrackProbeRadius};
    NearestTrack n;
    n.pos = m->pos;
    // One running best is shared by all tracks, so the nearest triangle of any of them wins. If
    // none is found this large value fails the distance test below.
    n.best = 1e38f;
    for (uint32_t i = 0; i < sSlideTrackCount; ++i) {
        xEnt* t = sSlideTracks[i];
        if (!t || !t->model || !t->model->data || !t->model->mat) continue;
        // A cheap test against the bound, made before the triangles are walked.
        if (!xSphereHitsBound(probe, t->bound)) continue;
        n.mat = t->model->mat[0];
        RpIntersection isx = {};
        isx.type = rpINTERSECTSPHERE;
        isx.t.sphere.center = {probe.center.x, probe.center.y, probe.center.z};
        isx.t.sphere.radius = probe.r;
        // A zero result skips the track, so the matching end call is made only after a begin that
        // worked.
        if (iModelCollideBegin(t->model) == 0.0f) continue;
        RpAtomicForAllIntersections(t->model->data, &isx, nearestTrackCB, &n);
        iModelCollideEnd(t->model);
    }
    if (n.best > kOnTrackDistance) return;
    // The plane y = A x + B z + C through the triangle; downhill is -(A, B).
    const xVec3* p = n.tri;
    // Solves for the plane by Cramer's rule. Corners (0,0,0), (0,0,1) and (1,-0.5,0) give D = -1,
    // A = -0.5 and B = 0, so downhill is (1,0,0). D is close to zero for a triangle seen edge-on
    // from above, and l for a level one; both keep the old direction, yet the player still counts
    // as on the track.
    const float D = det3x3top1(p[0].x, p[1].x, p[2].x, p[0].z, p[1].z, p[2].z);
    if (std::fabs(D) > 1e-8f) {
        const float A = det3x3top1(p[0].y, p[1].y, p[2].y, p[0].z, p[1].z, p[2].z) / D;
        const float B = det3x3top1(p[0].x, p[1].x, p[2].x, p[0].y, p[1].y, p[2].y) / D;
        const float l = std::sqrt(A * A + B * B);
        if (l > 1e-6f) tslide_dir = {-A / l, 0.0f, -B / l};
    }
    globals.slideTrackFlags |= 0x1;
    (void)ent;
}

void zEntPlayerTSlideUpdate(xEnt* ent, xScene*, float dt)
{
    xEntFrame* f = ent ? ent->frame : nullptr;
    if (!f) return;
    // Moves the last result from bit 0 to bit 1 and clears bit 0, which SlideTrackUpdate can set
    // but not clear. Staying on a track thus goes from 0x1 to 0x2 to 0x3.
    globals.slideTrackFlags = (globals.slideTrackFlags & 0x1) ? 0x2 : 0x0;
    SlideTrackUpdate(ent);
    const bool on = globals.slideTrackFlags & 0x1;
    const bool was = globals.slideTrackFlags & 0x2;
    if (on && !was) {
        // On landing the slide takes over the speed the player arrived with, and the frame
        // velocity is cleared because the motion now lives in tslide_vel.
        tslide_vel = {tslide_lastrealvel.x, tslide_lastrealvel.z};
        f->vel = {0.0f, 0.0f, 0.0f};
        tslide_inair_tmr = 0.0f;
        tslide_dbl_tmr = 0.0f;
        tslide_ground = 1;
    } else if (!on && was) {
        if (!zEntPlayer_OnGround()) {
            // Starts at dt rather than zero, since the slowing code below treats zero as idle.
            tslide_inair_tmr = dt;
            tslide_dbl_tmr = 0.0f;
        }
        zEntPlayer_SNDStop(38);
    }
    if (!on && zEntPlayer_OnGround()) tslide_ground = 0;
    // Recorded off the track only: while sliding, the steering clears the horizontal frame
    // velocity, and a landing would then start from rest.
    if (!on) tslide_lastrealvel = f->vel;

    // Leaving a track in the air: the carried speed holds, then dies away.
    if (!on && !zEntPlayer_OnGround()) {
        auto slow = [&](float& t, float hold, float slowTime) {
            if (t <= 0.0f) return;
            const float tmax = hold + slowTime;
            if (t > hold) {
                if (t + dt >= tmax) {
                    f->vel.x = f->vel.z = 0.0f;
                } else {
                    // Scaling by the share of time left makes the fall linear. With hold 1, slow
                    // time 1 and steps of 0.25, a speed of 9 at t = 1.25 becomes 6, then 3, then
                    // 0.
                    const float k = (tmax - t - dt) / (tmax - t);
                    f->vel.x *= k;
                    f->vel.z *= k;
                }
            }
            t += dt;
        };
        slow(tslide_inair_tmr, globals.SlideAirHoldTime, globals.SlideAirSlowTime);
        slow(tslide_dbl_tmr, globals.SlideAirDblHoldTime, globals.SlideAirDblSlowTime);
    } else if (zEntPlayer_OnGround()) {
        tslide_inair_tmr = 0.0f;
    }
}

// Expects a valid entity with a frame; neither is checked. It turns the track's pull and the stick
// into tslide_vel, caps it, and moves the player by it.
void zEntPlayer_SlideSteer(xEnt* ent, float m, float stickAngle, float dt)
{
    xEntFrame* f = ent->frame;
    const xVec3 d = tslide_dir;
    const xVec2 along = {d.x, d.z};
    float s = tslide_vel.dot(along);

    // The track's own pull, stronger at low speed.
    float accel;
    if (s < globals.SlideAccelVelMin)
        accel = globals.SlideAccelStart;
    else if (s > globals.SlideAccelVelMax)
        accel = globals.SlideAccelEnd;
    else {
        const float span = globals.SlideAccelVelMax - globals.SlideAccelVelMin;
        // The blend runs from 0 to 1 between the two speeds: with limits of 5 and 15, a speed of
        // 10 gives 0.5. Equal limits use the end value instead of dividing by zero.
        const float t = span > 0.0f ? (s - globals.SlideAccelVelMin) / span : 1.0f;
        accel = LERP(t, globals.SlideAccelStart, globals.SlideAccelEnd);
    }
    tslide_vel.x += d.x * accel * dt;
    tslide_vel.y += d.z * accel * dt;

    // The stick in track space: forward along the track, side across it.
    bool pushingForward = false;
    if (m > 0.0f) {
        const xVec3& r = gPlayerAbsMat.right;
        const float yaw = stickAngle - xatan2(r.z, r.x);
        const float sx = isin(yaw) * m, sz = icos(yaw) * m;
        const float fwd = sx * d.x + sz * d.z;
        // The side axis is (d.z, -d.x), at right angles to the track. For a track along +z, fwd is
        // sz and side is sx.
        const float side = sx * d.z - sz * d.x;
        if (fwd >= 0.0f) {
            tslide_vel.x += d.x * globals.SlideAccelPlayerFwd * fwd * dt;
            tslide_vel.y += d.z * globals.SlideAccelPlayerFwd * fwd * dt;
            pushingForward = fwd > 0.0f;
        } else if (s > 1.0f) {
            // Here fwd is negative, so adding it brakes. The brake fades in from a speed of 1 to
            // full at 6, so 3.5 gives half; at 1 or below the stick cannot hold the player back.
            const float k = s < 6.0f ? (s - 1.0f) / 5.0f : 1.0f;
            tslide_vel.x += d.x * globals.SlideAccelPlayerBack * fwd * k * dt;
            tslide_vel.y += d.z * globals.SlideAccelPlayerBack * fwd * k * dt;
        }
        tslide_vel.x += d.z * globals.SlideAccelPlayerSide * side * dt;
        tslide_vel.y -= d.x * globals.SlideAccelPlayerSide * side * dt;
    }

    // The speed cap grows while the player holds it, and falls with the speed.
    const float speed = tslide_vel.length();
    if (speed >= tslide_maxspd) {
        // Pushing forward scales the time counted, which changes how quickly the cap moves from
        // its start to its end value.
        tslide_maxspd_tmr += pushingForward ? dt * globals.SlideVelMaxIncAccel : dt;
        const float t = globals.SlideVelMaxIncTime > 0.0f ? std::fmin(1.0f, tslide_maxspd_tmr / globals.SlideVelMaxIncTime) : 1.0f;
        tslide_maxspd = LERP(t, globals.SlideVelMaxStart, globals.SlideVelMaxEnd);
        // Trims the length and keeps the direction.
        if (speed > tslide_maxspd && speed > 0.0f) tslide_vel *= tslide_maxspd / speed;
    } else {
        // The cap follows the speed down but stops at the start value, and the growth has to begin
        // again.
        tslide_maxspd = std::fmax(globals.SlideVelMaxStart, speed);
        tslide_maxspd_tmr = 0.0f;
    }

    // Face along the slide, leaning into the turn.
    if (tslide_vel.length2() > 1e-8f) {
        const xVec3 ypr = {0, 0, 0};
        (void)ypr;
        const float want = xatan2(tslide_vel.x, tslide_vel.y);
        float yaw = f->rot.angle;
        const float delta = xDangleClamp(want - yaw);
        float step = 4.0f * delta * dt;
        // Keeps the last part of a turn from crawling. With 0.05 left and dt = 1/60 the step would
        // be 0.0033 and is raised to 0.006. It cannot overshoot, as at least 0.006 must remain.
        if (std::fabs(step) < 0.006f && std::fabs(delta) >= 0.006f) step = delta > 0.0f ? 0.006f : -0.006f;
        f->drot.angle = step;
        f->mode |= XENT_FRAME_DROT;
        // Full lean is reached at 0.8727 radians, about 50 degrees, of turn still to make. The
        // sign is opposite to that of the turn.
        const float lean = range_limit(-delta / 0.8727f, -1.0f, 1.0f);
        tslide_lean += (lean - tslide_lean) * 0.04f;
    }
    // The slide moves the player by displacement; the vertical velocity is left as it is.
    f->dpos = {tslide_vel.x * dt, 0.0f, tslide_vel.y * dt};
    f->mode |= XENT_FRAME_DPOS;
    f->vel.x = f->vel.z = 0.0f;

    if (zEntPlayer_OnTrack()) {
        // Refilled on each call made on the track, so the countdown below measures time since
        // leaving it.
        tslide_airtime = globals.SlideAirHoldTime;
    } else {
        tslide_airtime -= dt;
        if (tslide_airtime <= 0.0f) {
            tslide_airtime = 0.0f;
            f->vel.x = tslide_vel.x;
            f->vel.z = tslide_vel.y;
        }
    }
}
