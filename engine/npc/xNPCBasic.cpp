/*
 * Runs an NPC as a scene entity: free functions installed as entity hooks forward to virtual
 * operations that subclasses override. Init fills the entity part, allocates the optional records
 * and installs the hooks, so the basicFlags that steer allocation must be set by then. An update
 * brackets Process, which applies physics and movement and collides only when the countdown falls
 * below zero. An NPC without its own collision record borrows one shared record just for that
 * collision.
 */
#include "engine/npc/xNPCBasic.h"

#include <cmath>

#include "engine/collision/xCollide.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/entity/xFFX.h"
#include "engine/game_services.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "platform/collision/iCollideModel.h"

namespace {

constexpr uint8_t kCollLevel = 4;
constexpr uint8_t kShadowCacheFlags = 0x50;
constexpr float kSphereRadius = 0.75f;
// Gravity only acts in frames that also collide.
constexpr uint8_t kGravity = XENT_PHYS_GRAVITY;

// The record NPCs that collide only now and then share.
xEntCollis g_colrec;

xNPCBasic* self(xEnt* ent) { return static_cast<xNPCBasic*>(ent); }

}  // namespace

xNPCBasic::xNPCBasic(int32_t type) : xEnt{}, npcTypeId(type) {}

xNPCBasic* xNPCBasic_FromEnt(xEnt* ent) {
    // The event handler doubles as the type tag, so an NPC is recognised only once Init has
    // installed it, and no longer if the handler is replaced.
    if (!ent || ent->base.eventHandler != NPC_entwrap_event) return nullptr;
    return static_cast<xNPCBasic*>(ent);
}

// Casting const away selects the overload above, which only reads the entity.
const xNPCBasic* xNPCBasic_FromEnt(const xEnt* ent) { return xNPCBasic_FromEnt(const_cast<xEnt*>(ent)); }

void xNPCBasic::Init(xEntAsset* asset) {
    // A zero scale is taken as 1. The value is written into the asset itself, and before xEntInit
    // is handed that asset.
    if (asset->scale.x == 0.0f) asset->scale.x = 1.0f;
    if (asset->scale.y == 0.0f) asset->scale.y = 1.0f;
    if (asset->scale.z == 0.0f) asset->scale.z = 1.0f;
    xEntInit(this, asset);
    collType = XENT_COLLTYPE_NPC;
    collLev = kCollLevel;
    bound.type = k_XBOUNDTYPE_SPHERE;
    moreFlags |= XENT_MORE_HITTABLE;

    zEntParseModelInfo(this, asset->modelInfoID);
    xEntInitForType(this);
    xEntInitShadow(*this, shadowRecord);
    xShadowSimple_CacheInit(&shadowCache, this, kShadowCacheFlags);

    // The bound was made a sphere above, so a box type here comes from the calls in between. The
    // box is measured from the collision model when there is one, otherwise from the drawn model.
    if (model && (bound.type == k_XBOUNDTYPE_BOX || bound.type == k_XBOUNDTYPE_OBB)) {
        xModelInstance* from = collModel ? collModel : model;
        if (bound.type == k_XBOUNDTYPE_BOX)
            iBoxForModel(&bound.box.box, from);
        else
            iBoxForModelLocal(&bound.box.box, from);
    }
    if (basicFlags & NPC_BASIC_OWN_COLLIS) collis = static_cast<xEntCollis*>(xMemAlloc(gActiveHeap, sizeof(xEntCollis), 0));
    if (!(basicFlags & NPC_BASIC_NO_FRAME)) frame = static_cast<xEntFrame*>(xMemAlloc(gActiveHeap, sizeof(xEntFrame), 0));
    RestoreColFlags();

    // Installed after the entity set-up calls, so these hooks replace any that those calls put in
    // place.
    setupHook = NPC_entwrap_setup;
    resetHook = NPC_entwrap_reset;
    base.eventHandler = NPC_entwrap_event;
    update = NPC_entwrap_update;
    bupdate = NPC_entwrap_bupdate;
    move = NPC_entwrap_move;
    render = NPC_entwrap_render;
    base.flags &= uint16_t(~XBASE_RECSHADOW);
}

// Asks the subclass for its masks again, dropping any temporary change to them. The countdown of
// -1 makes the next Process collide if the check or pen mask is non-zero.
void xNPCBasic::RestoreColFlags() {
    ownCheckMask = ColChkFlags();
    ownPenMask = ColPenFlags();
    chkby = ColChkByFlags();
    penby = ColPenByFlags();
    pflags = PhysicsFlags();
    collideCountdown = -1;
}

void xNPCBasic::Reset() {
    xEntReset(this);
    if (!(basicFlags & NPC_BASIC_NO_FRAME) && frame) {
        frame->drot.axis = {0.0f, 1.0f, 0.0f};
        frame->drot.angle = 0.0f;
        frame->rot.axis = {0.0f, 1.0f, 0.0f};
        frame->rot.angle = asset ? asset->ang.x : 0.0f;
    }
    basicFlags |= NPC_BASIC_WAS_RESET;
    collideCountdown = -1;
    // A random value of 0 gives 13.125, cut to 13; 0.5 gives 15; 0.99 gives 16.8, cut to 16.
    // Differing intervals keep NPCs reset together from colliding in step.
    collideInterval = int32_t(15.0f + 15.0f * 0.25f * (xurand() - 0.5f));
    RestoreColFlags();
}

void xNPCBasic::BUpdate(xVec3* pos) { xEntDefaultBoundUpdate(this, pos); }

// The update hook calls this last, so the reset flag stays visible through the whole first Process
// after a Reset.
void xNPCBasic::NewTime(xScene*, float) { basicFlags &= uint16_t(~NPC_BASIC_WAS_RESET); }

int32_t xNPCBasic::SysEvent(xBase*, xBase*, uint32_t, const float*, xBase*, int32_t*) { return 1; }

void xNPCBasic::Render() { xEntRender(this); }

void xNPCBasic::Process(xScene* scene, float dt) {
    // With both masks zero the countdown is held at 1 and never reaches the collision below.
    // Otherwise an interval of 15 left uncut collides on the 16th update after the last collision.
    if (ownCheckMask || ownPenMask)
        --collideCountdown;
    else
        collideCountdown = 1;

    // Remembered because the flag is masked off for frames that do not collide; without the
    // restore at the end, gravity would stay off after the first such frame.
    const bool gravity = pflags & kGravity;
    if (collideCountdown >= 0) pflags &= uint8_t(~kGravity);

    if (pflags & XENT_PHYS_PHYSICS) xEntApplyPhysics(this, scene, dt);
    if (pflags & XENT_PHYS_MOVE) xEntMove(this, scene, dt);
    if (ffx) xFFXApply(this, scene, dt);

    // Sits between movement and collision, so the collision sees the corrected height. A drop from
    // 2.0 to 1.8 is put back to 2.0, while a rise is kept.
    if (frame && (npcMiscFlags & NPC_MISC_NO_DOWNWARD)) {
        frame->oldvel.y = std::max(frame->oldvel.y, 0.0f);
        frame->dpos.y = std::max(frame->dpos.y, 0.0f);
        frame->dvel.y = std::max(frame->dvel.y, 0.0f);
        frame->vel.y = std::max(frame->vel.y, 0.0f);
        frame->mat.pos.y = std::max(frame->mat.pos.y, frame->oldmat.pos.y);
    }

    if (collideCountdown < 0) {
        // Reloaded before the collision, so a CollideReview that sets the countdown itself is not
        // overwritten here.
        collideCountdown = collideInterval;
        const bool lent = !collis;
        if (lent) {
            // Cleared on each loan so that nothing from the previous borrower's collision carries
            // over.
            g_colrec = xEntCollis{};
            collis = &g_colrec;
        }
        collis->checkMask = ownCheckMask;
        collis->penMask = ownPenMask;
        xEntBoundUpdateCallback keep = bupdate;
        // Swapped in only around xEntCollide, so bound updates made through the hook during the
        // collision use the common sphere instead of BUpdate.
        bupdate = NPC_alwaysUseSphere;
        xEntCollide(this, scene, dt);
        bupdate = keep;
        // Runs while the record is still attached; a subclass that borrows has to read its results
        // here, before the pointer is dropped.
        CollideReview();
        if (!(basicFlags & NPC_BASIC_OWN_COLLIS)) collis = nullptr;
    }

    if ((pflags & (XENT_PHYS_MOVE | XENT_PHYS_PHYSICS)) && frame) {
        const xVec3& v = frame->vel;
        // This compares the squared speed, so the threshold is a speed of about 0.32.
        if (v.x * v.x + v.y * v.y + v.z * v.z > 0.1f) NPC_spdBasedColFreq(this, dt);
    }
    if (gravity) pflags |= kGravity;
}

void NPC_alwaysUseSphere(xEnt* ent, xVec3* pos) {
    ent->bound.type = k_XBOUNDTYPE_SPHERE;
    // Raising the centre by the radius rests the sphere on the position: at height 2 the centre is
    // 2.75 and the sphere spans 2 to 3.5.
    ent->bound.sph.center = {pos->x, pos->y + kSphereRadius, pos->z};
    ent->bound.sph.r = kSphereRadius;
    xBoundUpdate(&ent->bound);
    zGridUpdateEnt(ent);
}

void NPC_spdBasedColFreq(xNPCBasic* npc, float dt) {
    if (dt < 0.00001f || !npc->frame) return;
    const xVec3& v = npc->frame->vel;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (speed < 0.2f) return;
    float size = 0.0f;
    if (npc->bound.type == k_XBOUNDTYPE_SPHERE) {
        size = npc->bound.sph.r;
    } else {
        const xBox& b = npc->bound.box.box;
        size = std::max(b.upper.x - b.lower.x, b.upper.z - b.lower.z);
    }
    // Counts frames at 30 per second: radius 0.75 at speed 5 gives 4.5, cut to 4. The minimum can
    // only bring a collision forward, and 0 makes a checking NPC collide on its next update.
    const int32_t n = int32_t(30.0f * size / speed);
    npc->collideCountdown = std::min(npc->collideCountdown, n);
}

void NPC_entwrap_setup(xEnt* ent) { self(ent)->Setup(); }

void NPC_entwrap_reset(xEnt* ent) { self(ent)->Reset(); }

int32_t NPC_entwrap_event(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget) {
    // Goes through xEnt because the entity part need not lie at the start of the polymorphic NPC
    // class; the static_cast applies the offset that a direct reinterpret_cast would miss.
    xNPCBasic* npc = static_cast<xNPCBasic*>(reinterpret_cast<xEnt*>(to));
    int32_t handled = 0;
    return npc->SysEvent(from, to, event, params, paramWidget, &handled);
}

void NPC_entwrap_update(xEnt* ent, xScene* scene, float dt) {
    xNPCBasic* npc = self(ent);
    // A step of 0.1 becomes 0.025 while 0.035 passes unchanged. The calls below all get the
    // clamped step.
    if (dt > kNPCLongFrame) dt = kNPCClampedStep;
    xEntBeginUpdate(ent, scene, dt);
    npc->inUpdate = 1;
    if (ent->model) {
        // A hidden NPC that is not culled keeps whatever state the evaluate flag already had.
        if (ent->isCulled)
            ent->model->flags &= uint16_t(~kModelEvaluate);
        else if (!(npc->npcMiscFlags & NPC_MISC_HIDDEN))
            ent->model->flags |= kModelEvaluate;
    }
    npc->Process(scene, dt);
    npc->inUpdate = 0;
    xEntEndUpdate(ent, scene, dt);
    npc->NewTime(scene, dt);
}

void NPC_entwrap_bupdate(xEnt* ent, xVec3* pos) { self(ent)->BUpdate(pos); }

void NPC_entwrap_move(xEnt* ent, xScene* scene, float dt, xEntFrame* frame) { self(ent)->Move(scene, dt, frame); }

void NPC_entwrap_render(xEnt* ent) { self(ent)->Render(); }
