/*
 * Carries an entity through one frame. xEntBeginUpdate keeps last frame's matrix and takes the
 * model's as the new one, physics, the move step and collision follow, and xEntEndUpdate writes
 * the frame back to the model, updates the bound and evaluates the pose. The move step asks for
 * increments through the mode bits, which xEntMotionToMatrix applies. With animated collision,
 * refresh takes the root bone's motion out of the finished pose, and pre_move and post_move take
 * it off and put it back around the next move.
 */
#include "engine/entity/xEntFrame.h"

#include <algorithm>
#include <cstring>

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xFFX.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/game_services.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rw_types.h"

namespace {
void copyRotation(xMat4x3* to, const xMat4x3& from)
{
    to->right = from.right;
    to->up = from.up;
    to->at = from.at;
}

// The matrix that carries the driver's last frame to this one.
void driverMotion(const xEntFrame& f, xMat4x3* out)
{
    RwMatrix old;
    static_assert(sizeof(RwMatrix) == sizeof(xMat4x3), "middleware matrix layout");
    std::memcpy(&old, &f.oldmat, sizeof old);
    RwMatrixUpdate(&old);
    RwMatrix inv;
    RwMatrixInvert(&inv, &old);
    xMat4x3 oldInv;
    std::memcpy(&oldInv, &inv, sizeof oldInv);
    xMat4x3Mul(out, &oldInv, &f.mat);
}
}  // namespace

void xRotCopy(xRot* o, const xRot* r)
{
    o->axis = r->axis;
    o->angle = r->angle;
}

void xEntUpdate(xEnt* ent, xScene* sc, float dt)
{
    xEntBeginUpdate(ent, sc, dt);
    if (ent->pflags & XENT_PHYS_PHYSICS) xEntApplyPhysics(ent, sc, dt);
    if (ent->pflags & XENT_PHYS_MOVE) xEntMove(ent, sc, dt);
    xFFXApply(ent, sc, dt);
    if (ent->collis) xEntCollide(ent, sc, dt);
    if ((ent->flags & XENT_STACKABLE) && (ent->pflags & XENT_PHYS_GRAVITY)) update_stacked_entity(*sc, *ent, dt);
    xEntEndUpdate(ent, sc, dt);
}

void xEntBeginUpdate(xEnt* ent, xScene*, float dt)
{
    if (!ent->model) return;
    xModelUpdate(ent->model, dt);
    if (xEntFrame* f = ent->frame) {
        f->oldvel = f->vel;
        // Saved before the model's matrix replaces it, since riders take the driver's motion as
        // mat against oldmat. Clearing mode below drops last frame's requests, which would
        // otherwise be applied again.
        f->oldmat = f->mat;
        xRotCopy(&f->oldrot, &f->rot);
        f->mat = *xModelGetFrame(ent->model);
        f->mode = 0;
    }
}

void xEntEndUpdate(xEnt* ent, xScene* sc, float dt)
{
    ++ent->updateCounter;
    if (!ent->model) return;
    xMat4x3* m = xModelGetFrame(ent->model);
    if (xEntFrame* f = ent->frame) {
        if (!(f->mode & XENT_FRAME_KEEP_MODEL_ROT)) copyRotation(m, f->mat);
        if (!(f->mode & XENT_FRAME_KEEP_MODEL_POS)) m->pos = f->mat.pos;
    }
    if (ent->bupdate) ent->bupdate(ent, &m->pos);
    xModelEval(ent->model);
    // Has to follow the evaluation: it reads the root bone from the fresh pose and leaves identity
    // in its place.
    if (ent->moreFlags & XENT_MORE_ANIM_COLL) anim_coll::refresh(*ent);
    if (ent->endUpdate) ent->endUpdate(ent, sc, dt);
}

void xEntMove(xEnt* ent, xScene* sc, float dt)
{
    xEntFrame* f = ent->frame;
    if (!f) return;
    if (ent->moreFlags & XENT_MORE_ANIM_COLL) anim_coll::pre_move(*ent);
    if (ent->move) ent->move(ent, sc, dt, f);
    xEntMotionToMatrix(ent, f);
    // A driver without a frame does not move its riders.
    if (ent->driver && ent->driver->frame && ent->transl) {
        const xEntFrame& df = *ent->driver->frame;
        // Mode 0 passes on the driver's shift alone: from x = 3 to x = 5 the rider gets (2, 0, 0).
        // Mode 1 passes the full matrix, so the rider also swings around a turning driver.
        if (ent->driveMode == 0) {
            xVec3 d = df.mat.pos - df.oldmat.pos;
            ent->transl(ent, &d, nullptr);
        } else if (ent->driveMode == 1) {
            xMat4x3 d;
            driverMotion(df, &d);
            ent->transl(ent, nullptr, &d);
        }
    }
    if (ent->moreFlags & XENT_MORE_ANIM_COLL) anim_coll::post_move(*ent);
}

void xEntMotionToMatrix(xEnt* ent, xEntFrame* f)
{
    // A local step is turned by the matrix as it stands, so this bit decides whether it follows
    // the heading after or before this frame's turn. The turned step overwrites dpos or dvel, so a
    // second call in the same frame would turn it twice.
    if (f->mode & XENT_FRAME_ROT_FIRST) xEntRotationToMatrix(f);
    if (f->mode & XENT_FRAME_DPOS) {
        if (f->mode & XENT_FRAME_LOCAL) xMat3x3RMulVec(&f->dpos, &f->mat, &f->dpos);
        xEntAddToPos(ent, &f->dpos);
    }
    if (f->mode & XENT_FRAME_DVEL) {
        if (f->mode & XENT_FRAME_LOCAL) xMat3x3RMulVec(&f->dvel, &f->mat, &f->dvel);
        f->vel += f->dvel;
    }
    if (!(f->mode & XENT_FRAME_ROT_FIRST)) xEntRotationToMatrix(f);
}

void xEntRotationToMatrix(xEntFrame* f)
{
    if (!(f->mode & XENT_FRAME_DROT)) return;
    // The matrix is rebuilt from the summed rotation instead of being turned by the increment, so
    // scale held in its rows is lost.
    if (f->mode & XENT_FRAME_EULER) {
        f->rot.axis += f->drot.axis;
        xMat3x3Euler(&f->mat, f->rot.axis.x, f->rot.axis.y, f->rot.axis.z);
    } else {
        f->rot.angle = xAngleClamp(f->rot.angle + f->drot.angle);
        xMat3x3Rot(&f->mat, &f->rot.axis, f->rot.angle);
    }
}

void xEntAddToPos(xEnt* ent, const xVec3* dpos)
{
    if (ent->frame) ent->frame->mat.pos += *dpos;
}

void xEntDefaultBoundUpdate(xEnt* ent, xVec3* pos)
{
    // The sphere rests on the entity's position: at y = 2 the centre is at 2.7 and the lowest
    // point at 2. Other bound types are not reshaped here.
    if (ent->bound.type == k_XBOUNDTYPE_SPHERE) {
        ent->bound.sph.center = {pos->x, pos->y + 0.7f, pos->z};
        ent->bound.sph.r = 0.7f;
    }
    xBoundUpdate(&ent->bound);
    zGridUpdateEnt(ent);
}

// Moves model, frame and bound centre together; were the frame left out, xEntEndUpdate would put
// the model back. The matrix wins when both arguments are given.
void xEntDefaultTranslate(xEnt* ent, xVec3* dpos, xMat4x3* dmat)
{
    xVec3* c = xBoundCenter(&ent->bound);
    if (dmat) {
        if (ent->model) {
            xMat4x3* m = xModelGetFrame(ent->model);
            xMat4x3Mul(m, m, dmat);
        }
        if (ent->frame) xMat4x3Mul(&ent->frame->mat, &ent->frame->mat, dmat);
        xMat4x3Toworld(c, dmat, c);
    } else if (dpos) {
        if (ent->model) xModelGetFrame(ent->model)->pos += *dpos;
        if (ent->frame) ent->frame->mat.pos += *dpos;
        *c += *dpos;
    }
}

void xEntReposition(xEnt& ent, const xMat4x3& mat)
{
    if (ent.model) xModelSetFrame(ent.model, &mat);
    if (ent.collModel && ent.collModel != ent.model) xModelSetFrame(ent.collModel, &mat);
    if (ent.frame) ent.frame->mat = mat;
    if (ent.bound.type == k_XBOUNDTYPE_OBB && ent.bound.mat) *ent.bound.mat = mat;
    *xBoundCenter(&ent.bound) = mat.pos;
    xBoundUpdate(&ent.bound);
    zGridUpdateEnt(&ent);
}

void xEntAnimateCollision(xEnt& ent, bool on)
{
    if (on && !(ent.moreFlags & XENT_MORE_ANIM_COLL)) {
        ent.moreFlags |= XENT_MORE_ANIM_COLL;
        if (!ent.frame) ent.frame = static_cast<xEntFrame*>(xMemAlloc(gActiveHeap, sizeof(xEntFrame), 0));
        anim_coll::reset(ent);
    } else if (!on && (ent.moreFlags & XENT_MORE_ANIM_COLL)) {
        ent.moreFlags &= uint8_t(~XENT_MORE_ANIM_COLL);
    }
}

namespace anim_coll {
namespace {
// The root bone's matrix, or null for a model without bones.
xMat4x3* rootBone(xEnt& ent)
{
    if (!ent.model || !ent.model->mat || ent.model->boneCount == 0) return nullptr;
    return &ent.model->mat[1];
}
}  // namespace

void reset(xEnt& ent)
{
    if (!ent.model) return;
    if (!ent.animColl) {
        ent.animColl = static_cast<data*>(xMemAlloc(gActiveHeap, sizeof(data), 16));
        if (!ent.animColl) return;
        ent.animColl->unused = nullptr;
    }
    data& ac = *ent.animColl;
    xModelInstance& m = *ent.model;
    if (m.boneCount == 0) return;
    ac.origMat = *xModelGetFrame(&m);
    if (m.boneCount == 1) {
        ac.flags |= SINGLE_BONE;
        ac.rootMat = g_I3;
        return;
    }
    // The widened box and sphere must hold the animation's whole reach; they
    // are widened once, not again at every reset.
    bool first = !(ac.flags & MULTI_BONE);
    ac.flags |= MULTI_BONE;
    ac.rootMat = g_I3;
    xModelAnimCollStart(m);
    if (!first) return;
    xBox& box = ent.bound.box.box;
    xVec3 e = box.upper - box.lower;
    // A box of 2 by 4 by 1 gives grow = 5 and becomes 12 by 14 by 11.
    float grow = std::max({e.x, e.y, e.z}) + 1.0f;
    box.upper += grow;
    box.lower -= grow;
    if (m.data) m.data->boundingSphere.radius *= 3.0f;
}

void refresh(xEnt& ent)
{
    xMat4x3* root = rootBone(ent);
    if (!root || !ent.animColl) return;
    data& ac = *ent.animColl;
    // Root motion first, then the entity's matrix, so the model's frame takes over what the bone
    // gives up below. rootMat keeps it for post_move.
    xMat4x3Mul(xModelGetFrame(ent.model), root, &ac.origMat);
    ac.rootMat = *root;
    *root = g_I3;
}

void pre_move(xEnt& ent)
{
    if (!rootBone(ent) || !ent.animColl || !ent.frame) return;
    xModelSetFrame(ent.model, &ent.animColl->origMat);
    // The move step works on the entity's path without the root motion, which would otherwise be
    // added to the path again with each frame.
    ent.frame->mat = ent.animColl->origMat;
}

void post_move(xEnt& ent)
{
    if (!rootBone(ent) || !ent.animColl || !ent.frame) return;
    data& ac = *ent.animColl;
    // The moved frame is the new path. The root motion of the last refresh goes back on top, so
    // the collision that follows in xEntUpdate meets the animated place.
    ac.origMat = ent.frame->mat;
    xMat4x3Mul(xModelGetFrame(ent.model), &ac.rootMat, &ac.origMat);
    ent.frame->mat = *xModelGetFrame(ent.model);
}
}  // namespace anim_coll
