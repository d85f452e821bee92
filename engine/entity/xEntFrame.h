#pragma once
// The motion frame of a moving entity and the default per-frame update: the
// matrix of this and the last frame, velocity and rotation, and the
// increments the move step asks for.

#include <cstdint>

#include "engine/math/xMath3.h"

struct xEnt;
struct xScene;

// A rotation about an axis; in Euler mode the axis holds (yaw, pitch, roll).
struct xRot {
    xVec3 axis;
    float angle;
};

// What the move step filled in this frame.
enum : uint32_t {
    XENT_FRAME_DPOS = 0x0002,
    XENT_FRAME_DVEL = 0x0008,
    XENT_FRAME_DROT = 0x0020,
    XENT_FRAME_EULER = 0x0400,
    XENT_FRAME_LOCAL = 0x0800,
    XENT_FRAME_ROT_FIRST = 0x1000,
    XENT_FRAME_KEEP_MODEL_POS = 0x10000,
    XENT_FRAME_KEEP_MODEL_ROT = 0x20000,
};

struct xEntFrame {
    xMat4x3 mat;
    xMat4x3 oldmat;
    xVec3 oldvel;
    xRot oldrot;
    xRot drot;
    xRot rot;
    xVec3 dpos;
    xVec3 dvel;
    xVec3 vel;
    uint32_t mode;
};

void xEntUpdate(xEnt* ent, xScene* sc, float dt);
void xEntBeginUpdate(xEnt* ent, xScene* sc, float dt);
void xEntEndUpdate(xEnt* ent, xScene* sc, float dt);
void xEntMove(xEnt* ent, xScene* sc, float dt);
void xEntMotionToMatrix(xEnt* ent, xEntFrame* frame);
void xEntRotationToMatrix(xEntFrame* frame);
void xEntAddToPos(xEnt* ent, const xVec3* dpos);
void xEntDefaultBoundUpdate(xEnt* ent, xVec3* pos);
void xEntDefaultTranslate(xEnt* ent, xVec3* dpos, xMat4x3* dmat);
void xEntReposition(xEnt& ent, const xMat4x3& mat);
void xEntAnimateCollision(xEnt& ent, bool on);

void xRotCopy(xRot* o, const xRot* r);

// Animated collision: the root bone's motion moved out of the skeleton into
// the model's frame, so that the collision and the bound follow the animation.
namespace anim_coll {
enum : uint32_t {
    SINGLE_BONE = 0x1,
    MULTI_BONE = 0x2,
};

struct data {
    uint32_t flags;
    xMat4x3 origMat;  // the entity's matrix without the root motion
    xMat4x3 rootMat;  // the root motion taken out this frame
    void* unused;
};

void reset(xEnt& ent);
void refresh(xEnt& ent);
void pre_move(xEnt& ent);
void post_move(xEnt& ent);
}  // namespace anim_coll
