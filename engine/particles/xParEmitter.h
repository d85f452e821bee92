#pragma once
// Particle emitters: scene objects that create particles in a particle
// system at a rate, from a shape, with properties that can vary over the
// emitter's clock; and the custom emission every effect uses.
#include "engine/objects/xBase.h"
#include "engine/particles/xParSys.h"
#include "platform/model/iModel.h"

struct xScene;

// An interpolated value.
struct xParInterp {
    float val[2];
    uint32_t interp;  // 0..7, or the hash of a mode name in a fresh asset
    float freq;       // period, seconds
    float oofreq;     // its inverse, 0 for a period of 0
};
static_assert(sizeof(xParInterp) == 20);

enum : uint32_t {
    XPARINTERP_CONSTA = 0,
    XPARINTERP_CONSTB = 1,
    XPARINTERP_RANDOM = 2,
    XPARINTERP_LINEAR = 3,
    XPARINTERP_SINE = 4,
    XPARINTERP_COSINE = 5,
    XPARINTERP_STEP = 7,
};

// The shared property asset (host order once loaded).
struct xParEmitterPropsAsset {
    xBaseAsset base;
    uint32_t parSysID;
    xParInterp rate;  // particles per second
    xParInterp life;
    xParInterp size_birth;
    xParInterp size_death;
    xParInterp color_birth[4];
    xParInterp color_death[4];
    xParInterp vel_scale;  // not used by the emitter
    xParInterp vel_angle;  // not used by the emitter
    xVec3 vel;
    uint32_t emit_limit;
    float emit_limit_reset_time;
};
static_assert(sizeof(xParEmitterPropsAsset) == 312);

// The shape parameters at +16 of the emitter's asset, by shape.
union xParEmitterShape {
    uint8_t raw[28];
    struct {
        float radius, deflection;
    } circle;
    struct {
        float x_len, z_len;
    } rect;
    struct {
        xVec3 pos1, pos2;
        float radius;
    } line;
    struct {
        uint32_t emit_volumeID;
    } volume;
    struct {
        float radius;
    } sphere;
    struct {
        xVec3 offset;
    } offsetp;
    struct {
        float height, radius, deflection;
    } vcyl;
    struct {
        float radius, deflection;
        xVec3 normal;
    } ocircle;
    struct xPEEntBone {
        uint8_t flags, type, bone, pad;  // flags 0x1 turn the velocity, 0x2 offset in the bone's space, 0x4 keep its height
        xVec3 offset;
        float radius, deflection;
    } entbone;
    struct {
        uint8_t flags, type, pad1, pad2;
        float expand, deflection;
    } entbound;
};
static_assert(sizeof(xParEmitterShape) == 28);

enum : uint8_t {
    XPAREMIT_ON = 0x01,
    XPAREMIT_CULL = 0x02,
    XPAREMIT_SOURCE_MOTION = 0x08,
    XPAREMIT_SOURCE_VISIBLE = 0x10,
};

struct xParEmitterAsset {
    xBaseAsset base;
    uint8_t emit_flags;
    uint8_t emit_type;  // the shape, 0..16
    uint16_t pad;
    uint32_t propID;
    xParEmitterShape shape;
    uint32_t attachToID;
    xVec3 pos;
    xVec3 vel;  // per second
    float vel_angle_variation;
    uint32_t cull_mode;  // 3: remove particles farther than the distance
    float cull_dist_sqr;
};
static_assert(sizeof(xParEmitterAsset) == 84);

struct xParEmitter {
    xBase base;
    xParEmitterAsset* tasset;
    xParGroup* group;
    xParEmitterPropsAsset* prop;
    uint8_t rate_mode;
    float rate;
    float rate_time;
    float rate_fraction;
    uint8_t emit_flags;
    xModelTag tag;
    xBase* source;
    xParSys* par_sys;
    xBase* shape_obj;
    xVec3 last_pos;
};

enum : uint32_t {
    XPAREMIT_CUSTOM_SAVE = 0x0001,
    XPAREMIT_CUSTOM_LIFE = 0x0002,
    XPAREMIT_CUSTOM_SIZE_BIRTH = 0x0004,
    XPAREMIT_CUSTOM_SIZE_DEATH = 0x0008,
    XPAREMIT_CUSTOM_RATE = 0x0010,
    XPAREMIT_CUSTOM_ANGLE = 0x0040,
    XPAREMIT_CUSTOM_POS = 0x0100,
    XPAREMIT_CUSTOM_VEL = 0x0200,
    XPAREMIT_CUSTOM_COLOR_BIRTH = 0x0400,
    XPAREMIT_CUSTOM_COLOR_DEATH = 0x0800,
    XPAREMIT_CUSTOM_RADIUS = 0x1000,
    XPAREMIT_CUSTOM_SHAPE_OBJ = 0x2000,
};

struct xParEmitterCustomSettings : xParEmitterPropsAsset {
    uint32_t custom_flags;
    xVec3 pos;
    xVec3 vel;
    float vel_angle_variation;
    float radius;
    xBase* shape_obj;
};

float xParInterpCompute(uint32_t mode, const xParInterp* interp, float time, int32_t isNew, float current);
uint32_t xParInterpConvertInterpMode(const xParInterp* interp);

void xParEmitterInit(void* emitter, void* asset);
void xParEmitterInit(xBase* emitter, xParEmitterAsset* asset);
void xParEmitterSetup(xParEmitter* emitter);
void xParEmitterReset(xParEmitter* emitter);
int32_t xParEmitterEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget);
void xParEmitterUpdate(xBase* emitter, xScene* scene, float dt);
xPar* xParEmitterEmit(xParEmitter* emitter, float dt);
xPar* xParEmitterEmit(xParEmitter* emitter, float dt, float velTime);
xPar* xParEmitterEmitCustom(xParEmitter* emitter, float dt, xParEmitterCustomSettings* settings);
void xParEmitterEmitSetTexIdxs(xPar* p, const xParSys* sys);
bool xParEmitterCull(const xParEmitter* emitter, const xPar* p);
void xParEmitterDestroy();
// The clock, rate and carried fraction of one emission; the whole number of
// particles due.
int32_t xParEmitterAdvanceRate(xParEmitter* emitter, float dt);

// Shapes (each takes the particle at the emitting point).
void xParEmitterAngleVariation(xPar* p, const xParEmitterAsset* a);
void xParEmitterEmitShape(xPar* p, xParEmitter* e, float vt, struct xEnt* ent, const xMat4x3* boneMat,
                          const xVec3* boneDir);
// One function a shape.
void xParEmitterEmitPoint(xPar* p, const xParEmitterAsset* a, float vt);
void xParEmitterEmitCircleEdge(xPar* p, const xParEmitterAsset* a, float vt);
void xParEmitterEmitCircle(xPar* p, const xParEmitterAsset* a, float vt);
void xParEmitterEmitRectEdge(xPar* p, const xParEmitterAsset* a, float vt);
void xParEmitterEmitRect(xPar* p, const xParEmitterAsset* a, float vt);
void xParEmitterEmitLine(xPar* p, const xParEmitterAsset* a, float vt);
void xParEmitterEmitVolume(xPar* p, const xParEmitterAsset* a, float vt, xBase* volume);
void xParEmitterEmitEntity(xPar* p, const xParEmitterAsset* a, float vt, struct xEnt* ent);
void xParEmitterEmitSphereEdge(xPar* p, const xParEmitterAsset* a, float vt, int variant);
void xParEmitterEmitSphere(xPar* p, const xParEmitterAsset* a, float vt);
void xParEmitterEmitOffsetPoint(xPar* p, const xParEmitterAsset* a, float vt, xParEmitter* e);
void xParEmitterEmitVCylEdge(xPar* p, const xParEmitterAsset* a, float vt);
void xParEmitterEmitOCircleEdge(xPar* p, const xParEmitterAsset* a, float vt);
void xParEmitterEmitOCircle(xPar* p, const xParEmitterAsset* a, float vt);
void xParEmitterEmitEntBone(xPar* p, const xParEmitterAsset* a, float vt, const xMat4x3& bone, const xVec3& dir);
void xParEmitterEmitEntBound(xPar* p, const xParEmitterAsset* a, float vt, struct xEnt* ent);
// The bone matrix of shape 15 and the emitting point and direction it gives.
const xMat4x3* xParEmitterTransformEntBone(xMat4x3* out, xVec3* pos, xVec3* dir, const xParEmitterAsset* a,
                                           struct xEnt* ent, float vt);

// Asset readers: swap to host order, checking sizes.
int32_t xParEmitterAssetLayout(uint8_t* data, uint32_t size);
int32_t xParEmitterPropsAssetLayout(uint8_t* data, uint32_t size);
