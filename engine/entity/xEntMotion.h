#pragma once
// Scripted entity motion from a 48-byte asset inside the owner's asset:
// extend and retract between two points, an elliptical orbit, travel along
// move points (straight or curved), a mechanism that slides and turns with
// eased starts and stops, and a pendulum swing. The owner's move hook calls
// xEntMotionMove every frame, which writes the frame's increments or matrix.

#include "engine/math/xMath3.h"

#include <cstdint>

struct xEnt;
struct xEntFrame;
struct xMovePoint;
struct xScene;
struct xSpline3;

enum : uint8_t {
    k_XENTMOTIONTYPE_ER = 0,
    k_XENTMOTIONTYPE_ORBIT = 1,
    k_XENTMOTIONTYPE_SPLINE = 2,
    k_XENTMOTIONTYPE_MP = 3,
    k_XENTMOTIONTYPE_MECH = 4,
    k_XENTMOTIONTYPE_PEN = 5,
};

// Motion flags (asset and record).
enum : uint16_t {
    k_XENTMOTION_ORIENT = 0x0001,  // a move-point motion faces along its path
    k_XENTMOTION_STOPPED = 0x0004,
};

// Mechanism kinds and flags.
enum : uint8_t {
    k_XENTMOTIONMECH_SLIDE = 0,
    k_XENTMOTIONMECH_ROT = 1,
    k_XENTMOTIONMECH_SLIDE_ROT = 2,
    k_XENTMOTIONMECH_SLIDE_THEN_ROT = 3,
    k_XENTMOTIONMECH_ROT_THEN_SLIDE = 4,
    k_XENTMOTIONMECH_RETURNS = 0x1,
    k_XENTMOTIONMECH_ONCE = 0x2,  // stops at the end instead of starting again
};

// Move-point part flags.
enum : uint32_t {
    k_XENTMOTIONMP_STOP_AT_POINT = 0x1,
};

// Frame mode markers of motions that write the frame's matrix directly.
enum : uint32_t {
    k_XENTMOTION_FRAME_MAT = 0x0001,
    k_XENTMOTION_FRAME_ROT = 0x0010,
    k_XENTMOTION_FRAME_SWING = 0x0040,
};

struct xEntERData {
    xVec3 ret_pos;
    xVec3 ext_dpos;
    float ext_tm;
    float ext_wait_tm;
    float ret_tm;
    float ret_wait_tm;
};

struct xEntOrbitData {
    xVec3 center;
    float w;
    float h;
    float period;
};

struct xEntMPData {
    uint32_t flags;
    uint32_t mp_id;
    float speed;
};

struct xEntMechData {
    uint8_t type;
    uint8_t flags;
    uint8_t sld_axis;
    uint8_t rot_axis;
    float sld_dist;
    float sld_tm;
    float sld_acc_tm;
    float sld_dec_tm;
    float rot_dist;  // degrees
    float rot_tm;
    float rot_acc_tm;
    float rot_dec_tm;
    float ret_delay;
    float post_ret_delay;
};

struct xEntPenData {
    uint8_t pad[4];
    float len;
    float range;  // radians
    float period;
    float phase;  // radians
};

// In host order once the owner's asset is prepared.
struct xEntMotionAsset {
    uint8_t type;
    uint8_t use_banking;
    uint16_t flags;
    union {
        xEntERData er;
        xEntOrbitData orb;
        xEntMPData mp;
        xEntMechData mech;
        xEntPenData pen;
    };
};
static_assert(sizeof(xEntMotionAsset) == 48, "motion asset as stored");

struct xEntERMotion {
    xVec3 a;  // retracted position
    xVec3 b;  // extended position
    float et, wet, rt, wrt;
    float p;    // period
    float brt;  // time retracting begins
    float ert;  // time retracting ends
    int32_t state;  // 0 extending, 1 extended, 2 retracting, 3 retracted
};

struct xEntOrbitMotion {
    xVec3 orig;  // the position at reset
    xVec3 c;     // the asset's centre
    float a, b;  // half-axes
    float p;     // period
    float w;     // angular speed
};

struct xEntMPMotion {
    float d;  // distance covered on the current leg
    float speed;
    xMovePoint* dest;
    xMovePoint* src;
    xSpline3* spl;
    float dist;
    xQuat q0;  // at the start of the leg
    xQuat q1;  // facing along it
};

struct xEntMechMotion {
    xVec3 apos, bpos, dir;
    float arot, brot;
    float ss, rs;  // signed slide and rotation speeds
    int32_t state;
    float tsfd, trfd, tsbd, trbd;
    float* rotptr;  // the Euler angle of the owner's frame that turns
};

struct xEntPenMotion {
    xVec3 top;  // the pivot
    float w;
    xMat4x3 base;
};

struct xEntMotion {
    xEntMotionAsset* asset;
    uint8_t type;
    uint16_t flags;
    float t;    // the motion's time
    float tmr;  // a phase timer
    float d;
    union {
        xEntERMotion er;
        xEntOrbitMotion orb;
        xEntMPMotion mp;
        xEntMechMotion mech;
        xEntPenMotion pen;
    };
    xEnt* owner;
    xEnt* target;
};

// Mechanism states.
enum : int32_t {
    k_XENTMECH_SLIDE_FORTH = 0,
    k_XENTMECH_ROT_FORTH = 1,
    k_XENTMECH_WAIT_RETURN = 2,
    k_XENTMECH_SLIDE_BACK = 3,
    k_XENTMECH_ROT_BACK = 4,
    k_XENTMECH_WAIT_AGAIN = 5,
    k_XENTMECH_DONE = 6,
    k_XENTMECH_UNDONE = 7,
};

// Swaps a motion asset that lies at `data` in an owner's asset; false when
// the 48 bytes do not fit in `size`.
bool xEntMotionAssetLayout(uint8_t* data, uint32_t size);

void xEntMotionInit(xEntMotion* motion, xEnt* owner, xEntMotionAsset* asset);
void xEntMotionReset(xEntMotion* motion, xScene* sc);
void xEntMotionMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame);
void xEntMotionTranslate(xEntMotion* motion, const xVec3* dpos, xMat4x3* dmat);

inline void xEntMotionStop(xEntMotion* motion) { motion->flags |= k_XENTMOTION_STOPPED; }
inline void xEntMotionRun(xEntMotion* motion) { motion->flags &= uint16_t(~k_XENTMOTION_STOPPED); }
inline uint32_t xEntMotionIsStopped(const xEntMotion* motion) { return motion->flags & k_XENTMOTION_STOPPED; }

inline bool xEntERIsExtending(const xEntMotion* m) { return m->t < m->er.et; }
inline bool xEntERIsExtended(const xEntMotion* m) { return m->t >= m->er.et && m->t < m->er.brt; }
inline bool xEntERIsRetracting(const xEntMotion* m) { return m->t >= m->er.brt && m->t < m->er.ert; }
inline bool xEntERIsRetracted(const xEntMotion* m) { return m->t >= m->er.ert; }

void xEntMPSetSpeed(xEntMotion* motion, float speed);
void xEntMechForward(xEntMotion* motion);
void xEntMechReverse(xEntMotion* motion);

void xEntERMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame);
void xEntOrbitMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame);
void xEntMPMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame);
void xEntPenMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame);
void xEntMechMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame);
// One step of a mechanism's slide or turn; true when it ends in this step.
bool xEntSldMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame);
bool xEntRotMove(xEntMotion* motion, xScene* sc, float dt, xEntFrame* frame);
// Sets up the next leg from `src`, avoiding `prev`; stops at a dead end.
void xEntMPGetNext(xEntMotion* motion, xMovePoint* prev, xScene* sc);

// The debug view (its mode, drawing and pad do nothing in the game).
void xEntMotionDebugInit(uint16_t count);
void xEntMotionDebugExit();
void xEntMotionDebugAdd(xEntMotion* motion);
void xEntMotionDebugCB();
// The view's text for one motion.
void xEntMotionDebugWrite(const xEntMotion* motion, char* out, uint32_t size);
void xEntMotionDebugDraw(const xEntMotion* motion);
void xEntMotionDebugIPad(xEntMotion* motion);
