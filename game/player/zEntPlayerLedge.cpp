// The ledge grab: falling past the edge of a floor just above the head offers
// a grab; once the animation table takes it, the player is carried along the
// grab animation's own root motion from where it hung onto the ledge,
// following the ledge when it belongs to a moving entity.
#include <cmath>
#include <cstring>

#include "engine/scene/xSceneFloor.h"
#include "engine/scene/xSceneQuery.h"
#include "game/player/zEntPlayerCollideInternal.h"
#include "engine/entity/xEntFrame.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zSurface.h"
#include "platform/anim/iAnim.h"

namespace {
// Finds ledges, carries the player up them and prepares the animations this needs. PlayerLedgeInit
// lifts the root path out of the grab animation into rootSamples; PlayerLedgeUpdate then runs
// either Climb or Detect, depending on grabMarker. A positive marker is the time spent in a climb,
// 0 is idle, and -1 is an offer made by Detect. Detect also stores the start, edge and grab points
// and the ledge's matrix that Climb works from. PlayerHackFixBbashMiss separately reworks the root
// tracks of the bash animations.
constexpr float kPi = 3.14159265359f;
// The rootSamples array of the ledge parameters must have room for this many entries, since the
// extraction is given this as its limit.
constexpr int kMaxSamples = 60;
// Set in an animation's header flags once its root track has been reworked.
constexpr uint32_t kAnimDataAdjusted = 0x80000000u;

// Null until the player settings exist, so callers have to check.
zLedgeGrabParams* Current()
{
    return globals.playerSettings ? &globals.playerSettings->ledge : nullptr;
}

xVec3 Lerp(const xVec3& a, const xVec3& b, float t) { return a + (b - a) * t; }

void* RawOf(const xAnimState* s)
{
    return s && s->data && s->data->rawData ? s->data->rawData[0] : nullptr;
}

// Sets the position outright, so the velocity is zeroed to keep earlier motion from being added to
// it. The model matrix is copied as well, so that body and model agree within the same frame. The
// entity must have a frame.
void PlaceFrame(xEnt* ent, const xVec3& pos, float yaw)
{
    xEntFrame* f = ent->frame;
    f->mat.pos = pos;
    f->rot.angle = yaw;
    xMat3x3RotY(&f->mat, yaw);
    f->vel = {0.0f, 0.0f, 0.0f};
    if (xMat4x3* m = zEntPlayer_ModelMat()) *m = f->mat;
}

void Climb(xEnt* ent, zLedgeGrabParams& lp, float dt)
{
    const float t1 = lp.grabMarker + dt;
    // When less than a step remains, the marker returns to 0 and this is the last climbing frame.
    // With a duration of 1.0, a marker of 0.98 and a step of 0.03, t1 is 1.01 and the fraction
    // below is held at 1, so the player still lands exactly on the end.
    lp.grabMarker = lp.grabDuration - lp.grabMarker < dt ? 0.0f : t1;
    const float frac = std::fmin(t1, lp.grabDuration) / lp.grabDuration;

    if (lp.ledgeEntity && lp.ledgeEntity->model && lp.ledgeEntity->model->mat) {
        // The ledge moved: carry the grab's points with it.
        const xMat4x3& now = *lp.ledgeEntity->model->mat;
        // Each point is taken into the ledge's space with the matrix of the previous frame and
        // brought back out with the present one. The stored matrix is replaced only after the
        // loop, because the three points need the same old one.
        for (xVec3* p : {&lp.startPos, &lp.edgePoint, &lp.grabPoint}) {
            xVec3 local;
            xMat4x3Tolocal(&local, &lp.ledgeEntityMatrix, p);
            xMat4x3Toworld(p, &now, &local);
        }
        lp.ledgeEntityMatrix = now;
        lp.ledgeHeading = std::atan2(lp.grabPoint.x - lp.startPos.x, lp.grabPoint.z - lp.startPos.z);
        // Keeps the two angles within half a turn so that the blend below turns the short way. A
        // yaw of 3.0 and a heading of -3.0 differ by 6.0; the yaw becomes -3.283 and the turn is
        // only 0.283.
        if (lp.ledgeYaw - lp.ledgeHeading > kPi) lp.ledgeYaw -= 2.0f * kPi;
        else if (lp.ledgeHeading - lp.ledgeYaw > kPi) lp.ledgeYaw += 2.0f * kPi;
    }

    xVec3 pos;
    if (lp.sampleCount >= 2) {
        const float a = zEntPlayer_InState("LedgeGrab01") ? zEntPlayer_StateTime() : 1000.0f;
        // Falls from 1 to 0 as the animation nears animGrab and fades out the gap between the
        // hanging place and the animation's own path. Outside the grab state the time of 1000
        // makes it 0 for any normal animGrab.
        const float k = a < lp.animGrab && lp.animGrab > 0.0f ? 1.0f - a / lp.animGrab : 0.0f;
        float dx = lp.edgePoint.x - lp.startPos.x, dz = lp.edgePoint.z - lp.startPos.z;
        const float h = std::sqrt(dx * dx + dz * dz);
        if (h > 0.0f) dx /= h, dz /= h;
        // This span makes the path begin at startPos. With h 0.6, a first sample z of 0.1 and a
        // last of 0.5, which is also the reach past the edge, the start lies 0.4 + 0.7 = 1.1
        // behind the grab point, or 0.6 before the edge.
        const float span = h + lp.rootSamples[0].z;
        const float f = frac * float(lp.sampleCount - 1);
        int i = int(std::floor(f));
        float t = f - float(i);
        // At the end f equals the last index, and i + 1 would run past the samples. With 60
        // samples, 59 becomes index 58 with t at 1.
        if (i >= lp.sampleCount - 1) i = lp.sampleCount - 2, t = 1.0f;
        // Measured from the last sample, so the offset shrinks to zero and the climb ends on
        // grabPoint.
        const xVec3 s = Lerp(lp.rootSamples[i], lp.rootSamples[i + 1], t) - lp.rootSamples[lp.sampleCount - 1];
        const float back = k * span;
        pos = lp.grabPoint + xVec3{dz * s.x + dx * (s.z - back), s.y, dz * (s.z - back) - dx * s.x};
    } else {
        // Without a usable root path the player follows a straight line with an arc on top, 1 unit
        // high at the halfway point.
        pos = Lerp(lp.startPos, lp.grabPoint, frac);
        pos.y += std::sin(kPi * frac);
    }
    tslide_inair_tmr = tslide_dbl_tmr = 0.0f;
    tslide_ground = 0;
    globals.slideTrackFlags = 0;
    // The turn toward the ledge ends after yawBlendTime, however long the climb lasts. With 0.2
    // seconds, it is half done at 0.1.
    const float blend = std::fmin(1.0f, t1 / lp.yawBlendTime);
    PlaceFrame(ent, pos, lp.ledgeYaw + (lp.ledgeHeading - lp.ledgeYaw) * blend);
}

// Looks for a ledge ahead; true when one is offered.
bool Detect(xEnt* ent, xScene* sc, zLedgeGrabParams& lp)
{
    const xEntFrame* f = ent->frame;
    const xVec3 p = f->mat.pos;
    xVec3 facing = f->mat.at;
    facing.y = 0.0f;
    xVec3Normalize(&facing, &facing);
    xNearFloorPoly q = {};
    // Only floors between 0.5 and 1 unit above the player's position are looked at, within 1 unit
    // to each side.
    q.box.lower = {p.x - 1.0f, p.y + 0.5f, p.z - 1.0f};
    q.box.upper = {p.x + 1.0f, p.y + 1.0f, p.z + 1.0f};
    for (int attempt = 0; attempt < 3; ++attempt) {
        q.center = (q.box.lower + q.box.upper) * 0.5f;
        q.facing = facing;
        q.minFacing = 0.0f;
        // The cosine of 30 degrees, so steeper floors are not offered as ledges.
        q.minNormalY = 0.866f;
        if (!xSceneNearestFloorPoly(sc, &q, 0x10, 0x26)) return false;
        if (q.dist < 0.4f) return false;
        // The surface lookup takes a collision record, so one is filled in from the polygon that
        // was found.
        xCollis fake = {};
        fake.flags = k_HIT_IT;
        fake.object = reinterpret_cast<xBase*>(q.object);
        fake.model = q.model;
        fake.id = q.surface;
        if (zSurfaceGetNoLedge(zSurfaceGetSurface(&fake))) return false;
        const float hx = q.point.x - p.x, hz = q.point.z - p.z;
        const float d = std::sqrt(hx * hx + hz * hz);
        // The edge must be nearer than 0.8 and within 45 degrees of the facing direction. The
        // first test also keeps the divisions by d away from zero.
        if (d > 1e-7f && d < 0.8f && (hx * facing.x + hz * facing.z) / d > 0.7071f) {
            xRay3 ray = {};
            ray.origin = {p.x, p.y + 1.0f, p.z};
            ray.dir = {0.0f, -1.0f, 0.0f};
            ray.min_t = 0.0f;
            // The ray ends 1.25 below the ledge. For a player at height 10 and a ledge at 10.8 it
            // starts at 11 and is 1.45 long, reaching 9.55. Ground found within that stretch means
            // no grab is needed.
            ray.max_t = (p.y + 1.0f) - (q.point.y - 1.25f);
            ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
            xCollis below = {};
            xRayHitsSceneFlags(sc, &ray, &below, 0x10, 0x26);
            if (below.flags & k_HIT_IT) return false;  // there is footing below
            xVec3 grab = q.point + xVec3{hx / d * lp.grabReach, 0.2f, hz / d * lp.grabReach};
            if (ent->collis) {
                // Room to stand at the top?
                xVec3* centre = xBoundCenter(&ent->bound);
                // The check borrows the player's own bound and collision results, so both are
                // saved here and must be put back before any return.
                const xVec3 keep = *centre;
                const xEntCollis saved = *ent->collis;
                *centre = grab + xVec3{0.0f, 0.51f, 0.0f};
                xBoundUpdate(&ent->bound);
                PlayerCollsDetect(ent, sc, 0.0f);
                bool blocked = false;
                for (uint32_t i = 0; i < ent->collis->count && i < 18; ++i)
                    if (ent->collis->colls[i].flags & k_HIT_IT) blocked = true;
                *centre = keep;
                xBoundUpdate(&ent->bound);
                *ent->collis = saved;
                if (blocked) return false;
            }
            // An offer only: it lasts until the next update, which sets the marker to 0 and
            // searches again.
            lp.grabMarker = -1.0f;
            lp.startPos = p;
            lp.edgePoint = q.point;
            lp.grabPoint = grab;
            // The 0.2 lift served the room check; the climb itself has to end at the height of the
            // ledge.
            lp.grabPoint.y -= 0.2f;
            lp.ledgeHeading = std::atan2(lp.grabPoint.x - p.x, lp.grabPoint.z - p.z);
            lp.ledgeEntity = q.object;
            // Without a matrix the ledge cannot be followed, so it is treated as fixed.
            if (q.object && q.object->model && q.object->model->mat) lp.ledgeEntityMatrix = *q.object->model->mat;
            else lp.ledgeEntity = nullptr;
            return true;
        }
        // Moves the box ahead by 0.2 and narrows it by 0.2 on each side. Facing +z, its z range
        // goes from -1..1 to -0.6..1 and then -0.2..1, which leaves out floors behind the player
        // that hid a better one.
        if (attempt == 0 || attempt == 1) {
            const xVec3 shift = facing * 0.2f;
            q.box.lower += shift;
            q.box.upper += shift;
            q.box.lower.x += 0.2f, q.box.lower.z += 0.2f;
            q.box.upper.x -= 0.2f, q.box.upper.z -= 0.2f;
        }
    }
    return false;
}
}  // namespace

void PlayerLedgeInit(zLedgeGrabParams* lp, xModelInstance* model)
{
    if (!lp) return;
    xAnimTable* table = model && model->anim ? model->anim->table : nullptr;
    xAnimState* s = table ? xAnimTableGetState(table, "LedgeGrab01") : nullptr;
    void* raw = RawOf(s);
    const float length = raw ? iAnimDuration(raw) : 0.0f;
    // A missing, unloaded or zero-length animation gets fixed values, since Climb divides by
    // grabDuration and must not find 0 there.
    if (!s || (s->flags & 0x40000000u) || !raw || !(length > 0.0f)) {
        lp->grabDuration = 0.5f;
        lp->sampleCount = 0;
        lp->grabReach = 0.1f;
    } else {
        iAnimSKBHeader* hdr = static_cast<iAnimSKBHeader*>(raw);
        // The header is marked because the change is made in the animation data itself. On a later
        // call the path is already gone from it, so the samples and reach taken the first time are
        // kept.
        if (!(hdr->Flags & kAnimDataAdjusted)) {
            // The climb moves the player along the root's path, so the
            // animation keeps none of it; the path is laid from the pose the
            // character stands in now.
            lp->sampleCount = _iAnimSKBExtractTranslate(hdr, 0, lp->rootSamples, kMaxSamples);
            xVec3 stand = {0.0f, 0.0f, 0.0f};
            xAnimSingle* cur = model->anim->single;
            if (void* now = cur ? RawOf(cur->state) : nullptr) {
                xQuat q;
                iAnimEval(now, 0.0f, kAnimEvalRootOnly, &stand, &q);
            }
            xVec3 back = -stand;
            _iAnimSKBAdjustTranslate(hdr, 0, &back.x, &back.x);
            for (int i = 0; i < lp->sampleCount; ++i) lp->rootSamples[i] -= stand;
            // The forward distance of the last sample decides how far past the edge Detect places
            // the grab point, so the animation's end and the climb's end coincide.
            lp->grabReach = lp->sampleCount > 0 ? lp->rootSamples[lp->sampleCount - 1].z : 0.1f;
            hdr->Flags |= kAnimDataAdjusted;
        }
        xAnimFile* file = s->data;
        file->flags &= ~0x777u;
        file->timeOffset = 0.0f;
        file->duration = length;
        const float speed = s->speed > 0.0f ? s->speed : 1.0f;
        // Playing time, not data length: 1.2 seconds at speed 1.5 last 0.8. Climb needs this to
        // stay in step with the animation.
        lp->grabDuration = length / speed;
    }
    lp->grabMarker = 0.0f;
    lp->ledgeEntity = nullptr;
    lp->yawBlendTime = 0.2f;
    lp->startPos = lp->grabPoint = {0.0f, 0.0f, 0.0f};
}

void PlayerLedgeUpdate(xEnt* ent, xScene* sc, float dt)
{
    zLedgeGrabParams* lp = Current();
    if (!lp || !ent || !ent->frame) return;
    if (lp->grabMarker > 0.0f) {
        Climb(ent, *lp, dt);
        return;
    }
    lp->grabMarker = 0.0f;
    // Ledges are sought only while falling, and not during a ground slide.
    if (!sc || !(ent->frame->vel.y < 0.0f) || tslide_ground) return;
    Detect(ent, sc, *lp);
}

// The bash animations sink the character by 0.55 over their course (the
// collision lift of the bash raises the body by as much); each animation is
// shifted once, whatever number of resets follow.
void PlayerHackFixBbashMiss(xModelInstance* model)
{
    xAnimTable* table = model && model->anim ? model->anim->table : nullptr;
    if (!table) return;
    static const struct {
        const char* name;
        float from, to, speed;
    } kBash[] = {{"BbashStart01", 0.0f, -0.55f, 1.0f},
                 {"BbashAttack01", -0.55f, -0.55f, 0.96f},
                 {"BbashStrike01", -0.55f, -0.55f, 0.96f},
                 {"BbashMiss01", -0.55f, -0.55f, 0.92f}};
    for (const auto& b : kBash) {
        xAnimState* s = xAnimTableGetState(table, b.name);
        if (!s) continue;
        iAnimSKBHeader* hdr = static_cast<iAnimSKBHeader*>(RawOf(s));
        // The flag keeps a second call from lowering the same data by another 0.55. The playback
        // speed below is set again on each call.
        if (hdr && iAnimBoneCount(hdr) && !(hdr->Flags & kAnimDataAdjusted)) {
            xVec3 start = {0.0f, b.from, 0.0f}, end = {0.0f, b.to, 0.0f};
            if (std::strcmp(b.name, "BbashMiss01") == 0) {
                // The miss keeps only its own path's ends, shifted down.
                xVec3 from, to;
                xQuat q;
                iAnimEval(hdr, 0.0f, kAnimEvalRootOnly, &from, &q);
                iAnimEval(hdr, iAnimDuration(hdr), kAnimEvalRootOnly, &to, &q);
                xVec3 path[kMaxSamples];
                _iAnimSKBExtractTranslate(hdr, 0, path, kMaxSamples);
                start += from;
                end += to;
            }
            _iAnimSKBAdjustTranslate(hdr, 0, &start.x, &end.x);
            hdr->Flags |= kAnimDataAdjusted;
        }
        s->speed = b.speed;
    }
}

void zEntPlayer_LedgeUpdate(xEnt* ent, xScene* sc, float dt) { PlayerLedgeUpdate(ent, sc, dt); }

int32_t zEntPlayer_LedgeState()
{
    const zLedgeGrabParams* lp = Current();
    // An offer still counts as 0; only a climb under way reports 2.
    return lp && lp->grabMarker > 0.0f ? 2 : 0;
}

const xVec3* zEntPlayer_LedgeWallNormal() { return nullptr; }

void zLedgeAdjust(zLedgeGrabParams* params)
{
    // Turns a count of thirtieths of a second into seconds, so 15 becomes 0.5, to match the state
    // time Climb compares it with. A second call on the same parameters would scale them again.
    if (params) params->animGrab *= 1.0f / 30.0f;
}
