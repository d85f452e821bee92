// The common NPC's motion, path, sight, model-part, animation, rumble and
// attention services that goals and NPC classes call to act.
#include <algorithm>
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEntDrive.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/spline/xSpline.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zRumble.h"
#include "game/worldobj/zEntTeleportBox.h"
#include "game/worldobj/zMovePoint.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The bits of controlOffMask that SomethingWonderful ignores.
constexpr uint32_t kControlOffDanceable = 0x4100;

// The conversation in progress and who owns it.
int32_t sConversing = 0;
xBase* sConversationOwner = nullptr;

// Zero faces along +z and the angle grows towards +x, so (1, 0, 0) gives a quarter turn. Height
// has no effect.
float yawOf(const xVec3& v) { return std::atan2(v.x, v.z); }

// Brings an angle into the range from -pi to pi: 3.5 becomes about -2.78. It goes one turn at a
// time, so it suits angles that are only a few turns out.
float wrapPi(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

// Lets the animation methods below work on an NPC with no model or no animation; they then return
// null or 0.
xAnimPlay* playOf(const xModelInstance* m) { return m ? m->anim : nullptr; }

}  // namespace

// Position and direction.

xVec3* zNPCCommon::Pos() { return &xModelGetFrame(model)->pos; }

// With a null position this only reads. The pointer leads into the model's matrix, and the frame's
// own matrix is not changed.
xVec3* zNPCCommon::MatPosSet(const xVec3* pos) {
    xVec3* p = Pos();
    if (pos) *p = *pos;
    return p;
}

// These three return live pointers into the model's matrix, so writing through them turns the
// model. The entity must have a model.
xVec3* NPCC_rightDir(xEnt* ent) { return &xModelGetFrame(ent->model)->right; }
xVec3* NPCC_upDir(xEnt* ent) { return &xModelGetFrame(ent->model)->up; }
xVec3* NPCC_faceDir(xEnt* ent) { return &xModelGetFrame(ent->model)->at; }

// The optional vector runs from a to b. The result is squared, so compare it with a squared range:
// 25 means a distance of 5.
float NPCC_DstSq(const xVec3* a, const xVec3* b, xVec3* out) {
    const xVec3 d = *b - *a;
    if (out) *out = d;
    return d.length2();
}

// The height difference is kept out of the vector and given separately, so callers can judge
// ground distance and height apart.
void zNPCCommon::XZVecToPos(xVec3* out, const xVec3* pos, float* dy) {
    const xVec3& me = *Pos();
    *out = {pos->x - me.x, 0.0f, pos->z - me.z};
    if (dy) *dy = pos->y - me.y;
}

float zNPCCommon::XZDstSqToPos(const xVec3* pos, xVec3* out, float* dy) {
    // Callers may pass a null vector here, but XZVecToPos writes through its first pointer without
    // a test.
    xVec3 v;
    XZVecToPos(&v, pos, dy);
    if (out) *out = v;
    return v.length2();
}

float zNPCCommon::XZDstSqToPlayer(xVec3* out, float* dy) {
    xEnt* player = zEntPlayer_Entity();
    // With no player the distance is made huge, so range tests fail of themselves. The out values
    // are not written in that case and must not be read.
    if (!player || !player->model) return 1e18f;
    return XZDstSqToPos(xEntGetPos(player), out, dy);
}

float zNPCCommon::XYZDstSqToPlayer(xVec3* out) {
    xEnt* player = zEntPlayer_Entity();
    if (!player || !player->model) return 1e18f;
    return XYZDstSqToPos(xEntGetPos(player), out);
}

void zNPCCommon::XYZVecToPos(xVec3* out, const xVec3* pos) { *out = *pos - *Pos(); }

float zNPCCommon::XYZDstSqToPos(const xVec3* pos, xVec3* out) { return NPCC_DstSq(Pos(), pos, out); }

// Motion.

void zNPCCommon::VelStop() {
    speed = 0.0f;
    if (!frame) return;
    frame->vel = {0.0f, 0.0f, 0.0f};
    frame->dvel = {0.0f, 0.0f, 0.0f};
    // The mode bits say which frame fields hold values for this step, so a field set without its
    // bit may be taken as stale.
    frame->mode |= XENT_FRAME_DVEL;
    // While the driver holds either pointer, the displacement already in the frame is left alone,
    // so stopping does not cancel a ride.
    const bool riding = driver && (driver->driver || driver->odriver);
    if (!riding) {
        frame->dpos = {0.0f, 0.0f, 0.0f};
        frame->mode |= XENT_FRAME_DPOS;
    }
}

float zNPCCommon::ThrottleAdjust(float dt, float target, float rate) {
    // A negative rate asks for the NPC's own acceleration, or 1 without a config. With speed 2,
    // target 5, rate 4 and a step of 0.1 the speed becomes 2.4.
    const float step = dt * (rate >= 0.0f ? rate : (config ? config->accelFactor : 1.0f));
    const float gap = target - speed;
    // Landing exactly on the target once it is within one step prevents swinging back and forth
    // around it.
    if (std::fabs(gap) <= step)
        speed = target;
    else
        speed += gap > 0.0f ? step : -step;
    speed = std::max(speed, 0.0f);
    return speed;
}

float zNPCCommon::ThrottleAccel(float dt, int32_t accelerate, float factor) {
    const float accel = config ? config->accelFactor : 1.0f;
    // Without a config the top speed is 0, so the clamp below brings the NPC to a halt.
    const float top = factor * (config ? config->moveSpeed : 0.0f);
    speed += (accelerate ? dt : -dt) * accel;
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow, should the factor be negative.
    speed = std::clamp(speed, 0.0f, std::max(top, 0.0f));
    return speed;
}

float zNPCCommon::ThrottleApply(float dt, const xVec3* dir, int32_t force3D) {
    if (!frame) return speed;
    xVec3 d = *dir;
    // Too short a direction is replaced by the way the NPC faces. Other directions are not
    // normalized, so one of length 2 doubles the distance covered.
    if (d.length2() < 0.00001f) d = *NPCC_faceDir(this);
    const xVec3 step = d * (speed * dt);
    // Under gravity only the ground part is written, which leaves the vertical displacement to
    // whatever makes the NPC fall.
    if ((moveFlags & NPC_MOVE_GRAVITY) && !force3D) {
        // If no displacement was set yet this step, the height still holds an old value and has to
        // be cleared before the bit is raised.
        if (!(frame->mode & XENT_FRAME_DPOS)) frame->dpos.y = 0.0f;
        frame->dpos.x = step.x;
        frame->dpos.z = step.z;
    } else {
        frame->dpos = step;
    }
    frame->mode |= XENT_FRAME_DPOS;
    return speed;
}

float zNPCCommon::TurnToFace(float dt, const xVec3* dir, float rate) {
    if (!frame) return 0.0f;
    // The rate is in radians per second. A negative one means the config's turn speed, or a
    // quarter turn per second without a config: about 0.05 radians in a step of 1/30.
    const float limit = dt * (rate >= 0.0f ? rate : (config ? config->turnSpeed : 0.5f * kPi));
    float base = frame->rot.angle;
    // A turn already waiting in the frame is counted in, so the new one is measured from where
    // that would end.
    if (frame->mode & XENT_FRAME_DROT) base += frame->drot.angle;
    // Wrapping the difference picks the shorter way round: from 3.0 to -3.0 it is about 0.28
    // forwards, not 6 back.
    const float wanted = std::clamp(wrapPi(yawOf(*dir) - base), -limit, limit);
    float result = base + wanted;
    const float facing = yawOf(frame->mat.at);
    result = facing + std::clamp(wrapPi(result - facing), -limit, limit);
    const float change = wrapPi(result - base);
    frame->drot.angle = change;
    frame->mode |= XENT_FRAME_DROT;
    return change;
}

// Paths.

zMovePoint* zNPCCommon::FirstAssigned() {
    // Stays null if GetParm writes nothing, and callers take that as having no path.
    zMovePoint* first = nullptr;
    GetParm(NPC_PARM_FIRSTMVPT, &first);
    return first;
}

// Both the setting and bit 0x8 of the move flags are needed, so either can switch curves off.
int32_t zNPCCommon::CanDoSplines() { return settings.useSplines && (moveFlags & 0x8) ? 1 : 0; }

// Puts all four pointers on one point and drops the curve. With no point at all they become null,
// and MvptCycle will look for the first assigned point again.
void zNPCCommon::MvptReset(zMovePoint* to) {
    zMovePoint* p = to ? to : FirstAssigned();
    pathNext = p;
    pathPrev = p;
    pathCurrent = p;
    pathLead = p;
    spline = nullptr;
    splineLength = 0.0f;
    splineDist = 0.0f;
}

// Moves the path on by one leg. On a path A, B, C with all pointers null, the first call sets
// current and next to A. The second keeps current at A and makes B next, and the third makes B
// current and C next.
int32_t zNPCCommon::MvptCycle() {
    // Cleared first, so that a straight leg does not go on using the curve of the last one.
    spline = nullptr;
    splineLength = 0.0f;
    splineDist = 0.0f;
    zMovePoint* found = nullptr;
    if (!pathCurrent) {
        pathCurrent = FirstAssigned();
        found = pathCurrent;
    } else {
        xMovePoint* n = nullptr;
        if (pathNext)
            zMovePointGetNext(pathNext, pathCurrent, &n, nullptr);
        else
            zMovePointGetNext(pathCurrent, nullptr, &n, nullptr);
        found = static_cast<zMovePoint*>(n);
        // The order matters: previous takes the old current before current takes the old next. The
        // new point waits in a local until both have moved.
        if (pathCurrent) pathPrev = pathCurrent;
        if (pathNext) pathCurrent = pathNext;
    }
    pathNext = found;
    if (pathNext && CanDoSplines() && pathNext->spline) {
        // Taken before the loop below moves pathNext on, because the curve belongs to the point
        // where it starts. The loop passes at most eight points, so a ring of curve points cannot
        // hang it.
        spline = pathNext->spline;
        // The points between belong to the curve: the destination is where it ends.
        for (int32_t guard = 0; guard < 8 && pathNext->asset->bezIndex; ++guard) {
            xMovePoint* n = nullptr;
            zMovePointGetNext(pathNext, pathCurrent, &n, nullptr);
            // When the path ends inside the curve, the last point reached is the destination.
            if (!n) break;
            pathNext = static_cast<zMovePoint*>(n);
        }
        splineLength = xSpline3_ArcTotal(spline);
    }
    // Looks one point beyond the destination without moving there. If there is no destination,
    // pathLead keeps its old value.
    if (pathNext) {
        xMovePoint* lead = nullptr;
        zMovePointGetNext(pathNext, pathCurrent, &lead, nullptr);
        pathLead = static_cast<zMovePoint*>(lead);
    }
    // Zero tells the caller that the path has ended or was never assigned.
    return pathNext != nullptr;
}

// Line of sight.

int32_t zNPCCommon::HaveLOSToPos(const xVec3* pos, float range, xScene* scene, xBase* target, xCollis* coll) {
    // Casts one ray from the eye. Sight is clear if nothing is hit within range, or if what was
    // hit is the target itself.
    xVec3 eye;
    // Without an eye vertex the centre of the bound serves; any type other than a box is read as a
    // sphere.
    if (!GetVertPos(NPC_MDLVERT_LOSEYEBALL, &eye)) eye = bound.type == k_XBOUNDTYPE_BOX ? bound.box.center : bound.sph.center;
    // Used when the caller brings no record, and overwritten by the next such call. A caller's own
    // record is used as it comes, so its flags must be set beforehand.
    static xCollis shared;
    if (!coll) {
        shared = xCollis{};
        shared.flags = k_HIT_CALC_MASK;
        coll = &shared;
    }
    xRay3 ray{};
    ray.origin = eye;
    xVec3 d = *pos - eye;
    const float len = d.length();
    // A position right at the eye has no direction, and a fixed one avoids dividing by zero.
    ray.dir = len > 0.00001f ? d * (1.0f / len) : xVec3{0.0f, 0.0f, 1.0f};
    ray.min_t = 0.0f;
    ray.max_t = range;
    ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
    // Out of the way of its own ray.
    const uint8_t keptType = bound.type;
    bound.type = k_XBOUNDTYPE_NONE;
    if (scene) xRayHitsScene(scene, &ray, coll);
    // Must run on every path out of the query, or the NPC would be left without a collision bound.
    bound.type = keptType;
    if (!(coll->flags & k_HIT_IT) || coll->dist > range) return 1;
    // Objects are compared by id, and a hit without an object counts as blocked.
    return target && coll->object && coll->object->id == target->id ? 1 : 0;
}

// Model parts.

xModelInstance* zNPCCommon::ModelAtomicFind(int32_t index, int32_t startIndex, xModelInstance* start) {
    // A start part is of use only with its own index, so if either is missing the walk begins at
    // the root with 0.
    if (!start || startIndex < 0) {
        start = model;
        startIndex = 0;
    }
    xModelInstance* m = start;
    // Goes forward only: from start index 1 to index 3 takes two steps. An index past the end of
    // the chain gives null.
    for (int32_t i = startIndex; m && i < index; ++i) m = m->next;
    return m;
}

// The index is looked up only when no part is given. Clearing the render bit alone leaves
// kModelEvaluate as it was.
void zNPCCommon::ModelAtomicHide(int32_t index, xModelInstance* part) {
    if (!part) part = ModelAtomicFind(index, -1, nullptr);
    if (part) part->flags &= uint16_t(~kModelRender);
}

void zNPCCommon::ModelAtomicShow(int32_t index, xModelInstance* part) {
    if (!part) part = ModelAtomicFind(index, -1, nullptr);
    // Sets both bits, so a part that was neither drawn nor evaluated comes back fully.
    if (part) part->flags |= kModelEvaluate | kModelRender;
}

void zNPCCommon::ModelScaleSet(float x, float y, float z) {
    // The parts are separate models in a chain, so each needs the scale or they would no longer
    // fit together.
    for (xModelInstance* m = model; m; m = m->next) m->scale = {x, y, z};
}

void zNPCCommon::ModelScaleSet(const xVec3* s) { ModelScaleSet(s->x, s->y, s->z); }

// Animation.

xAnimTable* zNPCCommon::AnimGetTable() { return playOf(model) ? model->anim->table : nullptr; }

xAnimState* zNPCCommon::AnimFindState(uint32_t id) {
    xAnimTable* t = AnimGetTable();
    return t ? xAnimTableGetStateID(t, id) : nullptr;
}

// Jumps straight to the state without a transition or blend. An id that is not in the table
// changes nothing.
void zNPCCommon::AnimSetState(uint32_t id, float time) {
    xAnimState* s = AnimFindState(id);
    if (s && AnimCurSingle()) xAnimPlaySetState(AnimCurSingle(), s, time);
}

uint32_t zNPCCommon::AnimStart(uint32_t id, int32_t forced) {
    xAnimPlay* play = playOf(model);
    if (!play || !play->table) return 0;
    // Asking again for the running animation counts as success but does not restart it; forced
    // does.
    if (!forced && AnimCurStateID() == id) return id;
    for (xAnimTransition* t = play->table->transitionList; t; t = t->next) {
        // The first transition in the list that leads to the wanted state is taken, whatever state
        // it starts from. Without one, the result is 0.
        if (!t->dest || t->dest->id != id) continue;
        xAnimPlayStartTransition(play, t);
        return id;
    }
    return 0;
}

xAnimSingle* zNPCCommon::AnimCurSingle() { return playOf(model) ? model->anim->single : nullptr; }

xAnimState* zNPCCommon::AnimCurState() {
    xAnimSingle* s = AnimCurSingle();
    return s ? s->state : nullptr;
}

uint32_t zNPCCommon::AnimCurStateID() {
    xAnimState* s = AnimCurState();
    return s ? s->id : 0;
}

// Null stands for the state now playing. A state without data lasts 0.
float zNPCCommon::AnimDuration(xAnimState* state) {
    if (!state) state = AnimCurState();
    return state && state->data ? state->data->duration : 0.0f;
}

float zNPCCommon::AnimTimeCurrent() {
    xAnimSingle* s = AnimCurSingle();
    return s ? s->time : 0.0f;
}

// The elapsed time is that of the playing animation, so the answer fits that state: 2.0 long and
// 1.5 in leaves 0.5.
float zNPCCommon::AnimTimeRemain(xAnimState* state) { return AnimDuration(state) - AnimTimeCurrent(); }

// The list holds indexes into names and ends at the first 0, so name 0 cannot be listed. The
// target may be in the list and is skipped.
void NPCC_BuildStandardAnimTran(xAnimTable* table, const char** names, const int32_t* list, int32_t target,
                                float blend) {
    if (!table || !names || !list) return;
    xAnimTransition* into = nullptr;
    // The first entry creates the default transition and later ones are added to it as further
    // sources, each once. With the list 3, 5, 7, 3, 0 and target 5, entry 3 creates it, 7 is added
    // and the second 3 is dropped.
    for (const int32_t* i = list; *i; ++i) {
        if (*i == target) continue;
        if (!into)
            into = xAnimTableNewTransition(table, names[*i], names[target], nullptr, nullptr, kAnimTranDefault, 0,
                                           0.0f, 0.0f, 0, 0, blend, nullptr);
        else if (i == list || std::find(list, i, *i) == i)
            xAnimTableAddTransition(table, into, names[*i]);
    }
    // A second pass adds plain transitions in both directions between each entry and the target.
    for (const int32_t* i = list; *i; ++i) {
        if (*i == target) continue;
        xAnimTableNewTransition(table, names[*i], names[target], nullptr, nullptr, 0, 0, 0.0f, 0.0f, 0, 0, blend,
                                nullptr);
        xAnimTableNewTransition(table, names[target], names[*i], nullptr, nullptr, 0, 0, 0.0f, 0.0f, 0, 0, blend,
                                nullptr);
    }
}

// Rumble.

void zNPCCommon::Vibrate(en_npcvibe kind, float duration) {
    struct Row {
        int32_t type;
        float time;
    };
    // Indexed by the kind, so the rows must keep the order of the enum and NPC_VIBE_BUILD_C must
    // match the last one.
    static const Row kRows[] = {{5, 0.1f}, {7, 0.25f}, {9, 0.45f}, {5, 0.06f}, {7, 0.06f}, {9, 0.06f}};
    if (kind < 0 || kind > NPC_VIBE_BUILD_C) {
        zPadAddRumble(7, 0.4f, 0, 0);
        zPadAddRumble(7, 0.0f, 0, 0);
        return;
    }
    // A duration of 0 or less asks for the row's own time: kind 1 with -1 runs type 7 for 0.25.
    zPadAddRumble(kRows[kind].type, duration > 0.0f ? duration : kRows[kind].time, 0, 0);
}

void zNPCCommon::Vibrate(float distance, float range) {
    // The range is taken as at least 1 to avoid dividing by zero. A distance of 5 in a range of 10
    // gives 0.5, the middle strength; from the full range on there is no rumble.
    const float ratio = distance / std::max(1.0f, range);
    if (ratio < 0.4f)
        Vibrate(NPC_VIBE_HARD, -1.0f);
    else if (ratio < 0.7f)
        Vibrate(NPC_VIBE_NORM, -1.0f);
    else if (ratio < 1.0f)
        Vibrate(NPC_VIBE_SOFT, -1.0f);
}

// Attention.

uint32_t zNPCCommon::SomethingWonderful() {
    // Gathers every reason that applies as bits, so a caller can test for any with a plain truth
    // test or pick out one. Zero means that nothing holds the NPC back.
    uint32_t why = 0;
    if (globals.activeCutsceneMgr) why |= NPC_WONDER_CUTSCENE;
    if (globals.health == 0) why |= NPC_WONDER_PLAYER_DOWN;
    // Some reasons for taking control away do not count: 0x4100 leaves nothing, while 0x4101
    // leaves 1 and sets the bit.
    if (globals.controlOffMask & ~kControlOffDanceable) why |= NPC_WONDER_CONTROL_OFF;
    if (sConversing) why |= NPC_WONDER_CONVERSING;
    if (g_pc_playerInvisible) why |= NPC_WONDER_DARKNESS;
    // Fish villagers ("NTF" and any fourth character) keep off the missile.
    if (cruise_bubble::active() && (SelfType() & 0xFFFFFF00u) == 0x4E544600u) why |= NPC_WONDER_MISSILE;
    if (zEntTeleportBox_playerIn()) why |= NPC_WONDER_TELEPORT;
    return why;
}

// There is one conversation for all NPCs, so switching it off ends it whoever began it. Without a
// given owner, the NPC itself is recorded.
void zNPCCommon::WonderOfTalking(int32_t on, xBase* owner) {
    sConversing = on ? 1 : 0;
    sConversationOwner = on ? (owner ? owner : &base) : nullptr;
}

int32_t NPCC_NPCIsConversing() { return sConversing; }

void zNPCCommon_WonderReset() {
    sConversing = 0;
    sConversationOwner = nullptr;
}

// Entry 0 is the model's world matrix; the bones' entries follow, relative to it.
xMat4x3* zNPCCommon::BoneMat(int32_t i) const {
    // The index may equal the bone count because entry 0 comes before the bones: with 20 bones, 0
    // to 20 are valid.
    if (!model || !model->mat || i < 0 || i > int32_t(model->boneCount)) return nullptr;
    return &model->mat[i];
}

// Above index 0 the position is relative to the model, so it must be transformed before use with
// world positions.
xVec3* zNPCCommon::BonePos(int32_t i) const {
    xMat4x3* m = BoneMat(i);
    return m ? &m->pos : nullptr;
}

xVec3* zNPCCommon::Center() { return xEntGetCenter(this); }

void zNPCCommon::XZVecToPlayer(xVec3* out, float* dy) {
    xEnt* p = zEntPlayer_Entity();
    // With no player the NPC's own position stands in, which gives a zero vector and height.
    // Callers should expect that before normalizing.
    const xVec3 at = p && p->model ? *xEntGetPos(p) : *Pos();
    XZVecToPos(out, &at, dy);
}

