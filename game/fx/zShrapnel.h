#pragma once
// Debris ("SHRP" assets): a list of fragment descriptions that become, after
// a delay and for a time, flying model pieces that bounce and spin, particle
// emissions attached to the breaking model, lightning between two points, or
// positional sounds. Fragments come from one pool of 150.
#include <cstdint>
#include <vector>

#include "engine/collision/xCollide.h"
#include "engine/math/xMath3.h"
#include "engine/particles/xParEmitter.h"
#include "platform/model/iModel.h"

struct RpAtomic;
struct xCurveAsset;
struct xModelInstance;
struct zScene;

enum : uint32_t {
    eFragParticle = 3,
    eFragProjectile = 4,
    eFragLightning = 5,
    eFragSound = 6,
};

enum : uint32_t {
    kFragProjCollide = 0x1,
    kFragProjBubbles = 0x2,
    kFragProjCurveByLife = 0x4,
    kFragProjVelFromLocation = 0x8,
    kFragProjPathAtStart = 0x10,
    kFragProjFaceMotion = 0x20,
    kFragProjInvisible = 0x40,
};

inline constexpr uint32_t kShrapnelPoolSize = 150;
// Bytes of each description type in an asset.
inline constexpr uint32_t kFragBytesParticle = 468, kFragBytesProjectile = 144, kFragBytesLightning = 104,
                          kFragBytesSound = 76;

// Where a fragment is: an offset from a bone (kinds 0-3: rotated by the root
// for 0 and 1, by the bone for 2 and 3) or a model tag (4, 5); an odd kind
// is evaluated again every frame.
struct zFragLocation {
    uint32_t kind;
    uint32_t bone;
    xVec3 offset;
    xModelTag tag;
    const RpAtomic* tagModel;  // the model the tag was bound to
};

// One fragment description, read out of its asset in host order.
struct zFragAsset {
    uint32_t type;
    uint32_t id;
    uint32_t parentID[2];
    float lifetime;
    float delay;
    // Particle.
    zFragLocation source, direction;
    xParEmitterCustomSettings settings;
    uint32_t emitterID;
    xParEmitter* emitter;
    // Projectile.
    uint32_t modelID;
    RpAtomic* model;
    zFragLocation launch, velocity;
    float restitution;
    int32_t maxBounces;
    uint32_t flags;
    uint32_t childID;
    const void* child;  // a debris asset
    float scaleStart, scaleEnd;
    uint32_t curveID;
    const xCurveAsset* curve;
    float gravity;
    // Lightning: launch and velocity serve as its two ends. Sound:
    uint32_t soundID;
    float volume, innerRadius, outerRadius;
};

struct zFrag;
typedef void (*zShrapnelFragCallback)(zFrag* frag, zFragAsset* desc);

struct zFrag {
    uint32_t type;  // 0: free
    uint32_t state;  // 1 waiting for its delay, 2 running
    zFragAsset* desc;
    xModelInstance* model;  // a projectile's own
    struct zLightning* lightning;
    xVec3 boltStart, boltEnd;  // where its bolt runs, held by the bolt
    uint32_t sound;
    xVec3 soundPos;
    xParabola path;
    float flightTime;
    float hitTime;
    int32_t bounces;
    float scale, baseScale, alpha;
    xVec3 hitNormal;
    float spinRate;
    xVec3 spinAxis;
    xVec3 lastPos;
    float delay, age, life;
    xModelInstance* parent[2];
    xParEmitterCustomSettings settings;
};

// A debris asset's init callback: the asset, the breaking model, an extra
// velocity or null, a per-fragment callback (zShrapnelFragCallback) or null.
typedef void (*zShrapnelInitCallback)(void* asset, xModelInstance* model, xVec3* velocity, void* fragmentCB);

void zShrapnel_GameInit();
void zShrapnel_SceneInit(zScene* scene);
void zShrapnel_Update(float dt);
void zShrapnel_Render();
void zShrapnel_Reset();
// The init callback the scene start gave a debris asset (by its data); null
// for data that is no debris asset of the scene.
zShrapnelInitCallback zShrapnel_AssetInitCB(const void* asset);
// Gives a debris asset of the scene its callback: the named handler whose
// name's hash is the asset's id, else the default.
void zShrapnel_SetShrapnelAssetInitCB(const void* asset);

// Reads a debris asset: its descriptions in order, stopping at an unknown
// type, at the asset's end or at its count; false when shorter than its head.
bool zShrapnel_ReadAsset(const void* data, uint32_t size, uint32_t* id, std::vector<zFragAsset>* out);

void zShrapnel_DefaultInit(void* asset, xModelInstance* model, xVec3* velocity, void* fragmentCB);
void zShrapnel_DestructObjInit(void* asset, xModelInstance* model, xVec3* velocity, void* fragmentCB);
void zShrapnel_QD03FloorInit(void* asset, xModelInstance* model, xVec3* velocity, void* fragmentCB);
void zShrapnel_QD03FloorChildInit(void* asset, xModelInstance* model, xVec3* velocity, void* fragmentCB);
void zShrapnel_GlobalRobotInit(void* asset, xModelInstance* model, xVec3* velocity, void* fragmentCB);
void zShrapnel_WexleyInit(void* asset, xModelInstance* model, xVec3* velocity, void* fragmentCB);

// Debris of a cutscene's model: an invisible holder on the atomic, posed by
// the bone matrices (the first the root's place), breaks by the asset's
// callback and lives as long as what it spawns.
void zShrapnel_CinematicInit(void* asset, RpAtomic* atomic, const xMat4x3* bones, xVec3* velocity,
                             zShrapnelFragCallback cb);

zFrag* zFrag_Alloc(uint32_t type);
void zFrag_Free(zFrag* frag);
uint32_t zShrapnel_ActiveCount();
// The fragments of the pool, for tests.
const zFrag* zShrapnel_Pool();
